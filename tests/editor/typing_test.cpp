// Typed Unicode characters, the backslash command entry and the palettes'
// signs, driven the way the main dialog drives them.
#include <set>
#include <utility>
#include <vector>

#include "editor/Palettes.h"
#include "editor/Typing.h"
#include "formula/Symbols.h"
#include "tests/editor/editor_fixture.h"

namespace {

using Sign = std::pair<unsigned, unsigned>;  // font, value

// The characters of a line before its end item.
std::vector<Sign> Chars(const LineStruct* line) {
  std::vector<Sign> out;
  for (const ItemStruct* it = line->FirstItem; it->NextItem; it = it->NextItem)
    out.push_back(it->Type == TypeChar ? Sign{it->Font, it->Value} : Sign{100 + it->Type, 0});
  return out;
}
std::vector<Sign> TopChars() { return Chars(Formel->FirstLine); }

// Keys for the command entry as the main dialog passes them: every character
// of the text, "\x1B" Escape, "\b" Backspace, '\r' Enter; what the entry does
// not take goes on to the interpreter.
void EntryKeys(const std::string& text) {
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (!CommandEntryKey(c, 0)) ProcessKeyboard(c, 0, 0);
  }
}

class TypingTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    CloseCommandEntry();
    MatrixCommandHook = nullptr;
  }
  void TearDown() override {
    CloseCommandEntry();
    EditorTest::TearDown();
  }
};

}  // namespace

// A character from the keyboard or an input method: in its five-face form
// where it has one, else as its code point; what has no character refused.
TEST_F(TypingTest, TypedCodePoints) {
  struct Case {
    const char* id;
    char32_t cp;
    bool inserted;
    Sign sign;
  };
  const Case cases[] = {
      {"pi in the symbol face", 0x3C0, true, {FontGreek, 'p'}},
      {"less or equal in the symbol face", 0x2264, true, {FontGreek, 0xA3}},
      {"capital Omega in the symbol face", 0x3A9, true, {FontGreek, 'W'}},
      {"double-struck R", 0x211D, true, {FontUnicode, 0x211D}},
      {"script capital L beyond the BMP", 0x1D4DB, true, {FontUnicode, 0x1D4DB}},
      {"maps to", 0x21A6, true, {FontUnicode, 0x21A6}},
      {"a sign the table lacks", 0x263A, true, {FontUnicode, 0x263A}},
      {"e acute as the keyboard types it", 0xE9, true, {FontNormal, 0xE9}},
      {"unassigned", 0x0378, false, {}},
      {"a hole of the italic alphabet", 0x1D455, false, {}},
      {"line separator", 0x2028, false, {}},
      {"noncharacter", 0xFFFF, false, {}},
      {"noncharacter of the arabic block", 0xFDD0, false, {}},
      {"surrogate", 0xD800, false, {}},
      {"beyond Unicode", 0x110000, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<Sign> before = TopChars();
    const unsigned long beeps = Beeps();
    EXPECT_EQ(TypeCodePoint(c.cp), c.inserted);
    std::vector<Sign> want = before;
    if (c.inserted) want.push_back(c.sign);
    EXPECT_EQ(TopChars(), want);
    EXPECT_EQ(Beeps() - beeps, c.inserted ? 0u : 1u);
  }
  // Typing continues in the text face after a sign of the symbol face.
  EXPECT_EQ(CurrentFont, FontNormal);
  EXPECT_TREE_OK();
}

// Key sequences of the command entry and what they leave in the formula.
TEST_F(TypingTest, CommandEntryKeys) {
  const Sign alpha{FontGreek, 'a'}, beta{FontGreek, 'b'}, x{FontNormal, 'x'}, plus{FontNormal, '+'};
  const Sign backslash{FontNormal, '\\'}, brace{FontNormal, '{'};
  struct Case {
    const char* id;
    const char* keys;
    std::vector<Sign> chars;
    unsigned beeps;
    bool open;  // the entry still open afterwards
  };
  const Case cases[] = {
      {"Space inserts", "\\alpha ", {alpha}, 0, false},
      {"Tab inserts", "x\\alpha\t", {x, alpha}, 0, false},
      {"Enter takes the first match", "\\alp\r", {alpha}, 0, false},
      {"a second name follows", "\\alpha\\beta ", {alpha, beta}, 0, false},
      {"another character ends the name", "\\alpha+x", {alpha, plus, x}, 0, false},
      {"Escape leaves nothing", "x\\alph\x1B", {x}, 0, false},
      {"Backspace edits the name", "\\alz\blpha ", {alpha}, 1, false},
      {"Backspace past the name closes", "x\\a\b\bx", {x, x}, 0, false},
      {"a letter no command follows", "\\alphq", {}, 1, true},
      {"two backslashes", "\\\\", {backslash}, 0, false},
      {"backslash and Space", "\\ x", {backslash, x}, 0, false},
      {"one-character command", "\\{", {brace}, 0, false},
      {"one-character nonsense", "\\=", {}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ReleaseFormula();
    ASSERT_EQ(StartHeadless(), 1);
    CloseCommandEntry();
    const unsigned long beeps = Beeps();
    EntryKeys(c.keys);
    EXPECT_EQ(TopChars(), c.chars);
    EXPECT_EQ(Beeps() - beeps, c.beeps);
    EXPECT_EQ(CommandEntry.open, c.open);
    EXPECT_TREE_OK();
  }
}

// Up and Down move the choice; the structures go through their builders.
TEST_F(TypingTest, CommandEntryChoiceAndStructures) {
  EntryKeys("\\al");
  ASSERT_GE(CommandEntry.matches.size(), 2u);
  EXPECT_EQ(CommandEntry.matches[0].name, "aleph");
  CommandEntryKey(0xE0, keys::Down);
  EXPECT_EQ(CommandEntry.matches[CommandEntry.selected].name, "alpha");
  CommandEntryKey(0xE0, keys::Up);
  CommandEntryKey(0xE0, keys::Up);  // round to the last
  EXPECT_EQ(CommandEntry.selected, CommandEntry.matches.size() - 1);
  CommandEntryKey(0xE0, keys::Down);
  CommandEntryKey(0xE0, keys::Down);
  EntryKeys("\r");
  EXPECT_EQ(TopChars(), (std::vector<Sign>{{FontGreek, 'a'}}));

  // \fr and Tab: a fraction with the caret in its numerator.
  EntryKeys("\\fr\t1");
  const ItemStruct* frac = Formel->FirstLine->FirstItem->NextItem;
  ASSERT_EQ(frac->Type, TypeFraction);
  EXPECT_EQ(Chars(frac->ItemPtr1), (std::vector<Sign>{{FontNormal, '1'}}));
  // \sqrt: the caret in the radicand, not in the index.
  Grey(keys::Down);
  Grey(keys::Right);
  EntryKeys("\\sqrt 2");
  const ItemStruct* root = CurrentLine->ParentItem;
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Type, TypeRoot);
  EXPECT_EQ(CurrentLine, root->ItemPtr2);
  EXPECT_EQ(Chars(root->ItemPtr2), (std::vector<Sign>{{FontNormal, '2'}}));
  EXPECT_TRUE(Chars(root->ItemPtr1).empty());
  // \matrix asks the shell for the size; without it two by two.
  int asked = 0;
  static int* counter = &asked;
  MatrixCommandHook = [] { ++*counter; };
  EXPECT_TRUE(RunCommand("matrix"));
  EXPECT_EQ(asked, 1);
  MatrixCommandHook = nullptr;
  EXPECT_TREE_OK();
}

// Every command the list offers does what it names: a sign is inserted as the
// table stores it, a structure is built (or, for the character accents at the
// end of a line, waits for the next character).
TEST_F(TypingTest, EveryCommandRuns) {
  const std::vector<TypedCommand> all = MatchCommands("");
  ASSERT_GT(all.size(), 300u);
  std::set<std::string_view> names;
  for (const TypedCommand& c : all) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_TRUE(names.insert(c.name).second) << "listed twice";
    EXPECT_TRUE(c.what && *c.what);
    ReleaseFormula();
    ASSERT_EQ(StartHeadless(), 1);
    Accent = 0;
    ASSERT_TRUE(RunCommand(c.name));
    const ItemStruct* first = Formel->FirstLine->FirstItem;
    if (c.sign) {
      EXPECT_EQ(TopChars(), (std::vector<Sign>{{c.sign->font, c.sign->code}}));
    } else {
      EXPECT_TRUE(first->NextItem || Accent != 0) << "nothing built";
    }
    EXPECT_TREE_OK();
  }
  // A structure hides the sign of the same name; a prefix lists its own name first.
  EXPECT_EQ(MatchCommands("int")[0].sign, nullptr);
  EXPECT_EQ(MatchCommands("in")[0].name, "in");
  EXPECT_TRUE(MatchCommands("nosuchcommand").empty());
  EXPECT_FALSE(RunCommand("nosuchcommand"));
}

// Every button of every palette inserts the sign it shows: the character
// palettes through the interpreter's types 1 to 4, the later ones directly;
// each sign has its name. The character palettes keep their fixed order.
TEST_F(TypingTest, EveryPaletteSignInserts) {
  for (unsigned kind = FirstPalette; kind <= LastPalette; ++kind) {
    SCOPED_TRACE(PaletteTitle(kind));
    ASSERT_GT(PaletteSize(kind), 20u);
    EXPECT_EQ(PaletteSignAt(kind, PaletteSize(kind)), nullptr);
    std::set<Sign> seen;
    for (size_t i = 0; i < PaletteSize(kind); ++i) {
      SCOPED_TRACE(i);
      const PaletteSign* sign = PaletteSignAt(kind, i);
      ASSERT_NE(sign, nullptr);
      ASSERT_TRUE(sign->name && *sign->name);
      EXPECT_TRUE(seen.insert({sign->font, sign->code}).second) << "twice on the palette";
      if (sign->font == FontUnicode) {
        EXPECT_EQ(sign->code, sign->cp);
      }
      ReleaseFormula();
      ASSERT_EQ(StartHeadless(), 1);
      if (kind <= PaletteArrows)
        ProcessKeyboard(static_cast<uint8_t>(i), 0, kind);
      else
        InsertSign(sign->font, sign->code);
      EXPECT_EQ(TopChars(), (std::vector<Sign>{{sign->font, sign->code}}));
      EXPECT_EQ(CurrentFont, FontNormal);
    }
  }
  // A few places of the character palettes.
  EXPECT_EQ(PaletteSignAt(PaletteLowerGreek, 20)->code, 0x6Au);  // the open phi
  EXPECT_EQ(PaletteSignAt(PaletteLowerGreek, 13)->code, 0x78u);  // xi, not a new line
  EXPECT_EQ(PaletteSignAt(PaletteUpperGreek, 23)->code, 0x57u);
  EXPECT_EQ(PaletteSignAt(PaletteSpecials, 26)->code, 0x5Cu);    // therefore
  EXPECT_EQ(PaletteSignAt(PaletteArrows, 14)->code, 0xD3u);      // circled C
  EXPECT_EQ(PaletteSize(PaletteLowerGreek), 24u);
  EXPECT_EQ(PaletteSize(PaletteSpecials), 27u);
  EXPECT_EQ(PaletteSize(PaletteArrows), 21u);
  // The alphabets: script L is the letterlike U+2112.
  bool scriptL = false;
  for (size_t i = 0; i < PaletteSize(PaletteAlphabets); ++i)
    scriptL = scriptL || PaletteSignAt(PaletteAlphabets, i)->cp == 0x2112;
  EXPECT_TRUE(scriptL);
  // Past the end of a character palette: a beep, nothing inserted.
  ReleaseFormula();
  ASSERT_EQ(StartHeadless(), 1);
  const unsigned long beeps = Beeps();
  ProcessKeyboard(24, 0, PaletteLowerGreek);
  EXPECT_TRUE(TopChars().empty());
  EXPECT_EQ(Beeps() - beeps, 1u);
}
