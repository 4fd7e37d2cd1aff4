// Caret placement with the scrolling of the view, and the mouse hit test,
// on the real layout with a synthetic width table (every code 10 pixels wide,
// code 0 one pixel) so that positions are plain numbers.
#include "display/DisplayList.h"
#include "editor/Commands.h"
#include "editor/Select.h"
#include "tests/editor/editor_fixture.h"

namespace {

class PlaceTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    SyntheticWidths();
  }
  static void SyntheticWidths() {
    for (auto& font : FontWidth)
      for (auto& size : font) {
        for (long& w : size) w = 10;
        size[0] = 1;
        size[254] = 0;
      }
  }
  static void TypeMany(int n) {
    for (int i = 0; i < n; ++i) ProcessKeyboard('m', 0, 0);
  }
};

// The caret: 2 pixels wide, the current size's height, its lower left corner
// at the base line left of CurrentItem.
TEST_F(PlaceTest, CaretPoint) {
  PlaceCursor();
  EXPECT_EQ(headless::CaretShown, 1);
  EXPECT_EQ(headless::CaretPos.x, 0);
  EXPECT_EQ(headless::CaretPos.y, 480 - 21);
  EXPECT_EQ(headless::CaretHeight, 24);
  Type("ab");
  EXPECT_EQ(headless::CaretPos.x, 20);
  CurrentSize = SizeSmall;
  PlaceCursor();
  EXPECT_EQ(headless::CaretHeight, 14);
}

// Past the right edge the view scrolls so that the caret stands 25 pixels
// left of it; back within the width it returns to 0.
TEST_F(PlaceTest, HorizontalScroll) {
  TypeMany(61);  // x = 610: still inside
  EXPECT_EQ(EqView.xSkip, 0u);
  TypeMany(9);  // x = 700
  EXPECT_EQ(EqView.xSkip, 700u - 640 + 25);
  EXPECT_EQ(headless::CaretPos.x, 640 - 25);
  Grey(keys::Left, 8);  // x = 620: the view stays
  EXPECT_EQ(EqView.xSkip, 85u);
  Grey(keys::Left);  // x = 610 fits the width again
  EXPECT_EQ(EqView.xSkip, 0u);
  EXPECT_EQ(headless::CaretPos.x, 610);
}

// Near the left edge of a scrolled view it steps back by 24 pixels.
TEST_F(PlaceTest, ScrollBackByOneStep) {
  TypeMany(150);  // x = 1500
  EXPECT_EQ(EqView.xSkip, 885u);
  Grey(keys::Left, 59);  // x = 910: 25 from the view's left edge
  EXPECT_EQ(EqView.xSkip, 885u);
  Grey(keys::Left);  // x = 900: 15 from it
  EXPECT_EQ(EqView.xSkip, 861u);
  EXPECT_EQ(headless::CaretPos.x, 39);
}

// Home from a scrolled view: the caret at x 0 would make the offset negative;
// the view goes back to the left edge instead.
TEST_F(PlaceTest, HomeFromScrolledView) {
  TypeMany(100);
  ASSERT_NE(EqView.xSkip, 0u);
  Grey(keys::Home);
  EXPECT_EQ(EqView.xSkip, 0u);
  EXPECT_EQ(headless::CaretPos.x, 0);
}

// Below the window the view moves up in size-0 heights until the caret is
// inside, in one placement, and back to 0 when the caret is inside again.
TEST_F(PlaceTest, VerticalScroll) {
  for (int i = 0; i < 21; ++i) Type("\n");  // line 21: base line at 459 - 21 * 25 = -66
  for (int i = 0; i < 2; ++i) {
    PlaceCursor();
    EXPECT_EQ(EqView.ySkip, 72);
  }
  EXPECT_EQ(headless::CaretPos.y, -66 + 72);
  CTRLCursorHome();
  Grey(keys::Up, 21);
  EXPECT_EQ(EqView.ySkip, 0);
  EXPECT_EQ(headless::CaretPos.y, 459);
}

// A view the user moved stays where it is through placements of the caret
// that do not move it; a caret move, or an edit, brings the view back.
TEST_F(PlaceTest, FreeViewStaysUntilTheCaretMoves) {
  for (int i = 0; i < 21; ++i) Type("\n");
  PlaceCursor();
  ASSERT_EQ(EqView.ySkip, 72);
  struct Row { const char* what; void (*step)(); bool follows; };
  const Row rows[] = {
      {"placement only", [] { PlaceCursor(); }, false},
      {"caret moved", [] { CursorUp(); PlaceCursor(); }, true},
      {"edited", [] { Type("x"); PlaceCursor(); }, true},
      {"followed again", [] { FollowCaret(); PlaceCursor(); }, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EqView.ySkip = 0;  // the view moved to the top, the caret below it
    FreeView();
    r.step();
    EXPECT_EQ(EqView.ySkip > 0, r.follows);
  }
}

// A caret low in the window (base line at most 24) under a view scrolled far
// down: the view comes back in size-0 heights, in one placement, until the
// caret is no closer than 24 pixels to the top.
TEST_F(PlaceTest, VerticalScrollBackTowardsTheTop) {
  for (int i = 0; i < 40; ++i) Type("\n");  // line 40: base line at 459 - 40 * 25 = -541
  PlaceCursor();
  ASSERT_EQ(EqView.ySkip, 552);
  for (int i = 0; i < 22; ++i) CursorUp();  // line 18: base line at 9
  for (int i = 0; i < 2; ++i) {
    PlaceCursor();
    EXPECT_EQ(EqView.ySkip, 432);
  }
  EXPECT_EQ(headless::CaretPos.y, 9 + 432);
}

// A click on a character of a superscript puts the caret before that
// character, inside the superscript, and takes its size; a click on no item
// leaves the cursor alone.
TEST_F(PlaceTest, ClickOnSuperscript) {
  Type("x");
  F(3);
  Type("23");
  Grey(keys::Right);
  Type("y");
  ASSERT_EQ(Dump(), "xScr{23.|-}y^.");
  CalcFormular();
  LineStruct* top = Formel->FirstLine;
  LineStruct* sup = top->FirstItem->NextItem->ItemPtr1;
  ItemStruct* three = sup->FirstItem->NextItem;
  const long left = top->Xpos + sup->Xpos + three->Xpos;
  const long bottom = 480 + top->Ypos + sup->Ypos;
  FindCursorPos(static_cast<unsigned>(left + 2), static_cast<unsigned>(bottom + 3));
  EXPECT_EQ(Dump(), "xScr{2^3.|-}y.");
  EXPECT_EQ(CurrentSize, unsigned(SizeSmall));
  // Far above everything: nothing hit.
  FindCursorPos(600, 900);
  EXPECT_EQ(Dump(), "xScr{2^3.|-}y.");
  // On the x of the top-level line.
  FindCursorPos(3, static_cast<unsigned>(480 + top->Ypos + 2));
  EXPECT_EQ(Dump(), "^xScr{23.|-}y.");
  EXPECT_EQ(CurrentSize, 0u);
  EXPECT_TREE_OK();
}

// A click on no item beside the lines: right of a line's items (in its
// height, nested structures included) at that line's end, below the last
// line at the formula's end.
TEST_F(PlaceTest, ClickBesideTheLines) {
  Type("ab\n");
  F(5);
  Type("1");
  Grey(keys::Right);
  Type("2");
  Grey(keys::Right);
  Type("c\nd");
  ASSERT_EQ(Dump(), "ab./Frac{1,|2,}c./d^.");
  CalcFormular();
  LineStruct* first = Formel->FirstLine;
  LineStruct* second = first->NextLine;
  auto baseY = [](const LineStruct* l) { return static_cast<unsigned>(480 + l->Ypos); };
  struct Row { const char* what; unsigned x, y; LineStruct* line; bool atEnd; };
  const Row rows[] = {
      {"right of the first line", 500, baseY(first) + 5, first, true},
      {"right of the fraction's numerator, its line's end", 500, baseY(second) + 12, second, true},
      {"right of the fraction's denominator", 500, baseY(second) - 12, second, true},
      {"below the last line", 20, 5, second->NextLine, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CTRLCursorHome();
    FindCursorPos(r.x, r.y);
    EXPECT_EQ(CurrentLine, r.line);
    EXPECT_EQ(CurrentItem->NextItem, nullptr) << "the line's end";
    EXPECT_EQ(CurrentSize, 0u);
  }
  EXPECT_TREE_OK();
}

// Nested content wins over the structure that holds it, and a click right
// after the last character of a line lands on the end item's narrow strip.
TEST_F(PlaceTest, ClickInFractionAndAtLineEnd) {
  F(5);
  Type("1");
  Grey(keys::Right);
  Type("2");
  Grey(keys::Right);
  Type("z");
  CalcFormular();
  LineStruct* top = Formel->FirstLine;
  ItemStruct* frac = top->FirstItem;
  LineStruct* den = frac->ItemPtr2;
  const long denLeft = top->Xpos + den->Xpos + den->FirstItem->Xpos;
  const long denBottom = 480 + top->Ypos + den->Ypos;
  FindCursorPos(static_cast<unsigned>(denLeft + 1), static_cast<unsigned>(denBottom + 1));
  EXPECT_EQ(Dump(), "Frac{1,|^2,}z.");
  ItemStruct* end = frac->NextItem->NextItem;
  CalcFormular();
  FindCursorPos(static_cast<unsigned>(top->Xpos + end->Xpos), static_cast<unsigned>(480 + top->Ypos + 1));
  EXPECT_EQ(Dump(), "Frac{1,|2,}z^.");
}

// A click on a character in a matrix cell inside a numerator, on the second
// top-level line: cell positions count from the line holding the matrix.
TEST_F(PlaceTest, ClickInNestedMatrixCell) {
  Type("\n");
  F(5);
  CreateRowsColumn(2, 2);
  for (const char* cell : {"a", "b", "c", "d"}) {
    Type(cell);
    Grey(keys::Right);
  }
  ASSERT_EQ(Dump(), "./Frac{Mat{a,|b,|c,|d,}^,|,}.");
  CalcFormular();
  const LineStruct* top = Formel->FirstLine->NextLine;
  const LineStruct* num = top->FirstItem->ItemPtr1;
  const LineStruct* cell = num->FirstItem->ItemPtr1->NextLine->NextLine->NextLine;
  const long left = top->Xpos + num->Xpos + cell->Xpos + cell->FirstItem->Xpos;
  const long bottom = 480 + top->Ypos + num->Ypos + cell->Ypos;
  FindCursorPos(static_cast<unsigned>(left + 2), static_cast<unsigned>(bottom + 2));
  EXPECT_EQ(Dump(), "./Frac{Mat{a,|b,|c,|^d,},|,}.");
  EXPECT_TREE_OK();
}

// The same in the Math style, on the Math layout's boxes at the screen's
// resolution (the real font, no synthetic widths).
class MathPlaceTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Formel->Style = StyleMath;
  }
  // The window point at a box's middle, a third of its height above its base line.
  static POINTL Middle(const ViewItem& b) {
    return {(LONG)(EqView.rect.xLeft + b.x + b.width / 2 - (long)EqView.xSkip),
            (LONG)(EqView.rect.yTop + b.y + b.up / 3 + EqView.ySkip)};
  }
};

// A click on any character puts the caret before it, in the line that holds
// it: scripts, a fraction's parts, a radicand and its index, a matrix cell,
// the letters of a function name and a sign with its prime.
TEST_F(MathPlaceTest, ClickPutsTheCaretBeforeTheCharacter) {
  Type("x");
  F(3);
  Type("2");
  Grey(keys::Right);
  Type("+sin");
  F(5);
  Type("ab");
  Grey(keys::Right);
  Type("c");
  Grey(keys::Right);
  F(4);
  Type("y");
  Grey(keys::Right);
  Type("z");
  Grey(keys::Right);
  Type("f'");
  F(2);
  Type("k");
  Grey(keys::Right);
  CreateRowsColumn(2, 2);
  for (const char* cell : {"p", "q", "r", "s"}) {
    Type(cell);
    Grey(keys::Right);
  }
  ASSERT_EQ(Dump(), "xScr{2.|-}+sinFrac{ab,|c,}Root{y,|z,}f'Scr{-|k.}Mat{p,|q,|r,|s,}^.");
  CalcFormular();
  std::vector<ViewItem> chars;
  for (const ViewItem& b : ViewItems(EqView))
    if (b.item && b.item->Type == TypeChar && b.item->Value && b.width > 2) chars.push_back(b);
  ASSERT_GE(chars.size(), 15u);
  for (const ViewItem& b : chars) {
    SCOPED_TRACE(std::string(1, (char)b.item->Value));
    CTRLCursorHome();
    const POINTL p = Middle(b);
    FindCursorPos((unsigned)p.x, (unsigned)p.y);
    EXPECT_EQ(CurrentItem, b.item);
    EXPECT_EQ(CurrentLine, b.line);
  }
  // The letters of "sin" follow one another, each as wide as its glyph: the
  // i narrower than the s, the s than the n.
  ViewItem sl, il, nl;
  const ItemStruct* sItem = Formel->FirstLine->FirstItem->NextItem->NextItem->NextItem;
  ASSERT_TRUE(FindViewItem(EqView, sItem, &sl) && FindViewItem(EqView, sItem->NextItem, &il) &&
              FindViewItem(EqView, sItem->NextItem->NextItem, &nl));
  EXPECT_NEAR(sl.x + sl.width, il.x, 1);
  EXPECT_NEAR(il.x + il.width, nl.x, 1);
  EXPECT_LT(il.width, sl.width);
  EXPECT_LT(sl.width, nl.width);
  EXPECT_TREE_OK();
}

// The caret stands at the left edge of its item's box, from below its base
// line to above it; typing moves it right by the typed sign's advance.
TEST_F(MathPlaceTest, CaretAtTheItemsBox) {
  Type("ab");
  ViewItem end;
  ASSERT_TRUE(FindViewItem(EqView, CurrentItem, &end));
  EXPECT_EQ(headless::CaretPos.x, EqView.rect.xLeft + end.x);
  EXPECT_LT(headless::CaretPos.y, EqView.rect.yTop + end.y);
  EXPECT_GT(headless::CaretPos.y + headless::CaretHeight, EqView.rect.yTop + end.y);
  const long before = headless::CaretPos.x;
  Type("m");
  ViewItem m;
  ASSERT_TRUE(FindViewItem(EqView, CurrentItem->PrevItem, &m));
  EXPECT_NEAR(headless::CaretPos.x, before + m.width, 1);  // each rounded to whole pixels
  // In the picture: the caret's box lies inside it.
  EXPECT_GE(headless::CaretPos.y, EqView.rect.yTop - EqView.size.cy - 2);
  EXPECT_LE(headless::CaretPos.y + headless::CaretHeight, EqView.rect.yTop + 2);
}

// A selection is shown from its first item's left edge to the next item's,
// over its line's extent in the Math layout.
TEST_F(MathPlaceTest, SelectionCoversItsItems) {
  F(5);
  Type("1");
  Grey(keys::Right);
  Type("2");
  Grey(keys::Right);
  Type("ab+c");
  Grey(keys::Left, 2);
  SelectLeft();
  SelectLeft();
  ASSERT_TRUE(HasSelection());
  PlaceCursor();
  ViewItem a, plus;
  ASSERT_TRUE(FindViewItem(EqView, CurrentItem, &a));
  ASSERT_TRUE(FindViewItem(EqView, CurrentItem->NextItem->NextItem, &plus));
  const RECTL& sel = EqView.selection;
  EXPECT_EQ(sel.xLeft, a.x);
  EXPECT_EQ(sel.xRight, plus.x);
  EXPECT_GT(sel.xRight - sel.xLeft, 4);
  // The line holds the fraction: its extent reaches above and below a's.
  EXPECT_GT(sel.yTop, a.y + a.up);
  EXPECT_LT(sel.yBottom, a.y - a.down);
}

// Past the right edge the view scrolls so that the caret stays inside it.
TEST_F(MathPlaceTest, ScrollsToTheCaret) {
  for (int i = 0; i < 100; ++i) Type("m+");
  EXPECT_GT(EqView.size.cx, 640);
  EXPECT_GT(EqView.xSkip, 0u);
  EXPECT_GE(headless::CaretPos.x, 0);
  EXPECT_LT(headless::CaretPos.x, 640);
  CTRLCursorHome();
  PlaceCursor();
  EXPECT_EQ(EqView.xSkip, 0u);
}

}  // namespace
