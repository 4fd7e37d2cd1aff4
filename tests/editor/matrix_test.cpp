// The matrix builder: cells in column order with their links, the limits,
// typing into cells, and a build that runs out of memory part-way.
#include "tests/editor/editor_fixture.h"

using MatrixTest = EditorTest;

namespace {
LineStruct* Cell(const ItemStruct* m, unsigned k) {
  LineStruct* c = m->ItemPtr1;
  while (k-- && c) c = c->NextLine;
  return c;
}
}  // namespace

// Shapes and the cell of row i, column j at chain position j * rows + i.
TEST_F(MatrixTest, ShapesAndLinks) {
  struct Case {
    unsigned rows, cols;
  } cases[] = {{2, 2}, {2, 1}, {3, 2}, {10, 10}, {10, 1}, {2, 10}, {11, 11}, {50, 50}, {50, 1}, {2, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols);
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    Type("a");
    CurrentFont = FontBold;
    CurrentSize = SizeSmall;
    CreateRowsColumn(c.rows, c.cols);
    ASSERT_TREE_OK();
    LineStruct* top = Formel->FirstLine;
    ItemStruct* m = top->FirstItem->NextItem;
    ASSERT_EQ(m->Type, TypeMatrix);
    EXPECT_EQ(m->Value, c.rows);
    EXPECT_EQ(m->Parentes, c.cols);
    EXPECT_EQ(m->Size, 0);
    EXPECT_EQ(m->Font, FontBold);
    EXPECT_EQ(m->ItemPtr2, Cell(m, c.rows * c.cols - 1));
    EXPECT_EQ(m->ItemPtr2->NextLine, nullptr);
    EXPECT_EQ(CurrentLine, m->ItemPtr1);
    EXPECT_EQ(CurrentItem, m->ItemPtr1->FirstItem);
    EXPECT_EQ(CurrentSize, unsigned(SizeSmall));  // font and size stay
    EXPECT_EQ(CurrentFont, FontBold);
    for (unsigned k = 0; k < c.rows * c.cols; ++k) {
      LineStruct* cell = Cell(m, k);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->ParentMLine, top);
      EXPECT_EQ(cell->ParentMItem, m);
      EXPECT_EQ(cell->FirstItem->Type, TypeChar);
      EXPECT_EQ(cell->FirstItem->Font, FontBold);
      EXPECT_EQ(cell->FirstItem->Size, 0);
      if (k == 0) {
        EXPECT_EQ(cell->PrevLine, top);
        EXPECT_EQ(cell->ParentItem, m);
      } else {
        EXPECT_EQ(cell->PrevLine, Cell(m, k - 1));
        EXPECT_EQ(cell->ParentItem, Cell(m, k - 1)->FirstItem);
      }
    }
  }
}

// In a 2 x 2 matrix cell 1 is row 1 of column 0 and cell 2 row 0 of column 1;
// in a 3 x 2 matrix the fourth cell is row 0 of column 1 (what the layout
// places there is checked with the layout).
TEST_F(MatrixTest, ColumnOrder) {
  CreateRowsColumn(2, 2);
  Type("a");
  CursorRight();
  Type("b");
  CursorRight();
  Type("c");
  EXPECT_EQ(Dump(), "Mat{a,|b,|c^,|,}.");
  ItemStruct* m = Formel->FirstLine->FirstItem;
  // cell 2 (row 0, column 1): Up goes to the end of cell 1, not out of the matrix
  CursorUp();
  EXPECT_EQ(CurrentLine, Cell(m, 1));
}

// Outside the limits (rows 2..50, columns 1..50) the builder beeps and builds
// nothing; so it does directly before a matrix.
TEST_F(MatrixTest, LimitsAreRefused) {
  const unsigned cases[][2] = {{1, 2}, {0, 0}, {51, 1}, {2, 0}, {2, 51}, {1, 1}, {100, 1}, {4294967295u, 2}};
  for (const auto& c : cases) CreateRowsColumn(c[0], c[1]);
  EXPECT_EQ(Beeps(), std::size(cases));
  EXPECT_EQ(Dump(), "^.");
  CreateRowsColumn(2, 1);
  CursorUp();
  CreateRowsColumn(2, 2);
  EXPECT_EQ(Beeps(), std::size(cases) + 1);
  EXPECT_EQ(Dump(), "^Mat{,|,}.");
  EXPECT_TREE_OK();
}

// Right after the build typing uses the size that was current; once the cursor
// moves into a cell, typing uses the cells' size 0.
TEST_F(MatrixTest, TypingIntoCells) {
  CurrentSize = SizeScript;
  CreateRowsColumn(2, 1);
  Type("a");
  EXPECT_EQ(CurrentItem->PrevItem->Size, SizeScript);
  CursorRight();
  Type("b");
  EXPECT_EQ(CurrentItem->PrevItem->Size, 0);
  EXPECT_TREE_OK();
}

// Out of memory at each allocation of a 2 x 2 build: the item, then line and
// item of each cell in turn. No half-built matrix ever reaches the tree.
TEST_F(MatrixTest, OutOfMemoryPartWay) {
  for (long k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    headless::Boxes.clear();
    fault::FailAllocationAt(k);
    CreateRowsColumn(2, 2);
    fault::FailAllocationAt(0);
    ASSERT_TREE_OK();
    if (k == 10) {
      EXPECT_EQ(Dump(), "Mat{^,|,|,|,}.");
      EXPECT_TRUE(headless::Boxes.empty());
      continue;
    }
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].title,
              k % 2 == 0 ? "System Error, Cannot allocate Line" : "System Error, Cannot allocate Item");
    EXPECT_EQ(Dump(), k == 1 ? "^." : "^\\x00.");
    CursorRight();
    CursorRight();
    EXPECT_TREE_OK();
  }
}
