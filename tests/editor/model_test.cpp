// The empty formula, inserting at the cursor, and the record allocator with
// its failure boxes.
#include "tests/editor/editor_fixture.h"

using ModelTest = EditorTest;

// The start-up pair (space, Backspace) leaves the formula as InitVurk made it.
TEST_F(ModelTest, EmptyFormulaAfterStartUp) {
  EXPECT_EQ(FirstTime, 0u);
  ASSERT_EQ(Formel, &Formular);
  EXPECT_EQ(Formel->NrOfLines, 1u);
  LineStruct* line = Formel->FirstLine;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->NrOfItems, 1u);
  EXPECT_EQ(line->FirstItem->Type, TypeNone);
  EXPECT_EQ(line->FirstItem->Size, 0);
  EXPECT_EQ(line->FirstItem->NextItem, nullptr);
  EXPECT_EQ(CurrentLine, line);
  EXPECT_EQ(CurrentItem, line->FirstItem);
  EXPECT_EQ(CurrentFont, 0u);
  EXPECT_EQ(CurrentSize, 0u);
  EXPECT_EQ(Accent, 0u);
  EXPECT_EQ(Dump(), "^.");
  EXPECT_TREE_OK();
  EXPECT_TRUE(headless::Boxes.empty());
}

TEST_F(ModelTest, InitVurkValues) {
  ASSERT_EQ(InitVurk(), 1);
  EXPECT_EQ(Formel->FirstLine->Ypos, -24);
  EXPECT_EQ(Formel->FirstLine->FirstItem->Height, 24);
  EXPECT_EQ(FontWidth[0][0][0], 0);  // the width table is cleared
  EXPECT_TREE_OK();
}

// AllocNewItem at the start, in the middle and at the end of a line.
TEST_F(ModelTest, AllocNewItemLinksBeforeTheCursor) {
  Type("ac");
  LineStruct* line = CurrentLine;
  ItemStruct* end = CurrentItem;
  Grey(keys::Left);  // before c
  ItemStruct* c = CurrentItem;
  CurrentFont = FontBold;
  CurrentSize = SizeSmall;
  AllocNewItem();
  ItemStruct* b = CurrentItem;
  EXPECT_EQ(line->NrOfItems, 4u);
  EXPECT_EQ(b->NextItem, c);
  EXPECT_EQ(c->PrevItem, b);
  EXPECT_EQ(b->PrevItem, line->FirstItem);
  EXPECT_EQ(line->FirstItem->NextItem, b);
  EXPECT_EQ(b->Type, TypeChar);
  EXPECT_EQ(b->Font, FontBold);
  EXPECT_EQ(b->Size, SizeSmall);
  EXPECT_EQ(b->Height, 14);
  EXPECT_EQ(b->Value, 0u);
  b->Value = 'b';

  Grey(keys::Home);
  AllocNewItem();
  EXPECT_EQ(line->FirstItem, CurrentItem);
  EXPECT_EQ(CurrentItem->PrevItem, nullptr);
  EXPECT_EQ(line->NrOfItems, 5u);
  CurrentItem->Value = 'z';
  EXPECT_EQ(Dump(), "^zabc.");
  EXPECT_EQ(end->NextItem, nullptr);  // the end item stays the same record
  EXPECT_TREE_OK();
}

TEST_F(ModelTest, FailedAllocNewItemChangesNothing) {
  Type("ab");
  const std::string before = Dump();
  ItemStruct* cur = CurrentItem;
  fault::FailAllocationAt(1);
  AllocNewItem();
  EXPECT_EQ(CurrentItem, cur);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(CurrentLine->NrOfItems, 3u);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "System Error, Cannot allocate Item");
  EXPECT_EQ(headless::Boxes[0].text, "Not Enough Memory to Proceed");
  EXPECT_TREE_OK();
}

// InitVurk without memory: the item, then the line fails; 0 and the box.
TEST_F(ModelTest, InitVurkOutOfMemory) {
  struct Case {
    long failAt;
    const char* title;
  } cases[] = {{1, "System Error, Cannot allocate Item"}, {2, "System Error, Cannot allocate Line"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failAt);
    headless::Boxes.clear();
    fault::FailAllocationAt(c.failAt);
    EXPECT_EQ(InitVurk(), 0);
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].title, c.title);
    EXPECT_EQ(headless::Boxes[0].text, "Not Enough Memory to Proceed");
  }
  ASSERT_EQ(InitVurk(), 1);
  EXPECT_TREE_OK();
}

TEST_F(ModelTest, AllocatorBoxesAndQuietVariants) {
  fault::FailAllocationAt(1);
  EXPECT_EQ(NewLine(), nullptr);
  fault::FailAllocationAt(1);
  EXPECT_EQ(NewItemQuiet(), nullptr);
  fault::FailAllocationAt(1);
  EXPECT_EQ(NewLineQuiet(), nullptr);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "System Error, Cannot allocate Line");
  ItemStruct* item = NewItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Type, 0u);
  EXPECT_EQ(item->NextItem, nullptr);
  ReleaseItem(item);
}

// Releasing a structure takes its sub-lines along (checked for leaks by the
// sanitizer build), a matrix its whole cell chain.
TEST_F(ModelTest, ReleaseOwnsSubLines) {
  F(5);
  Type("1");
  CreateRowsColumn(2, 3);
  Type("m");
  CTRLCursorEnd();
  CreateIntegral();
  EXPECT_TREE_OK();
  ReleaseFormula();
  EXPECT_EQ(Formel->FirstLine, nullptr);
  EXPECT_EQ(Formel->NrOfLines, 0u);
  ASSERT_EQ(InitVurk(), 1);
}

// Release walks any depth without recursion: a chain of 300,000 nested lines
// (far past what any entry point builds) alternating single sub-lines, a
// three-line structure and matrices, released from the top. The old recursive
// release overflowed the stack here; the sanitizer build checks for leaks.
TEST_F(ModelTest, ReleaseOfADeepTreeNeedsNoStack) {
  auto line = [](ItemStruct* parent, LineStruct* above) {
    LineStruct* l = NewLine();
    ItemStruct* end = NewItem();
    l->FirstItem = end;
    l->NrOfItems = 1;
    l->ParentItem = parent;
    l->PrevLine = above;
    return l;
  };
  ItemStruct* top = NewItem();
  top->Type = TypeRoot;
  ItemStruct* item = top;
  LineStruct* above = nullptr;
  for (int depth = 0; depth < 300000; ++depth) {
    LineStruct* sub = line(item, above);
    if (depth % 3 == 0) {
      item->ItemPtr1 = sub;
      item->ItemPtr2 = line(item, above);
    } else if (depth % 3 == 1) {
      item->ItemPtr3 = sub;
    } else {  // a two-cell matrix whose second cell nests on
      item->Type = TypeMatrix;
      LineStruct* second = line(sub->FirstItem, sub);
      sub->ParentMItem = second->ParentMItem = item;
      sub->NextLine = second;
      item->ItemPtr1 = sub;
      item->ItemPtr2 = second;
      sub = second;
    }
    ItemStruct* next = NewItem();
    next->Type = depth % 3 == 1 ? TypeFraction : TypeParentes;
    next->NextItem = sub->FirstItem;
    sub->FirstItem->PrevItem = next;
    sub->FirstItem = next;
    sub->NrOfItems = 2;
    item = next;
    above = sub;
  }
  ReleaseItem(top);
  SUCCEED();
}
