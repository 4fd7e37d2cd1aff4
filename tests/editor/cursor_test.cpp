// Cursor movement through structures in both directions, Up and Down,
// Home and End inside structures, Ctrl+Home and Ctrl+End.
#include <functional>
#include <vector>

#include "tests/editor/editor_fixture.h"

using CursorTest = EditorTest;

namespace {
// Walks with one key from the current place and records the picture after
// each step.
std::vector<std::string> Walk(void (*move)(), int steps) {
  // The starting place is not recorded, so n moves give n pictures, and the list begins with the
  // first place reached.
  std::vector<std::string> out;
  for (int i = 0; i < steps; ++i) {
    move();
    out.push_back(treecheck::Dump());
  }
  return out;
}
using Pictures = std::vector<std::string>;
}  // namespace

TEST_F(CursorTest, EmptyFormula) {
  // An empty formula has no place to either side, so Left and Right beep once each.
  Grey(keys::Left);
  Grey(keys::Right);
  EXPECT_EQ(Beeps(), 2u);
  // Up, Down, Home and End find nowhere to go either but stay silent, so the count is still 2
  // afterwards.
  Grey(keys::Up);
  Grey(keys::Down);
  Grey(keys::Home);
  Grey(keys::End);
  EXPECT_EQ(Beeps(), 2u);
  EXPECT_EQ(Dump(), "^.");
  EXPECT_TREE_OK();
}

// A beep at either end of the formula leaves the typing style alone.
TEST_F(CursorTest, BeepKeepsStyle) {
  Type("a");
  // Set by hand after the typing, so a move that took the style of an item would overwrite these
  // values and show up below.
  CurrentFont = FontBold;
  CurrentSize = SizeScript;
  CursorRight();
  EXPECT_EQ(CurrentFont, FontBold);
  EXPECT_EQ(CurrentSize, unsigned(SizeScript));
  // Up in the first line does not move and does not beep; the one beep counted below is the one
  // from CursorRight.
  CursorUp();
  EXPECT_EQ(CurrentFont, FontBold);
  EXPECT_EQ(Beeps(), 1u);
}

// Walks right and left through the structures the issue names; each row is
// built into the empty formula with the caret at the start afterwards.
TEST_F(CursorTest, WalksThroughStructures) {
  // In the pictures ^ is the caret, | stands between the sub-lines of a structure and - marks a
  // script line that does not exist. A line with n+1 caret places needs n pictures each way: the
  // fraction row has seven places and so six pictures to the right, without the start, and six to
  // the left, without the end.
  struct Case {
    const char* name;
    std::function<void()> build;
    Pictures right;  // from the start of the line
    Pictures left;   // back from the end of the line
  } cases[] = {
      {"fraction", [] { Type("a"); F(5); Type("1"); Grey(keys::Right); Type("2"); },
       {"a^Frac{1,|2,}.", "aFrac{^1,|2,}.", "aFrac{1^,|2,}.", "aFrac{1,|^2,}.", "aFrac{1,|2^,}.", "aFrac{1,|2,}^."},
       {"aFrac{1,|2^,}.", "aFrac{1,|^2,}.", "aFrac{1^,|2,}.", "aFrac{^1,|2,}.", "a^Frac{1,|2,}.", "^aFrac{1,|2,}."}},
      {"brackets", [] { F(7); Type("b"); },
       {"Par{^b.}.", "Par{b^.}.", "Par{b.}^."},
       {"Par{b^.}.", "Par{^b.}.", "^Par{b.}."}},
      {"integral", [] { F(8); Type("1"); Grey(keys::Right); Type("0"); Grey(keys::Right); Type("x"); },
       {"Int{^1,|0,|x.}.", "Int{1^,|0,|x.}.", "Int{1,|^0,|x.}.", "Int{1,|0^,|x.}.", "Int{1,|0,|^x.}.",
        "Int{1,|0,|x^.}.", "Int{1,|0,|x.}^."},
       {"Int{1,|0,|x^.}.", "Int{1,|0,|^x.}.", "Int{1,|0^,|x.}.", "Int{1,|^0,|x.}.", "Int{1^,|0,|x.}.",
        "Int{^1,|0,|x.}.", "^Int{1,|0,|x.}."}},
      {"2x2 matrix", [] { CreateRowsColumn(2, 2); Type("a"); Grey(keys::Right); Type("b"); Grey(keys::Right);
                          Type("c"); Grey(keys::Right); Type("d"); },
       {"Mat{^a,|b,|c,|d,}.", "Mat{a^,|b,|c,|d,}.", "Mat{a,|^b,|c,|d,}.", "Mat{a,|b^,|c,|d,}.",
        "Mat{a,|b,|^c,|d,}.", "Mat{a,|b,|c^,|d,}.", "Mat{a,|b,|c,|^d,}.", "Mat{a,|b,|c,|d^,}.", "Mat{a,|b,|c,|d,}^."},
       {"Mat{a,|b,|c,|d^,}.", "Mat{a,|b,|c,|^d,}.", "Mat{a,|b,|c^,|d,}.", "Mat{a,|b,|^c,|d,}.",
        "Mat{a,|b^,|c,|d,}.", "Mat{a,|^b,|c,|d,}.", "Mat{a^,|b,|c,|d,}.", "Mat{^a,|b,|c,|d,}.", "^Mat{a,|b,|c,|d,}."}},
      {"root and script", [] { F(4); Type("3"); Grey(keys::Right); Type("y"); F(3); Type("2"); },
       {"Root{^3,|yScr{2.|-},}.", "Root{3^,|yScr{2.|-},}.", "Root{3,|^yScr{2.|-},}.", "Root{3,|y^Scr{2.|-},}.",
        "Root{3,|yScr{^2.|-},}.", "Root{3,|yScr{2^.|-},}.", "Root{3,|yScr{2.|-}^,}.", "Root{3,|yScr{2.|-},}^."},
       {"Root{3,|yScr{2.|-}^,}.", "Root{3,|yScr{2^.|-},}.", "Root{3,|yScr{^2.|-},}.", "Root{3,|y^Scr{2.|-},}.",
        "Root{3,|^yScr{2.|-},}.", "Root{3^,|yScr{2.|-},}.", "Root{^3,|yScr{2.|-},}.", "^Root{3,|yScr{2.|-},}."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs an empty formula of its own. The beep count is not part of this restart and
    // is handled by hand below.
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    c.build();
    ASSERT_TREE_OK();
    // The builders leave the caret inside or behind the structure, while the right-hand pictures
    // count from the start of the line.
    CTRLCursorHome();
    // The number of moves comes from the expected list, which therefore has to end at the last
    // place of the line: the next CursorRight must beep.
    EXPECT_EQ(Walk(CursorRight, int(c.right.size())), c.right);
    EXPECT_EQ(Beeps(), 0u);
    CursorRight();  // the end of the last line
    EXPECT_EQ(Beeps(), 1u);
    // The beep counter only runs on, so the base is moved up to let the walk back count from zero.
    beeps0 = platform::BeepCount;
    // The beep left the caret at the end of the line, which is where the walk back starts.
    EXPECT_EQ(Walk(CursorLeft, int(c.left.size())), c.left);
    CursorLeft();
    EXPECT_EQ(Beeps(), 1u);
    // Moved up again for the next row, which expects no beep during its first walk.
    beeps0 = platform::BeepCount;
  }
}

// Right and Left between top-level lines.
TEST_F(CursorTest, BetweenLines) {
  Type("a\nb");
  // The caret now stands before b, so the very first Left has to cross into the line above.
  Grey(keys::Home);
  EXPECT_EQ(Walk(CursorLeft, 2), (Pictures{"a^./b.", "^a./b."}));
  // Crossing a line end is a step of its own: from behind a the caret goes to the place before b,
  // not behind it.
  EXPECT_EQ(Walk(CursorRight, 3), (Pictures{"a^./b.", "a./^b.", "a./b^."}));
}

// Up and Down: the rows of the issue, each from a built place.
TEST_F(CursorTest, UpAndDown) {
  // The builder brings the caret to the starting place and may use cursor keys itself; move is
  // then called once, and after is the picture that this single call must leave.
  struct Case {
    const char* name;
    std::function<void()> build;
    void (*move)();
    const char* after;
  } cases[] = {
      {"up in a denominator leaves the fraction", [] { F(5); Type("1"); Grey(keys::Right); Type("2"); }, CursorUp,
       "^Frac{1,|2,}."},
      {"down before a fraction enters the denominator", [] { F(5); Type("1"); CursorUp(); }, CursorDown,
       "Frac{1,|^,}."},
      {"up before a fraction enters the numerator", [] { F(5); Type("1"); CursorUp(); }, CursorUp, "Frac{^1,|,}."},
      {"down in a numerator leaves the fraction", [] { F(5); Type("1"); }, CursorDown, "^Frac{1,|,}."},
      {"up in cell 2 goes to the end of cell 1",
       [] { CreateRowsColumn(2, 2); Type("a"); CursorRight(); Type("b"); CursorRight(); Type("c"); },
       CursorUp, "Mat{a,|b^,|c,|,}."},
      {"up in cell 0 goes before the matrix", [] { CreateRowsColumn(2, 2); }, CursorUp, "^Mat{,|,|,|,}."},
      {"down before a matrix goes to its last cell", [] { CreateRowsColumn(2, 2); CursorUp(); }, CursorDown,
       "Mat{,|,|,|^,}."},
      {"down into a subscript", [] { Type("x_1"); CursorLeft(); CursorLeft(); }, CursorDown, "xScr{-|^1.}."},
      {"up to the previous line", [] { Type("ab\ncd"); }, CursorUp, "^ab./cd."},
      {"down to the next line", [] { Type("ab\ncd"); CursorUp(); CursorRight(); }, CursorDown, "ab./^cd."},
      {"up in the first line stays", [] { Type("ab"); }, CursorUp, "ab^."},
      {"down in the last line stays", [] { Type("ab"); }, CursorDown, "ab^."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    c.build();
    c.move();
    EXPECT_EQ(Dump(), c.after);
    EXPECT_TREE_OK();
  }
  // Checked once after all rows, so it covers the builders' cursor keys as well as the moves under
  // test, including Up in the first line and Down in the last.
  EXPECT_EQ(Beeps(), 0u);
}

// Home and End inside structures leave the sub-line one step further.
TEST_F(CursorTest, HomeAndEndInStructures) {
  // One call of move is judged, as for Up and Down. Inside a structure the caret does not stop at
  // the edge of its own sub-line: with 23 in the denominator, Home lands behind the 1 of the
  // numerator. In a top-level line it stops at the edge.
  struct Case {
    const char* name;
    std::function<void()> build;
    void (*move)();
    const char* after;
  } cases[] = {
      {"end in a numerator goes to the denominator", [] { F(5); Type("12"); CursorLeft(); }, CursorEnd,
       "Frac{12,|^,}."},
      {"home in a denominator goes to the numerator's end", [] { F(5); Type("1"); CursorRight(); Type("23"); },
       CursorHome, "Frac{1^,|23,}."},
      {"home in a numerator goes before the fraction", [] { Type("a"); F(5); Type("1"); }, CursorHome,
       "a^Frac{1,|,}."},
      {"end in brackets leaves them", [] { F(7); Type("xy"); CursorLeft(); CursorLeft(); }, CursorEnd,
       "Par{xy.}^."},
      {"home in a later cell goes to the previous cell's end", [] { CreateRowsColumn(2, 1); Type("a"); CursorRight(); Type("b"); },
       CursorHome, "Mat{a^,|b,}."},
      {"home in a top-level line", [] { Type("ab"); }, CursorHome, "^ab."},
      {"end in a top-level line", [] { Type("ab"); CursorLeft(); CursorLeft(); }, CursorEnd, "ab^."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    c.build();
    c.move();
    EXPECT_EQ(Dump(), c.after);
    EXPECT_TREE_OK();
  }
}

// Ctrl+End from deep nesting ends at the end of the enclosing top-level line,
// Ctrl+Home at its start; a second call changes nothing.
TEST_F(CursorTest, CtrlHomeAndEndFromDeepNesting) {
  // The line above is there to show that Ctrl+Home stops at the start of its own line and does not
  // run on to the start of the formula.
  Type("first\nab");
  F(5);
  Type("1");
  F(8);
  Type("u");
  // One step goes from behind u to the empty second line of the integral, the next to its third
  // line, where the matrix is put.
  CursorRight();
  CursorRight();
  CreateRowsColumn(2, 2);
  CursorRight();
  F(7);
  Type("z");
  SetRoot();
  CursorRight();
  Type("r");
  // The caret is now five structures deep: root, brackets, matrix, integral and fraction.
  const std::string deep = Dump();
  EXPECT_EQ(deep, "first./abFrac{1Int{u,|,|Mat{,|Par{zRoot{,|r^,}.},|,|,}.},|,}.");
  CTRLCursorEnd();
  EXPECT_EQ(Dump(), "first./abFrac{1Int{u,|,|Mat{,|Par{zRoot{,|r,}.},|,|,}.},|,}^.");
  CTRLCursorEnd();
  EXPECT_EQ(Dump(), "first./abFrac{1Int{u,|,|Mat{,|Par{zRoot{,|r,}.},|,|,}.},|,}^.");
  // From behind the fraction, the three steps lead to the empty denominator, the end of the
  // numerator and the end of the integral's third line, so Ctrl+Home starts inside two structures
  // again.
  CursorLeft();
  CursorLeft();
  CursorLeft();
  CTRLCursorHome();
  EXPECT_EQ(Dump(), "first./^abFrac{1Int{u,|,|Mat{,|Par{zRoot{,|r,}.},|,|,}.},|,}.");
  CTRLCursorHome();
  EXPECT_EQ(Dump(), "first./^abFrac{1Int{u,|,|Mat{,|Par{zRoot{,|r,}.},|,|,}.},|,}.");
  // The repeated calls that had nothing to do must not beep either.
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_TREE_OK();
}

// Every movement takes the font and size of the item it lands on.
TEST_F(CursorTest, MovementTakesStyle) {
  Type("a");
  F(3);
  // Only the font is set by hand; the small size expected of b at the end comes from the script
  // line that F3 opened.
  CurrentFont = FontBold;
  Type("b");
  // Leaves the script for the end of the top-level line, whose style is size 0 and the normal
  // font.
  CursorRight();
  EXPECT_EQ(CurrentSize, 0u);
  EXPECT_EQ(CurrentFont, FontNormal);
  // The first step reaches the end of the script line, the second lands on b itself, whose font
  // and size are checked.
  CursorLeft();
  CursorLeft();
  EXPECT_EQ(CurrentSize, unsigned(SizeSmall));
  EXPECT_EQ(CurrentFont, FontBold);
}
