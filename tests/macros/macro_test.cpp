// The built-in macros and the markup interpreter: the tree each entry builds
// in an empty formula, the font and size at the cursor afterwards, the markup
// rules at their edges, and a replay cut short by a failed allocation.
#include <gtest/gtest.h>

#include <string>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "macros/Macro.h"
#include "platform/fault.h"
#include "platform/pmwin.h"

namespace {

std::string DumpLine(const LineStruct* line);

// "[...]" for a sub-line, "-" for a missing one.
std::string DumpSub(const LineStruct* line) { return line ? "[" + DumpLine(line) + "]" : "-"; }

// One item as a token: a character as itself ("sp" for a blank) with "/font"
// unless normal; S script, F<bar> fraction, R root, I integral, P<open><close>
// bracket, A<accent> line accent, each followed by its sub-lines.
std::string DumpItem(const ItemStruct* it) {
  switch (it->Type) {
    case TypeChar: {
      if (it->Value == 0) return "#0";
      std::string s = it->Value == ' ' ? std::string("sp") : std::string(1, (char)it->Value);
      if (it->Font != FontNormal) s += "/" + std::to_string(it->Font);
      return s;
    }
    case TypeScript:
      return "S" + DumpSub(it->ItemPtr1) + DumpSub(it->ItemPtr2);
    case TypeFraction:
      return "F" + std::to_string(it->Parentes) + DumpSub(it->ItemPtr1) + DumpSub(it->ItemPtr2);
    case TypeRoot:
      return "R" + DumpSub(it->ItemPtr1) + DumpSub(it->ItemPtr2);
    case TypeIntegral:
      return "I" + DumpSub(it->ItemPtr1) + DumpSub(it->ItemPtr2) + DumpSub(it->ItemPtr3);
    case TypeParentes:
      return std::string("P") + (char)it->Parentes + (it->Value ? (char)it->Value : '?') + DumpSub(it->ItemPtr3);
    case TypeLineAccent:
      return "A" + std::to_string(it->Accent) + DumpSub(it->ItemPtr1);
    default:
      return "T" + std::to_string(it->Type);
  }
}

// The items of a line without its end item, separated by blanks.
std::string DumpLine(const LineStruct* line) {
  std::string s;
  const ItemStruct* it = line->FirstItem;
  for (unsigned i = 0; it && it->NextItem && i + 1 < line->NrOfItems; i++, it = it->NextItem) {
    if (!s.empty()) s += ' ';
    s += DumpItem(it);
  }
  return s;
}

// The tree invariants every replay keeps, failed ones included: counts match
// the chains, every line ends in a value-0 end item without sub-lines, and
// sub-lines point back to their structure and the line holding it.
::testing::AssertionResult TreeValid(const LineStruct* line) {
  unsigned n = 0;
  const ItemStruct* prev = nullptr;
  for (const ItemStruct* it = line->FirstItem; it; prev = it, it = it->NextItem) {
    n++;
    if (it->PrevItem != prev) return ::testing::AssertionFailure() << "PrevItem broken at item " << n;
    const LineStruct* subs[3] = {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3};
    for (const LineStruct* sub : subs) {
      if (!sub) continue;
      if (sub->ParentItem != it || sub->PrevLine != line)
        return ::testing::AssertionFailure() << "sub-line links broken at item " << n;
      auto r = TreeValid(sub);
      if (!r) return r;
    }
    if (!it->NextItem && (it->Value != 0 || it->ItemPtr1 || it->ItemPtr2 || it->ItemPtr3))
      return ::testing::AssertionFailure() << "bad end item";
  }
  if (n != line->NrOfItems) return ::testing::AssertionFailure() << "NrOfItems " << line->NrOfItems << " for " << n;
  return ::testing::AssertionSuccess();
}

// Whether the cursor names an item of a line reachable from the formula.
bool CursorInTree(const LineStruct* line) {
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
    if (line == CurrentLine && it == CurrentItem) return true;
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (sub && CursorInTree(sub)) return true;
  }
  return false;
}

// Lines and items reachable from a line.
unsigned long CountRecords(const LineStruct* line) {
  unsigned long n = 1;
  for (const ItemStruct* it = line->FirstItem; it; it = it->NextItem) {
    n++;
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (sub) n += CountRecords(sub);
  }
  return n;
}

class Macro : public ::testing::Test {
 protected:
  void SetUp() override {
    fault::FailAllocationAt(0);
    ReleaseFormula();
    ASSERT_EQ(StartHeadless(), 1);
    ProcessKeyboard(0x20, 0, 0);
    ProcessKeyboard(8, 0, 0);
    headless::Boxes.clear();
  }
  void TearDown() override {
    fault::FailAllocationAt(0);
    ReleaseFormula();
  }
  static const LineStruct* Top() { return Formel->FirstLine; }
  static std::string Dump() { return DumpLine(Top()); }
};

// What every entry builds at the cursor of an empty formula. Fonts: /1 bold,
// /2 italic, /4 the symbol font (e = epsilon, m = mu, F = Phi, f = phi).
TEST_F(Macro, EveryEntryBuildsItsFormula) {
  struct Row {
    const char* description;
    const char* tree;
  };
  const Row rows[18] = {
      {"ax-b", "sp f P()[x/2] = a x/2 +/2 b"},
      {"ax^2+bx+c", "sp f P()[x/2] = a x/2 S[2]- + b x/2 + c"},
      {"exp(ax+b)", "sp e S[a x/2 + b]-"},
      {"exp(ax^2+by+cz)", "sp e S[a x/2 S[2]- + b y/2 + c z/2]-"},
      {"exp(x)", "sp e S[x/2]-"},
      {"x^2", "sp x/2 S[2]-"},
      {"sin(x)", "sp s i n P()[x/2]"},
      {"cos(x)", "sp c o s P()[x/2]"},
      {"tan(x)", "sp t a n P()[x/2]"},
      {"cot(x)", "sp c o t P()[x/2]"},
      {"Asin(tx+v)", "sp A s i n P()[t x/2 +/2 f/4]"},
      {"Acos(tx+v)", "sp A c o s P()[t x/2 +/2 f/4]"},
      {"Atan(tx+v)", "sp A t a n P()[t x/2 +/2 f/4]"},
      {"Ampere's law",
       "sp I[][][B/1 sp/1 d/2 s] sp = sp m/4 S-[0] i/2 +/2 m/4 S-[0/4] e/4 S-[0/4] "
       "F1[d/2 F/4 S-[E/2]][d/2 t/2]"},
      {"Farady's law of induction", "sp I[][][E/1 sp/1 d/2 s] sp = sp - sp F1[d/2 F/4 S-[B/2]][d/2 t/2]"},
      {"Gauss' law for electicity", "sp I[][][E/1 sp/1 d/2 A/1] sp = sp F1[q/2][e/4 S-[0]]"},
      {"Gauss' law for mangetism", "sp I[][][B/1 sp/1 d/2 A/1] sp = sp 0"},
      {"Speed of light", "sp c sp = sp F1[1][R[][e/4 S-[0/4] m/4 S-[0/4]]]"},
  };
  EXPECT_EQ(Descript[18], nullptr);
  EXPECT_EQ(Macros[18], nullptr);
  for (unsigned i = 0; i < 18; i++) {
    SCOPED_TRACE(rows[i].description);
    TearDown();
    SetUp();
    EXPECT_STREQ(Descript[i], rows[i].description);
    ASSERT_NE(Macros[i], nullptr);
    Selected = i;
    ProcessSelected();
    EXPECT_EQ(Dump(), rows[i].tree);
    EXPECT_TRUE(TreeValid(Top()));
    // Every entry ends at the end of the top-level line.
    EXPECT_EQ(CurrentLine, Top());
    EXPECT_EQ(CurrentItem->NextItem, nullptr);
    EXPECT_EQ(Selected, i);
    EXPECT_TRUE(headless::Boxes.empty());
  }
}

// "Speed of light" in detail: sizes and fonts of the fraction, the root and
// the subscripts.
TEST_F(Macro, SpeedOfLightSizesAndFonts) {
  Selected = 17;
  ProcessSelected();
  const ItemStruct* frac = Top()->FirstItem;
  for (int i = 0; i < 5; i++) frac = frac->NextItem;
  ASSERT_EQ(frac->Type, TypeFraction);
  EXPECT_EQ(frac->Parentes, 1u);
  EXPECT_EQ(frac->ItemPtr1->FirstItem->Size, SizeLarge);  // a top-level fraction keeps the size
  const ItemStruct* root = frac->ItemPtr2->FirstItem;
  ASSERT_EQ(root->Type, TypeRoot);
  EXPECT_EQ(root->ItemPtr1->NrOfItems, 1u);  // the index is empty
  EXPECT_EQ(root->ItemPtr1->FirstItem->Size, SizeSmall);
  const ItemStruct* eps = root->ItemPtr2->FirstItem;
  EXPECT_EQ(eps->Value, 0x65u);
  EXPECT_EQ(eps->Font, FontGreek);
  EXPECT_EQ(eps->Size, SizeLarge);
  EXPECT_EQ(eps->Height, Heights[SizeLarge]);
  EXPECT_EQ(eps->Width, CharWidth(FontGreek, SizeLarge, 0x65));
  const ItemStruct* sub = eps->NextItem;
  ASSERT_EQ(sub->Type, TypeScript);
  EXPECT_EQ(sub->ItemPtr1, nullptr);
  const ItemStruct* zero = sub->ItemPtr2->FirstItem;
  EXPECT_EQ(zero->Value, (unsigned)'0');
  EXPECT_EQ(zero->Size, SizeSmall);
  EXPECT_EQ(zero->Height, Heights[SizeSmall]);
  const ItemStruct* mu = sub->NextItem;
  EXPECT_EQ(mu->Value, 0x6Du);
  EXPECT_EQ(mu->Font, FontGreek);
}

// The font and size at the cursor after a replay are those the last top-level
// font command gave the item at the cursor.
TEST_F(Macro, FontAndSizeAtCursorAfterReplay) {
  const struct {
    unsigned index, font;
  } rows[] = {{0, FontNormal}, {13, FontGreek}, {15, FontItalic}, {16, FontNormal}};
  for (const auto& r : rows) {
    SCOPED_TRACE(Descript[r.index]);
    TearDown();
    SetUp();
    Selected = r.index;
    ProcessSelected();
    EXPECT_EQ(CurrentFont, r.font);
    EXPECT_EQ(CurrentItem->Font, r.font);
    EXPECT_EQ(CurrentSize, (unsigned)SizeLarge);
  }
}

// The markup rules at their edges, replayed into an empty formula.
TEST_F(Macro, MarkupEdgeCases) {
  struct Row {
    const char* id;
    const char* markup;
    const char* tree;
  };
  const Row rows[] = {
      // Every replay starts with a typed blank.
      {"empty", "", "sp"},
      {"leading-blank", "x", "sp x"},
      // Blanks in the markup are characters.
      {"blanks", "a  b", "sp a sp sp b"},
      // An empty group only steps right: here from the numerator to the denominator.
      {"empty-group", "\\f{}x", "sp F1[][x]"},
      // A group at top level types into the line; its "}" steps right (a beep at the end).
      {"top-group", "{x}y", "sp x y"},
      // Groups left open at the end still step right once each.
      {"open-group", "\\f{1", "sp F1[1][]"},
      {"open-nested", "\\f{\\f{1", "sp F1[F1[1][]][]"},
      // An unmatched "}" at top level is a character.
      {"unmatched-close", "a}b", "sp a } b"},
      // Unknown commands insert their character; so do escaped specials.
      {"unknown-command", "\\qx", "sp q x"},
      {"backslash-backslash", "a\\\\b", "sp a \\ b"},
      {"escaped-specials", "\\}\\^\\_", "sp } ^ _"},
      {"trailing-backslash", "a\\", "sp a \\"},
      {"trailing-backslash-in-group", "\\f{a\\", "sp F1[a \\][]"},
      // Scripts without a group stay open: the next characters go into them.
      {"script-no-group", "x^2", "sp x S[2]-"},
      {"sub-and-sup", "x_{i}^{2}", "sp x S-[i] S[2]-"},
      // Brackets and accents of the commands.
      {"brackets", "\\({a}\\[{b}\\{{c}", "sp P()[a] P[][b] P{}[c]"},
      {"accents", "\\v{a}\\h{b}", "sp A1[a] A3[b]"},
      {"root", "\\r{3}{x}", "sp R[3][x]"},
      // Font commands hold along the line and end with the group.
      {"fonts", "\\ba\\f{\\mb}{c}d", "sp a/1 F1[b/2][c/1] d/1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    TearDown();
    SetUp();
    ProcessMarkup(r.markup);
    EXPECT_EQ(Dump(), r.tree);
    EXPECT_TRUE(TreeValid(Top()));
    EXPECT_TRUE(CursorInTree(Top()));
  }
}

// Where the cursor is left by markup that ends inside a structure.
TEST_F(Macro, CursorAfterOpenMarkup) {
  ProcessMarkup("\\f{1");
  const ItemStruct* frac = Top()->FirstItem->NextItem;
  ASSERT_EQ(frac->Type, TypeFraction);
  EXPECT_EQ(CurrentLine, frac->ItemPtr2);
  TearDown();
  SetUp();
  ProcessMarkup("x^2");
  const ItemStruct* script = Top()->FirstItem->NextItem->NextItem;
  ASSERT_EQ(script->Type, TypeScript);
  EXPECT_EQ(CurrentLine, script->ItemPtr1);
  EXPECT_EQ(CurrentSize, (unsigned)SizeSmall);
}

// A replay at a cursor inside an existing formula inserts before the item
// there; a structure the builder refuses there only beeps and the replay goes on.
TEST_F(Macro, ReplayInsideFormulaAndRefusedBuilder) {
  ProcessMarkup("\\f{1}{2}");
  CTRLCursorHome();
  CursorRight();  // before the fraction
  ASSERT_EQ(CurrentItem->Type, TypeFraction);
  ProcessMarkup("\\fx");
  EXPECT_EQ(Dump(), "sp sp x F1[1][2]");
  EXPECT_TRUE(TreeValid(Top()));
  EXPECT_EQ(CurrentItem->Type, TypeFraction);
}

// A font command with the caret before an integral or a single bracket leaves
// the structure's symbol-font glyph alone, and the characters typed in front
// of it keep the chosen font.
TEST_F(Macro, FontCommandBeforeGlyphStructure) {
  const struct {
    void (*build)();
    const char* tree;
  } rows[] = {{CreateIntegral, "sp/4 a b I[][][]"}, {[] { CreateSingleParentes('['); }, "sp/4 a b P[?[]"}};
  for (const auto& r : rows) {
    TearDown();
    SetUp();
    r.build();
    CTRLCursorHome();  // before the structure, which gives the caret the symbol font
    ProcessMarkup("\\nab");
    EXPECT_EQ(Dump(), r.tree);
    EXPECT_EQ(CurrentItem->Font, FontGreek);
    EXPECT_EQ(CurrentFont, FontNormal);
  }
}

// Deeply nested groups neither recurse without bound nor lose their steps.
TEST_F(Macro, DeeplyNestedGroups) {
  std::string m = "a" + std::string(200000, '{') + "b" + std::string(200000, '}') + "c";
  ProcessMarkup(m);
  EXPECT_EQ(Dump(), "sp a b c");
}

// Markup nesting past the limit, through each structure command and scripts:
// the replay stops where the limit is reached with one "Macro Error:" box; what
// was built stays, sound, exactly MaxDepth deep, and the rest is not replayed.
TEST_F(Macro, NestingLimitStopsReplay) {
  const struct {
    const char* name;
    std::string open;
  } cases[] = {{"fraction", "\\f{"}, {"root", "\\r{}{"}, {"brackets", "\\({"}, {"integral", "\\i{}{}{"},
               {"arrow", "\\v{"}, {"superscript", "^{"}, {"mixed", "\\f{^{\\({"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string m;
    for (int i = 0; i < 1000; ++i) m += c.open;
    m += "z";
    ProcessMarkup(m);
    ASSERT_TRUE(TreeValid(Top()));
    ASSERT_TRUE(CursorInTree(Top()));
    ASSERT_EQ(headless::Boxes.size(), 1u);
    EXPECT_EQ(headless::Boxes[0].title, "Macro Error:");
    EXPECT_EQ(headless::Boxes[0].text,
              "The markup nests structures more than 100 levels deep; the replay stopped at that level.");
    EXPECT_EQ(LineDepth(CurrentLine), MaxDepth);
    EXPECT_EQ(Dump().find('z'), std::string::npos) << "replayed past the limit";
  }
}

// An allocation that fails anywhere in a replay ends it at once: one message
// box, a valid tree with the cursor in it, and nothing built after the failure.
TEST_F(Macro, FailedAllocationStopsReplay) {
  for (unsigned index : {13u, 17u}) {
    for (long n = 1; n <= 80; n++) {
      SCOPED_TRACE(std::string(Descript[index]) + " allocation " + std::to_string(n));
      TearDown();
      SetUp();
      fault::FailAllocationAt(n);
      Selected = index;
      ProcessSelected();
      fault::FailAllocationAt(0);
      ASSERT_TRUE(TreeValid(Top()));
      ASSERT_TRUE(CursorInTree(Top()));
      size_t memoryBoxes = 0;
      for (const auto& b : headless::Boxes)
        if (b.text == "Not Enough Memory to Proceed") memoryBoxes++;
      ASSERT_LE(memoryBoxes, 1u);
      if (memoryBoxes == 0) break;  // the whole macro needed fewer allocations
      // Only the n - 1 allocations before the failure can have added records
      // to the empty formula's line and end item.
      ASSERT_LE(CountRecords(Top()), (unsigned long)n + 1);
      // The editor still works after the failed replay.
      ProcessKeyboard('z', 0, 0);
      ASSERT_TRUE(TreeValid(Top()));
    }
  }
}

}  // namespace
