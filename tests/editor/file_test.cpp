// The .vurk file format and the editor's Save, Load and New: seeded random
// formulas saved and read back are the same tree with the same layout; every
// kind of damaged or hostile text is refused with its message and builds
// nothing; Load replaces the formula only on success, with the caret at the
// end; the modified mark follows edits, saves, loads, New and exports.
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "editor/FileOps.h"
#include "editor/Commands.h"
#include "export/FormulaFile.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "formula/Copy.h"
#include "formula/File.h"
#include "support/env.h"
#include "support/randomedit.h"
#include "support/treebuild.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Adds to EditorTest a clean file state and helpers for the round trips. FormulaModified and
// FormulaFileName are globals that outlive a test, so each test must start with the mark off and
// no name. The texts compared below come either from the live formula (Compact) or from a tree
// read into a separate FormelStruct.
class FileTest : public EditorTest {
 protected:
  // The base set-up runs first because it types a space and a Backspace. Those are keystrokes like
  // any edit, so a mark cleared before them could be set again by the time the test starts.
  void SetUp() override {
    EditorTest::SetUp();
    FormulaModified = false;
    FormulaFileName.clear();
  }

  // The layout as the window leaves it: laid out, drawn, laid out again.
  static std::string Settled() {
    // Two formulas are comparable only after the same passes, so both sides of a comparison must
    // come from this function and not from a bare treecheck::Fields().
    CalcFormular();
    RedrawView();
    CalcFormular();
    return treecheck::Fields();
  }

  // A formula with every structure kind, two lines, accents and a matrix.
  static void BuildSample() {
    Type("x");
    // The accent goes to the item at the caret, so the caret steps back in front of the x. End
    // then returns to the end of the line, where the exponent is attached.
    Grey(keys::Left);
    CreateItemAccent(AccentDot);
    Grey(keys::End);
    F(3);
    Type("2");
    Grey(keys::Right);
    Type("+");
    F(5);
    Type("1");
    Grey(keys::Right);
    Type("y");
    Grey(keys::Right);
    // Two rows and one column: the file keeps the rows in "value" and the columns in "parentes".
    // The next Right goes from the first cell to the second, so a and b fill both.
    CreateRowsColumn(2, 1);
    Type("a");
    Grey(keys::Right);
    Type("b");
    CTRLCursorEnd();
    // The caret must have left the matrix before Enter, so that the new line is a line of the
    // formula. The end item of a line made this way has height 0, which the load test checks.
    Type("\n");
    CreateIntegral();
    Type("0");
    Grey(keys::Right);
    Type("1");
    Grey(keys::Right);
    Type("t");
    Grey(keys::Right);
    CreateSumma(GlyphProduct);
    // The product's lines stay empty; the three Rights walk through them and out, so that the
    // limit becomes the next item of the line and not a part of the operator.
    Grey(keys::Right, 3);
    CreateLim();
    Grey(keys::Right, 2);
    SetRoot();
    Grey(keys::Right);
    Type("2");
    Grey(keys::Right);
    CreateLineAccent(AccentHat);
    Type("v");
    Grey(keys::Right);
    CreateParentes('[');
    Type("q");
    Grey(keys::Right);
    CreateSingleParentes('{');
    Grey(keys::Right);
    SetSubScriptSize();
    Type("i");
    CTRLCursorEnd();
    // A fatal failure here returns from this helper only; the calling test still goes on.
    ASSERT_TREE_OK();
  }

  // The one-line form without spaces, which the string literals in the tests are written against.
  // Without the second argument FormulaToJson gives the text that SaveFormulaFile puts on disk.
  static std::string Compact() { return FormulaToJson(Formular, true); }

  // Reads the text into a separate tree, expects a refusal that leaves it without lines, and
  // returns the message for the caller to compare. Formular is not replaced. The checks are EXPECT
  // because gtest's ASSERT cannot be used in a function that returns a value. If a text loads
  // after all, its tree is released so that the failure does not bring a leak with it.
  static std::string Refusal(const std::string& text) {
    FormelStruct out{nullptr, 0};
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = FormulaFromJson(text, &out, &error, &warnings, Heights);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.FirstLine, nullptr);
    if (ok) ReleaseFormel(&out);
    return error;
  }
};

// The typesetting style belongs to the formula: a Math formula's file says
// so and reads back as Math; a classic one's names no style, and a file
// without one (all files before styles) is classic.
TEST_F(FileTest, StyleSurvivesSaveAndLoad) {
  Type("x+1");
  // Both styles run over the same tree, so the style alone decides whether the key appears in the
  // text.
  for (unsigned style : {StyleClassic, StyleMath}) {
    Formular.Style = style;
    const std::string text = FormulaToJson(Formular, true);
    // One comparison covers both directions: the key must be present for Math and absent for
    // classic.
    EXPECT_EQ(text.find("\"style\"") != std::string::npos, style == StyleMath) << text;
    FormelStruct fresh;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(fresh.Style, style);
    FormelStruct copy;
    size_t records = 0;
    // A copy has to carry the style too. The copy and the loaded tree are separate, and neither
    // becomes the formula, so the test releases both.
    ASSERT_TRUE(CopyFormel(fresh, &copy, &records));
    EXPECT_EQ(copy.Style, style);
    ReleaseFormel(&copy);
    ReleaseFormel(&fresh);
  }
  // Formular is a global and was left on Math by the last round, so the classic style is put back.
  Formular.Style = StyleClassic;
}

// Saved and read back, random formulas give the same tree and layout and the
// same text again; the loaded tree is sound and edited further.
TEST_F(FileTest, RandomFormulasSurviveSaveAndLoad) {
  // Fixed seeds make a failure repeatable, and the trace names the seed and step. Each seed gives
  // 3000 / 50 = 60 round trips, 240 in all.
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    ASSERT_EQ(NewFormula(), 1);
    std::mt19937 rng(seed);
    for (int step = 1; step <= 3000; ++step) {
      randomedit::Event(rng);
      if (step % 50 != 0) continue;
      SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
      // The layout is taken before the text is written, since after ReplaceFormula the old tree is
      // gone and there would be nothing left to compare with.
      const std::string before = Settled();
      const std::string text = FormulaToJson(Formular);
      FormelStruct fresh;
      std::string error;
      std::vector<std::string> warnings;
      ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << error;
      EXPECT_TRUE(warnings.empty());
      // The loaded tree becomes the formula, so it is not released here, and the random edits of
      // the next 50 steps work on it. A link or field the reader set wrongly can therefore show up
      // later as well as in the checks right below.
      ReplaceFormula(fresh);
      ASSERT_TREE_OK();
      ASSERT_EQ(Settled(), before);
      ASSERT_EQ(FormulaToJson(Formular), text);
      ASSERT_EQ(Compact(), FormulaToJson(Formular, true));
      // Past 300 records the formula starts again from empty, which bounds the cost of each round
      // trip and brings small formulas back into the run.
      if (treecheck::Records() > 300) {
        ASSERT_EQ(NewFormula(), 1);
      }
    }
  }
}

// Every line accent code is carried by the file and read back as itself.
TEST_F(FileTest, EveryLineAccentSurvivesSaveAndLoad) {
  ASSERT_EQ(NewFormula(), 1);
  for (unsigned acc = 1; acc <= AccentUnderline; ++acc) {
    // Codes 5 and 6 are accents of a single character and have no line of their own, so they are
    // passed over; hence the gap between 4 and 7 in the expected list.
    if (!IsLineAccent(acc)) continue;
    CreateLineAccent(acc);
    Type("v");
    // Steps out of the accent, so that the next one becomes its neighbour in the top line and not
    // its child. The walk below follows only NextItem and would miss nested ones.
    Grey(keys::Right);
  }
  const std::string text = FormulaToJson(Formular);
  FormelStruct fresh;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << error;
  std::string codes;
  // The loop stops at the item without a successor. That is the line's end item, which carries no
  // accent of interest and is left out of the list.
  for (const ItemStruct* it = fresh.FirstLine->FirstItem; it->NextItem; it = it->NextItem)
    codes += std::to_string(it->Accent) + " ";
  EXPECT_EQ(codes, "1 2 3 4 7 8 9 10 11 12 13 14 15 ");
  ReplaceFormula(fresh);
  ASSERT_TREE_OK();
  EXPECT_EQ(FormulaToJson(Formular), text);
}

// Characters of code points (font 5) survive a save and a load, inside a
// structure too, and make the file version 2; without them it stays 1. A
// structure item is never of font 5.
TEST_F(FileTest, CodePointsSurviveSaveAndLoadAsVersionTwo) {
  ASSERT_EQ(NewFormula(), 1);
  Type("x");
  const std::string plain = FormulaToJson(Formular, true);
  EXPECT_NE(plain.find("\"version\":1,"), std::string::npos) << plain;
  // A fragment is a run of items, here from the first item to the end of the line, and it states
  // its own version. It must follow the same rule as a whole formula.
  EXPECT_NE(FragmentToJson(Formular.FirstLine->FirstItem, nullptr).find("\"version\":1,"), std::string::npos);
  // ℒ at the top level and ⋯ in a fraction's numerator.
  ReleaseFormel(&Formular);
  // The tree is built by hand instead of typed, and the old lines were released just before it
  // takes their place. The fraction itself keeps font 0; only the character in its numerator is of
  // font 5.
  tb::Install({tb::Line({tb::Char(0x2112, SizeLarge, FontUnicode),
                         tb::Fraction(tb::Line({tb::Char(0x22EF, SizeLarge, FontUnicode)}), tb::Line({tb::Char('2')}))})});
  const std::string text = FormulaToJson(Formular, true);
  EXPECT_NE(text.find("\"version\":2,"), std::string::npos) << text;
  // 0x2112 is 8466 in decimal, the form in which the file writes values.
  EXPECT_NE(text.find("\"font\":5,\"size\":0,\"value\":8466"), std::string::npos) << text;
  EXPECT_NE(FragmentToJson(Formular.FirstLine->FirstItem, nullptr).find("\"version\":2,"), std::string::npos);
  FormelStruct fresh;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << error;
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(fresh.FirstLine->FirstItem->Font, (unsigned)FontUnicode);
  EXPECT_EQ(fresh.FirstLine->FirstItem->Value, 0x2112u);
  ReplaceFormula(fresh);
  ASSERT_TREE_OK();
  EXPECT_EQ(FormulaToJson(Formular, true), text);
  // A fraction of font 5 is refused.
  std::string bad = text;
  // The searched key text is 25 characters long, so at + 25 is the digit of the fraction's font.
  // Changing that one digit from 0 to 5 leaves the JSON sound, and only the rule about font 5 can
  // refuse it.
  const size_t at = bad.find("\"type\":\"fraction\",\"font\":");
  ASSERT_NE(at, std::string::npos) << text;
  bad[at + 25] = '5';
  EXPECT_FALSE(FormulaFromJson(bad, &fresh, &error, &warnings, Heights));
  EXPECT_EQ(error, "lines[0].items[1].font: only a character or a bracket is in font 5 (code points)");
}

// Brackets of code points (a double bar pair, a floor pair, a brace with no
// opening sign) survive a save and a load as version 2; a sign that is no
// bracket and a bracket without signs are refused.
TEST_F(FileTest, BracketsOfCodePointsSurviveAsVersionTwo) {
  ASSERT_EQ(NewFormula(), 1);
  // Gives a ready-built bracket item font 5, so that its two signs are taken as code points and
  // not as glyph codes of the older fonts.
  auto uni = [](ItemStruct* b) {
    b->Font = FontUnicode;
    return b;
  };
  ReleaseFormel(&Formular);
  // The opening sign ends up in "parentes" and the closing one in "value". The floor pair 0x230A
  // and 0x230B therefore appears as parentes 8970 and value 8971, and the lone brace as parentes 0
  // and value 125.
  tb::Install({tb::Line({uni(tb::Brackets(tb::Line({tb::Char('v')}), DoubleBar, DoubleBar)),
                         uni(tb::Brackets(tb::Line({tb::Char('x')}), 0x230A, 0x230B)),
                         uni(tb::Brackets(tb::Line({tb::Char('y')}), 0, '}'))})});
  ASSERT_TREE_OK();
  const std::string text = FormulaToJson(Formular, true);
  EXPECT_NE(text.find("\"version\":2,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"type\":\"brackets\",\"font\":5,\"size\":0,\"value\":8214,\"accent\":0,\"parentes\":8214"),
            std::string::npos)
      << text;
  FormelStruct fresh;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << error;
  ReplaceFormula(fresh);
  ASSERT_TREE_OK();
  EXPECT_EQ(FormulaToJson(Formular, true), text);
  // Each row damages one sign of the text just written. In the last row the opening sign is
  // already 0, so setting the closing 125 to 0 as well leaves the bracket with no sign at all.
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } bad[] = {
      {"\"value\":8971", "\"value\":8212", "lines[0].items[1].value: 8212 is not a bracket sign (0, 40, 41, 91, 93, 123 to 125, 8214, 8968 to 8971, 10216 or 10217)"},
      {"\"parentes\":8970", "\"parentes\":65", "lines[0].items[1].parentes: 65 is not a bracket sign (0, 40, 41, 91, 93, 123 to 125, 8214, 8968 to 8971, 10216 or 10217)"},
      {"\"value\":125", "\"value\":0", "lines[0].items[2].parentes: a bracket needs a sign on one side"},
  };
  for (const auto& row : bad) {
    std::string t = text;
    const size_t at = t.find(row.from);
    ASSERT_NE(at, std::string::npos) << row.from;
    t.replace(at, std::strlen(row.from), row.to);
    EXPECT_FALSE(FormulaFromJson(t, &fresh, &error, &warnings, Heights)) << row.from;
    EXPECT_EQ(error, row.message);
  }
}

// A fence of fixed size keeps its size through a save and a load, as version
// 2; a size out of range, or on a structure, is refused.
TEST_F(FileTest, FixedSizeFencesSurviveAsVersionTwo) {
  ASSERT_EQ(NewFormula(), 1);
  Type("(x");
  // The size is set directly on the opening parenthesis (value 40), which is an ordinary character
  // item here. The x after it keeps 0, so the test can also see that the size does not spread to
  // its neighbour.
  Formular.FirstLine->FirstItem->Big = 3;
  const std::string text = FormulaToJson(Formular, true);
  EXPECT_NE(text.find("\"version\":2,"), std::string::npos) << text;
  // The field comes last in the item and is written only when it is not 0; items without it keep
  // the text they have in version 1.
  EXPECT_NE(text.find("\"value\":40,\"accent\":0,\"parentes\":0,\"big\":3}"), std::string::npos) << text;
  FormelStruct fresh;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << error;
  EXPECT_EQ(fresh.FirstLine->FirstItem->Big, 3u);
  EXPECT_EQ(fresh.FirstLine->FirstItem->NextItem->Big, 0u);
  // This tree never becomes the formula, so it must be released here, before the same variable is
  // used for the refused texts.
  ReleaseFormel(&fresh);
  std::string bad = text;
  bad.replace(bad.find("\"big\":3"), 7, "\"big\":5");
  EXPECT_FALSE(FormulaFromJson(bad, &fresh, &error, &warnings, Heights));
  EXPECT_EQ(error, "lines[0].items[0].big: 5 is not a fence size (0 to 4)");
  ASSERT_EQ(NewFormula(), 1);
  // A fraction with a bar, which the file marks by parentes 1. The size added below is in range,
  // so the refusal comes from the kind of item and not from the number.
  SetFraction(1);
  std::string frac = FormulaToJson(Formular, true);
  frac.replace(frac.find("\"parentes\":1"), 12, "\"parentes\":1,\"big\":1");
  EXPECT_FALSE(FormulaFromJson(frac, &fresh, &error, &warnings, Heights));
  EXPECT_EQ(error, "lines[0].items[0].big: only a character is a fence of fixed size");
}

// A matrix keeps its alignment through a save and a load: the editor's and
// aligned equations' in version 1, centred and eqnarray's in version 2.
TEST_F(FileTest, MatrixAlignmentsSurvive) {
  const struct {
    unsigned mode;
    const char* version;
  } rows[] = {{0, "\"version\":1,"}, {MatrixAligned, "\"version\":1,"}, {MatrixCentred, "\"version\":2,"},
              {MatrixEqnarray, "\"version\":2,"}};
  for (const auto& row : rows) {
    ASSERT_EQ(NewFormula(), 1);
    CreateRowsColumn(2, 3);
    Type("a");
    // A matrix has no accent and uses that field for its alignment. Setting it directly lets one
    // loop cover the four modes, whichever way the editor reaches them.
    Formular.FirstLine->FirstItem->Accent = row.mode;
    const std::string text = FormulaToJson(Formular, true);
    EXPECT_NE(text.find(row.version), std::string::npos) << row.mode << ": " << text;
    FormelStruct fresh;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(FormulaFromJson(text, &fresh, &error, &warnings, Heights)) << row.mode << ": " << error;
    EXPECT_EQ(fresh.FirstLine->FirstItem->Accent, row.mode);
    ReleaseFormel(&fresh);
  }
}

// The sample: every structure survives, the caret is at the end of the last
// line, typing appends there; a second line made by Enter keeps its end item
// without height.
TEST_F(FileTest, LoadPutsTheCaretAtTheEndOfTheLastLine) {
  BuildSample();
  const std::string dir = testenv::ScratchDir("file_load");
  const std::string path = dir + "/f.vurk";
  std::string error;
  ASSERT_TRUE(SaveFormulaFile(path, &error)) << error;
  const std::string before = Settled();
  const std::string shape = Dump();
  // The formula is emptied in between, so whatever is found after the load must have come from the
  // file.
  ASSERT_EQ(NewFormula(), 1);
  ASSERT_TRUE(LoadFormulaFile(path, &error, nullptr)) << error;
  ASSERT_TREE_OK();
  EXPECT_EQ(Settled(), before);
  EXPECT_EQ(Dump(), shape);  // the sample ends with the caret at the end of its last line
  // In the dump ^ marks the caret and the final dot closes the text. A caret at the end of the
  // last line thus gives ^. as the last two characters.
  EXPECT_EQ(Dump().back(), '.');
  EXPECT_EQ(Dump()[Dump().size() - 2], '^');
  EXPECT_EQ(Formular.FirstLine->NextLine->FirstItem->NextItem ? 1 : 0, 1);
  // Every line closes with an end item that has no successor; the walk goes there to look at its
  // height. The file has to record this height 0 separately (zeroHeight), since type, font and
  // size do not tell it.
  const ItemStruct* end = Formular.FirstLine->NextLine->FirstItem;
  while (end->NextItem) end = end->NextItem;
  EXPECT_EQ(end->Height, 0);  // made by Enter
  Type("z");
  EXPECT_EQ(Dump().substr(Dump().size() - 3), "z^.");
  EXPECT_TREE_OK();
}

// Damaged and hostile texts: each refused with its message, nothing built.
TEST_F(FileTest, DamagedTextsAreRefused) {
  BuildSample();
  const std::string good = Compact();
  // The sample's compact text starts with its first item, the dotted x.
  const std::string start =
      "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":[{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":120,"
      "\"accent\":5,";
  // The rows below replace the first occurrence of a short text such as "font":0, and expect the
  // message to name lines[0].items[0]. That holds only while the dotted x comes first, so this is
  // checked before the table is used.
  ASSERT_EQ(good.substr(0, start.size()), start);
  struct Row {
    const char* id;
    // Longer patterns reach a later item by including its type or its value, for example the 50 of
    // the exponent 2. A pattern must occur in the sample, or the row fails at once instead of
    // testing nothing.
    const char* from;  // first occurrence replaced ...
    const char* to;    // ... by this
    const char* message;
  };
  // Each row breaks one rule and leaves the text valid JSON, so the message comes from the check
  // of that field. A renamed key (ptrX, ptrZ) counts as an unknown field, which alone is no error,
  // so the refusal is for the line now missing. Range and kind are separate checks: accent 22 is
  // no code at all, while 7 is a code but not one for a character. The largest 64-bit number must
  // be reported in full, not wrapped round to -1.
  const Row rows[] = {
      // the envelope
      {"format", "\"format\":\"vurk2\"", "\"format\":\"vurk3\"", "not a Vurk/2 formula (\"format\" is not \"vurk2\")"},
      {"no format", "\"format\":\"vurk2\",", "", "not a Vurk/2 formula (\"format\" is not \"vurk2\")"},
      {"version kind", "\"version\":1", "\"version\":\"1\"", "version: not a whole number"},
      {"version 0", "\"version\":1", "\"version\":0", "version: 0 is not a format version (1 to 1000000)"},
      {"no version", "\"version\":1,", "", "\"version\" is missing"},
      // the first item's fields, each wrong in turn
      {"type name", "\"type\":\"char\"", "\"type\":\"wheel\"", "lines[0].items[0].type: not an item type"},
      {"type code", "\"type\":\"char\"", "\"type\":2", "lines[0].items[0].type: not an item type"},
      {"no type", "\"type\":\"char\",", "", "lines[0].items[0]: \"type\" is missing"},
      {"font 6", "\"font\":0", "\"font\":6", "lines[0].items[0].font: 6 is not a font code (0 to 5)"},
      {"font -1", "\"font\":0", "\"font\":-1", "lines[0].items[0].font: -1 is not a font code (0 to 5)"},
      {"font 1.5", "\"font\":0", "\"font\":1.5", "lines[0].items[0].font: not a whole number"},
      {"font 1e30", "\"font\":0", "\"font\":1e30", "lines[0].items[0].font: not a whole number"},
      {"font huge", "\"font\":0", "\"font\":18446744073709551615",
       "lines[0].items[0].font: 18446744073709551615 is not a font code (0 to 5)"},
      {"font text", "\"font\":0", "\"font\":\"0\"", "lines[0].items[0].font: not a whole number"},
      {"font null", "\"font\":0", "\"font\":null", "lines[0].items[0].font: not a whole number"},
      {"no font", "\"font\":0,", "", "lines[0].items[0]: \"font\" is missing"},
      {"size 4", "\"size\":0", "\"size\":4", "lines[0].items[0].size: 4 is not a size code (0 to 3)"},
      {"value 256", "\"value\":120", "\"value\":256", "lines[0].items[0].value: 256 is not a character code (0 to 255)"},
      // a code point of font 5: a Unicode scalar value
      {"surrogate", "\"font\":0,\"size\":0,\"value\":120", "\"font\":5,\"size\":0,\"value\":55296",
       "lines[0].items[0].value: 55296 is a surrogate, not a Unicode character"},
      {"beyond Unicode", "\"font\":0,\"size\":0,\"value\":120", "\"font\":5,\"size\":0,\"value\":1114112",
       "lines[0].items[0].value: 1114112 is not a Unicode code point (0 to 1114111)"},
      {"accent 22", "\"accent\":5", "\"accent\":22", "lines[0].items[0].accent: 22 is not an accent code (0 to 21)"},
      {"accent 7", "\"accent\":5", "\"accent\":7", "lines[0].items[0].accent: 7 is not a character accent (0, 5 or 6)"},
      {"accent 2", "\"accent\":5", "\"accent\":2", "lines[0].items[0].accent: 2 is not a character accent (0, 5 or 6)"},
      {"parentes 300", "\"parentes\":0", "\"parentes\":300", "lines[0].items[0].parentes: 300 is not a glyph code (0 to 255)"},
      {"char sub-line", "\"parentes\":0}", "\"parentes\":0,\"ptr1\":{\"items\":[],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}}",
       "lines[0].items[0].ptr1: a char has no such line"},
      {"item kind", "{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":120,\"accent\":5,\"parentes\":0}", "7",
       "lines[0].items[0]: not an object"},
      // structures
      {"script lines", "\"ptr1\":{\"items\":[{\"type\":\"char\",\"font\":0,\"size\":2,\"value\":50",
       "\"ptrX\":{\"items\":[{\"type\":\"char\",\"font\":0,\"size\":2,\"value\":50",
       "lines[0].items[1]: a script needs \"ptr1\" or \"ptr2\""},
      {"script ptr3", "\"type\":\"script\",\"font\":0,\"size\":0,\"value\":0,\"accent\":0,\"parentes\":0,",
       "\"type\":\"script\",\"font\":0,\"size\":0,\"value\":0,\"accent\":0,\"parentes\":0,\"ptr3\":{\"items\":[],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}},",
       "lines[0].items[1].ptr3: a script has no such line"},
      {"end type", "\"end\":{\"type\":\"none\"", "\"end\":{\"type\":\"script\"",
       "lines[0].items[1].ptr1.end.type: not an end item type (\"none\" or \"char\")"},
      {"end size", "\"end\":{\"type\":\"none\",\"font\":0,\"size\":2", "\"end\":{\"type\":\"none\",\"font\":0,\"size\":9",
       "lines[0].items[1].ptr1.end.size: 9 is not a size code (0 to 3)"},
      {"no end", ",\"end\":{\"type\":\"none\",\"font\":0,\"size\":2}", "", "lines[0].items[1].ptr1: \"end\" is missing"},
      {"zero height char end", "\"end\":{\"type\":\"char\",\"font\":0,\"size\":0}",
       "\"end\":{\"type\":\"char\",\"font\":0,\"size\":0,\"zeroHeight\":true}",
       "lines[0].items[3].ptr1.end.zeroHeight: only an end item of type \"none\" can have no height"},
      {"fraction bar", "\"type\":\"fraction\",\"font\":0,\"size\":0,\"value\":0,\"accent\":0,\"parentes\":1",
       "\"type\":\"fraction\",\"font\":0,\"size\":0,\"value\":0,\"accent\":0,\"parentes\":2",
       "lines[0].items[3].parentes: 2 is not 0 (no bar) or 1 (bar)"},
      {"fraction accent", "\"type\":\"fraction\",\"font\":0,\"size\":0,\"value\":0,\"accent\":0",
       "\"type\":\"fraction\",\"font\":0,\"size\":0,\"value\":0,\"accent\":1", "lines[0].items[3].accent: a fraction has no accent"},
      {"limits placement", "\"type\":\"integral\",\"font\":4,\"size\":0,\"value\":0,\"accent\":0",
       "\"type\":\"integral\",\"font\":4,\"size\":0,\"value\":0,\"accent\":3",
       "lines[1].items[0].accent: 3 is not a limits placement (0 to 2)"},
      {"no denominator", ",\"ptr2\":{\"items\":[{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":121", ",\"ptrZ\":{\"items\":[{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":121",
       "lines[0].items[3]: \"ptr2\" is missing"},
      {"matrix rows 51", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":51",
       "lines[0].items[4].value: 51 rows (2 to 50)"},
      {"matrix rows 1", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":1",
       "lines[0].items[4].value: 1 rows (2 to 50)"},
      {"matrix columns 51", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":0,\"parentes\":1",
       "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":0,\"parentes\":51", "lines[0].items[4].parentes: 51 columns (1 to 50)"},
      {"matrix cells", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":0,\"parentes\":1",
       "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":0,\"parentes\":2",
       "lines[0].items[4].cells: 2 cells for 2 rows and 2 columns"},
      {"matrix size", "\"type\":\"matrix\",\"font\":0,\"size\":0", "\"type\":\"matrix\",\"font\":0,\"size\":1",
       "lines[0].items[4].size: a matrix has size 0"},
      {"matrix alignment", "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":0",
       "\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":4",
       "lines[0].items[4].accent: 4 is not a matrix's alignment (0 to 3)"},
      {"integral font", "\"type\":\"integral\",\"font\":4", "\"type\":\"integral\",\"font\":0",
       "lines[1].items[0].font: an integral is in the symbol font (4)"},
      {"integral glyph", "\"parentes\":242", "\"parentes\":241", "lines[1].items[0].parentes: an integral's glyph is 242"},
      {"operator glyph", "\"type\":\"operator\",\"font\":4,\"size\":0,\"value\":213", "\"type\":\"operator\",\"font\":4,\"size\":0,\"value\":255",
       "lines[1].items[1].value: 255 is not an operator glyph (0 to 254)"},
      {"line accent", "\"type\":\"lineAccent\",\"font\":0,\"size\":0,\"value\":0,\"accent\":3",
       "\"type\":\"lineAccent\",\"font\":0,\"size\":0,\"value\":0,\"accent\":5", "lines[1].items[4].accent: 5 is not a line accent (1 to 4, 7 to 21)"},
      {"brace without label", "\"type\":\"lineAccent\",\"font\":0,\"size\":0,\"value\":0,\"accent\":3",
       "\"type\":\"lineAccent\",\"font\":0,\"size\":0,\"value\":0,\"accent\":16", "lines[1].items[4]: \"ptr2\" is missing"},
      {"colour range", "\"parentes\":91", "\"parentes\":91,\"color\":16777216",
       "lines[1].items[5].color: 16777216 is not a colour (0xRRGGBB) (0 to 16777215)"},
      {"colour kind", "\"parentes\":91", "\"parentes\":91,\"color\":\"red\"", "lines[1].items[5].color: not a whole number"},
      {"closing bracket", "\"value\":93", "\"value\":94", "lines[1].items[5].value: 94 is not a closing bracket (0, 41, 93, 124 or 125)"},
      {"bracket glyph", "\"parentes\":91", "\"parentes\":255", "lines[1].items[5].parentes: 255 is not a bracket glyph (0 to 254)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Every row starts again from the sound text, so damage does not add up from row to row.
    std::string text = good;
    const size_t at = text.find(row.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(row.from), row.to);
    EXPECT_EQ(Refusal(text), row.message);
  }

  // Whole texts.
  const struct {
    const char* id;
    // A std::string and not a plain pointer, so that a text can hold a zero byte in its middle. In
    // the row with a NUL after the text, the explicit length 10 is what keeps the bytes behind it.
    std::string text;
    // Byte positions count from 1 and name the first byte that cannot be accepted. In the UTF-8
    // row 15 good bytes precede the bad one, so it is byte 16; in the row with " x" appended the
    // space is allowed and the x, two past the end, is reported. The size and nesting limits have
    // messages of their own, which come before any complaint about syntax.
    std::string message;
  } wholes[] = {
      {"empty", "", "not a JSON text (error at byte 1)"},
      {"not JSON", "hello", "not a JSON text (error at byte 1)"},
      {"lines kind", "{\"format\":\"vurk2\",\"version\":1,\"lines\":{}}", "lines: not an array"},
      {"array", "[1,2]", "not a Vurk/2 formula (no \"format\")"},
      {"no lines", "{\"format\":\"vurk2\",\"version\":1}", "\"lines\" is missing"},
      {"no line", "{\"format\":\"vurk2\",\"version\":1,\"lines\":[]}", "lines: a formula has at least one line"},
      {"style name", "{\"format\":\"vurk2\",\"version\":1,\"style\":\"tex\",\"lines\":[{\"items\":[],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}",
       "style: not a typesetting style (\"classic\" or \"math\")"},
      {"style kind", "{\"format\":\"vurk2\",\"version\":1,\"style\":1,\"lines\":[{\"items\":[],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}",
       "style: not a typesetting style (\"classic\" or \"math\")"},
      {"line kind", "{\"format\":\"vurk2\",\"version\":1,\"lines\":[3]}", "lines[0]: not an object"},
      {"items kind", "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":{},\"end\":{}}]}", "lines[0].items: not an array"},
      {"fragment", "{\"format\":\"vurk2-fragment\",\"version\":1,\"items\":[]}", "not a Vurk/2 formula (\"format\" is not \"vurk2\")"},
      {"bad UTF-8", "{\"format\":\"vurk\xff\"}", "not a JSON text (error at byte 16)"},
      {"bracket bomb", std::string(100000, '['), "nesting deeper than 100 levels"},
      {"too large", std::string(MaxFileBytes + 1, ' '), "larger than 256 MB"},
      {"NUL after the text", Compact() + std::string("\0{[garbage", 10), "not a JSON text (error at byte " + std::to_string(Compact().size() + 1) + ")"},
      {"NUL inside", "{\"format\":\"vurk2\"\0}", "not a JSON text (error at byte 18)"},
      {"after the text", Compact() + " x", "not a JSON text (error at byte " + std::to_string(Compact().size() + 2) + ")"},
  };
  for (const auto& w : wholes) {
    SCOPED_TRACE(w.id);
    EXPECT_EQ(Refusal(w.text), w.message);
  }

  // Cut short at every byte.
  for (size_t k = 0; k < good.size(); ++k)
    ASSERT_EQ(Refusal(good.substr(0, k)), "not a JSON text (error at byte " + std::to_string(k + 1) + ")") << k;
}

// Random damage: bytes of a sound text changed at random either load into a
// sound tree (which saves and loads again the same) or are refused with a
// message; nothing in between.
TEST_F(FileTest, RandomlyDamagedTextsLoadSoundlyOrNotAtAll) {
  BuildSample();
  const std::string good = Compact();
  std::mt19937 rng(51);
  const char pool[] = "0123456789{}[]\",:-.aeltnrus \\\x01\xff";
  int loaded = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    // One to three bytes are overwritten and the length stays the same. The - 1 leaves the
    // string's closing zero out of the pool; the control character and the byte 0xFF in it are
    // there to break strings and UTF-8.
    for (int k = 1 + int(rng() % 3); k > 0; --k) text[rng() % text.size()] = pool[rng() % (sizeof pool - 1)];
    FormelStruct out;
    std::string error;
    // No list of warnings is passed. A damaged key may turn into an unknown field, and such a text
    // still counts as loaded.
    if (!FormulaFromJson(text, &out, &error, nullptr, Heights)) {
      ASSERT_FALSE(error.empty());
      ASSERT_EQ(out.FirstLine, nullptr);
      continue;
    }
    ++loaded;
    ReplaceFormula(out);
    ASSERT_TREE_OK() << text;
    // The comparison is with the text written after the first load, not with the damaged one. That
    // one may hold unknown fields or odd spacing which the writer does not reproduce.
    const std::string again = FormulaToJson(Formular);
    FormelStruct second;
    ASSERT_TRUE(FormulaFromJson(again, &second, &error, nullptr, Heights)) << error;
    ReplaceFormula(second);
    ASSERT_EQ(FormulaToJson(Formular), again);
  }
  // Without this floor the test would also pass if the reader refused every text.
  EXPECT_GT(loaded, 30);  // some damage leaves a sound formula (a changed digit)
}

// Nesting: MaxDepth levels of line accents load, one more is refused; a
// matrix cell counts as one level too; too many items are refused.
TEST_F(FileTest, DepthAndSizeLimits) {
  // Builds a text with the given number of structures, each inside the first line of the one
  // before. The opening parts collect in head and the closing parts in tail. A matrix level also
  // closes its first cell and adds an empty second one, because two rows and one column need
  // exactly two cells.
  auto nested = [](unsigned levels, bool matrix) {
    std::string head, tail;
    for (unsigned i = 0; i < levels; ++i) {
      if (matrix) {
        head += "{\"type\":\"matrix\",\"font\":0,\"size\":0,\"value\":2,\"accent\":0,\"parentes\":1,\"cells\":[{\"items\":[";
        tail = "],\"end\":{\"type\":\"char\",\"font\":0,\"size\":0}},{\"items\":[],\"end\":{\"type\":\"char\",\"font\":0,\"size\":0}}]}" + tail;
      } else {
        head += "{\"type\":\"lineAccent\",\"font\":0,\"size\":0,\"value\":0,\"accent\":1,\"parentes\":0,\"ptr1\":{\"items\":[";
        tail = "],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}}" + tail;
      }
    }
    return "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":[" + head + tail +
           "],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}";
  };
  for (bool matrix : {false, true}) {
    SCOPED_TRACE(matrix ? "matrix" : "line accent");
    FormelStruct out;
    std::string error;
    ASSERT_TRUE(FormulaFromJson(nested(MaxDepth, matrix), &out, &error, nullptr, Heights)) << error;
    ReplaceFormula(out);
    ASSERT_TREE_OK();
    // Follows the first item's first line downwards until a line has only its end item. The top
    // line has depth 0, so the line inside the last of 100 structures has depth 100, exactly the
    // limit.
    const LineStruct* deepest = Formular.FirstLine;
    while (deepest->FirstItem->NextItem) deepest = deepest->FirstItem->ItemPtr1;
    EXPECT_EQ(LineDepth(deepest), MaxDepth);
    const std::string message = Refusal(nested(MaxDepth + 1, matrix));
    // The message starts with the path through a hundred levels. Only the part from the first
    // colon on is compared, which also serves both kinds of structure.
    EXPECT_EQ(message.substr(message.find(": ")), ": nesting deeper than 100 levels");
  }

  // The loop writes exactly as many characters as the limit allows. The line's end item counts too
  // and is number 100001, which is why the message names lines[0].end and not an item.
  std::string many = "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":[";
  for (unsigned i = 0; i < MaxFileItems; ++i)
    many += std::string(i ? "," : "") + "{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":97,\"accent\":0,\"parentes\":0}";
  many += "],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}";
  EXPECT_EQ(Refusal(many), "lines[0].end: more than 100000 items");
}

// A newer writer: unknown fields and a higher version load with warnings.
TEST_F(FileTest, UnknownFieldsLoadWithAWarning) {
  Type("ab");
  std::string text = Compact();
  // The lengths 11 and 10 cover the key with its one digit, so the new field is put in right
  // behind it. One unknown field goes into the outer object and one into an item.
  text.replace(text.find("\"version\":1"), 11, "\"version\":3,\"author\":\"x\"");
  text.replace(text.find("\"accent\":0"), 10, "\"accent\":0,\"colour\":\"red\"");
  FormelStruct out;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(FormulaFromJson(text, &out, &error, &warnings, Heights)) << error;
  // The version warning comes first. All unknown fields share one warning, an outer one by its
  // bare name and an inner one with its path.
  EXPECT_EQ(warnings, (std::vector<std::string>{"written in a newer version of the format (3); read as version 2",
                                                "unknown fields skipped: author, lines[0].items[0].colour"}));
  ReplaceFormula(out);
  EXPECT_EQ(Dump(), "ab^.");
}

// A failed load changes nothing: not the formula, its file name, or the
// modified mark. Each refusal names the file.
TEST_F(FileTest, RefusedFilesLeaveTheFormulaAlone) {
  const std::string dir = testenv::ScratchDir("file_refuse");
  std::string error;
  Type("keep");
  // The save gives the formula a file name and clears the mark, and the s typed next sets the mark
  // again. Both values now differ from those of a fresh editor, so a refused load that reset
  // either would be noticed.
  ASSERT_TRUE(SaveFormulaFile(dir + "/keep.vurk", &error)) << error;
  Type("s");
  ASSERT_TRUE(FormulaModified);
  const std::string before = Dump();
  { std::ofstream(dir + "/bad.vurk") << "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":[7]}]}"; }
  {  // sparse: refused by its size, unread
    std::ofstream(dir + "/big.vurk") << ' ';
    ASSERT_EQ(truncate((dir + "/big.vurk").c_str(), MaxFileBytes + 1), 0);
  }
  { std::ofstream(dir + "/plain.txt") << "just text\n"; }
  // Opening a pipe for reading waits until someone writes to it, and nobody does here. The loader
  // must see that it is no regular file before such an open, or the test would hang.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // The answer stands in for the file dialog, so that the export writes a real bitmap for the
  // table below.
  headless::FileAnswers = {dir + "/f.bmp"};
  SaveAsBitmap();
  // A written export clears the mark, so it is set again for the checks in the loop.
  FormulaModified = true;
  // The first file is wrong twice, with a 7 for an item and no "end"; the message shows that the
  // missing end is noticed before the items are read. The dot is the scratch directory itself.
  const struct {
    const char* file;
    const char* what;
  } rows[] = {
      {"bad.vurk", "lines[0]: \"end\" is missing"},
      {"big.vurk", "larger than 256 MB"},
      {"plain.txt", "no formula in this file (neither a .vurk file nor an export carrying one)"},
      {"f.bmp", "a BMP file cannot hold a formula (load its .vurk file, or an EPS, LaTeX, PNG, SVG or PDF export)"},
      {"fifo", "not a regular file"},
      {".", "not a regular file"},
      {"missing.vurk", "No such file or directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = dir + "/" + row.file;
    std::vector<std::string> warnings;
    EXPECT_FALSE(LoadFormulaFile(path, &error, &warnings));
    EXPECT_EQ(error, "Cannot load " + path + ": " + row.what);
    EXPECT_EQ(Dump(), before);
    EXPECT_TRUE(FormulaModified);
    EXPECT_EQ(FormulaFileName, dir + "/keep.vurk");
    EXPECT_TREE_OK();
  }
}

// Out of memory at every allocation of a load: refused, nothing leaked (the
// sanitizer build), the formula unchanged; enough memory: loaded.
TEST_F(FileTest, LoadRunningOutOfMemory) {
  BuildSample();
  const std::string text = FormulaToJson(Formular);
  const std::string before = Dump();
  // Round n lets n - 1 allocations succeed and fails the next. The loop has no upper bound and
  // ends when n passes the number of allocations that a load needs, so every one of them has
  // failed once.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    fault::FailAllocationAt(n);
    FormelStruct out;
    std::string error;
    const bool ok = FormulaFromJson(text, &out, &error, nullptr, Heights);
    // Failing is switched off before anything is checked, because the checks and their messages
    // may allocate memory too.
    fault::FailAllocationAt(0);
    if (ok) {
      ReleaseFormel(&out);
      // Success at n means n - 1 refusals came before it. The bound makes sure that at least 40
      // places were really tried.
      EXPECT_GT(n, 40);
      break;
    }
    ASSERT_EQ(error, "not enough memory");
    ASSERT_EQ(out.FirstLine, nullptr);
  }
  EXPECT_EQ(Dump(), before);
  EXPECT_TRUE(headless::Boxes.empty());  // the reader shows no memory box of its own
}

// The modified mark: set by an edit (not by cursor moves), cleared by save,
// load, New and a written export; the hook hears each change.
TEST_F(FileTest, ModifiedMark) {
  const std::string dir = testenv::ScratchDir("file_mark");
  // Static, so that the lambda can count without capturing anything. It is set to 0 separately
  // because a static keeps its value when the test is run again in the same process.
  static int calls;
  calls = 0;
  FileStateHook = [] { ++calls; };
  Grey(keys::Left);
  EXPECT_FALSE(FormulaModified);
  Type("a");
  EXPECT_TRUE(FormulaModified);
  std::string error;
  ASSERT_TRUE(SaveFormulaFile(dir + "/m.vurk", &error)) << error;
  EXPECT_FALSE(FormulaModified);
  EXPECT_EQ(FormulaFileName, dir + "/m.vurk");
  F(5);
  EXPECT_TRUE(FormulaModified);
  // The export is made while the formula is a with an empty fraction, and the .vurk file was saved
  // with the a alone. The two loads further down are told apart by this.
  headless::FileAnswers = {dir + "/m.eps"};
  SaveAsEPS();
  EXPECT_FALSE(FormulaModified);
  // An export clears the mark but leaves the formula's own file as it was, so a later Save does
  // not go to the EPS file.
  EXPECT_EQ(FormulaFileName, dir + "/m.vurk");
  Type("c");
  EXPECT_TRUE(FormulaModified);
  ASSERT_TRUE(LoadFormulaFile(dir + "/m.vurk", &error, nullptr)) << error;
  EXPECT_FALSE(FormulaModified);
  Type("b");
  ASSERT_EQ(NewFormula(), 1);
  EXPECT_FALSE(FormulaModified);
  EXPECT_EQ(FormulaFileName, "");
  EXPECT_EQ(Dump(), "^.");
  EXPECT_TREE_OK();
  // An export read back does not become the formula's file: Save asks for a name.
  ASSERT_TRUE(LoadFormulaFile(dir + "/m.eps", &error, nullptr)) << error;
  EXPECT_EQ(FormulaFileName, "");
  EXPECT_EQ(Dump(), "aFrac{,|,}^.");
  // From the first letter to New the mark changes eight times, so six is a lower bound and not an
  // exact count.
  EXPECT_GE(calls, 6);
  // The hook is a global and would go on being called in later tests.
  FileStateHook = nullptr;
}

// Saving replaces a file atomically and keeps its mode; a failed write
// leaves the old file and the mark as they were.
TEST_F(FileTest, SaveReplacesTheFileWhole) {
  const std::string dir = testenv::ScratchDir("file_save");
  const std::string path = dir + "/s.vurk";
  { std::ofstream(path) << "old\n"; }
  // The mode is set explicitly so that the last check can tell a kept mode from whatever a newly
  // created file would get.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  Type("n");
  std::string error;
  // The first write fails. The old contents and the mark must both survive, so the new text cannot
  // go straight into the existing file.
  fault::FailWriteAt(1);
  EXPECT_FALSE(SaveFormulaFile(path, &error));
  // The fixture's set-up and tear-down reset failing allocations but not failing writes, so this
  // has to be switched off here.
  fault::FailWriteAt(0);
  EXPECT_EQ(error, "Cannot save " + path + ": Unable to write file !! The file was not saved.");
  EXPECT_EQ(testenv::ReadFile(path), "old\n");
  EXPECT_TRUE(FormulaModified);
  ASSERT_TRUE(SaveFormulaFile(path, &error)) << error;
  EXPECT_EQ(testenv::ReadFile(path), FormulaToJson(Formular));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Counts all entries, hidden ones included, after one failed and one good save. A single entry
  // means that only s.vurk is there.
  EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0) << "temporary file left";
  EXPECT_FALSE(SaveFormulaFile(dir + "/no/such/dir.vurk", &error));
  EXPECT_EQ(error, "Cannot save " + dir + "/no/such/dir.vurk: No such file or directory");
}

}  // namespace
