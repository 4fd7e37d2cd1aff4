// The keyboard interpreter: classification of key events, insertion,
// Backspace, forward Delete, Enter, the function and grey keys.
#include <vector>

#include "tests/editor/editor_fixture.h"

using InterpreterTest = EditorTest;

// x, F3, 2, Right, +, F5, 1, Right, 2 builds the worked example exactly.
TEST_F(InterpreterTest, WorkedExample) {
  Type("x");
  F(3);
  Type("2");
  Grey(keys::Right);
  Type("+");
  F(5);
  Type("1");
  Grey(keys::Right);
  Type("2");
  EXPECT_EQ(Dump(), "xScr{2.|-}+Frac{1,|2^,}.");
  ASSERT_TREE_OK();
  LineStruct* top = Formel->FirstLine;
  ItemStruct* x = top->FirstItem;
  ItemStruct* script = x->NextItem;
  ItemStruct* plus = script->NextItem;
  ItemStruct* frac = plus->NextItem;
  EXPECT_EQ(top->NrOfItems, 5u);
  EXPECT_EQ(script->Type, TypeScript);
  EXPECT_EQ(script->ItemPtr2, nullptr);
  EXPECT_EQ(script->ItemPtr1->FirstItem->Size, SizeSmall);
  EXPECT_EQ(script->ItemPtr1->FirstItem->NextItem->Type, TypeNone);
  EXPECT_EQ(frac->Type, TypeFraction);
  EXPECT_EQ(frac->Parentes, 1u);
  for (LineStruct* sub : {frac->ItemPtr1, frac->ItemPtr2}) {
    EXPECT_EQ(sub->FirstItem->Size, 0);
    EXPECT_EQ(sub->FirstItem->NextItem->Type, TypeChar);
    EXPECT_EQ(sub->PrevLine, top);
    EXPECT_EQ(sub->ParentItem, frac);
  }
  EXPECT_EQ(script->ItemPtr1->PrevLine, top);
  EXPECT_EQ(script->ItemPtr1->ParentItem, script);
  EXPECT_EQ(CurrentLine, frac->ItemPtr2);
  EXPECT_EQ(CurrentItem, frac->ItemPtr2->FirstItem->NextItem);
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(InterpreterTest, TypingCharacters) {
  Type("abc");
  EXPECT_EQ(Dump(), "abc^.");
  ItemStruct* a = Formel->FirstLine->FirstItem;
  EXPECT_EQ(a->Type, TypeChar);
  EXPECT_EQ(a->Value, 'a');
  EXPECT_EQ(a->Width, FontWidth[0][0]['a']);
  EXPECT_EQ(a->Height, 24);
  // Control characters and any byte not caught before are inserted too.
  Type("\t\x1b");
  ProcessKeyboard(0xE0, 0, 0);
  EXPECT_EQ(Dump(), "abc\\x09\\x1B\\xE0^.");
  EXPECT_TREE_OK();
}

// Code 255 has no width-table entry: its width comes from the separate entry.
TEST_F(InterpreterTest, Code255HasItsOwnWidth) {
  ProcessKeyboard(0xFF, 0, 0);
  ItemStruct* item = Formel->FirstLine->FirstItem;
  EXPECT_EQ(item->Value, 0xFFu);
  EXPECT_EQ(item->Width, FontWidth255[0][0]);
  EXPECT_TREE_OK();
}

// Keys that are no edit: the tree stays, at most the caret is placed again.
TEST_F(InterpreterTest, KeysWithoutMeaning) {
  Type("ab");
  Grey(keys::Left);
  const std::string before = Dump();
  struct Case {
    uint8_t key1, key2;
    unsigned type;
    int caretPlaced;  // these only place the caret again; the others do nothing
  } cases[] = {
      {0, 0x47, 0, 1}, {0, 0x4B, 0, 1}, {0, 0x4D, 0, 1}, {0, 0x53, 0, 1}, {0, 0x48, 0, 1},  // keypad codes with key1 0
      {0, 0x44, 0, 1},                                                                     // F10
      {0xE0, 0x49, 0, 1}, {0xE0, 0x52, 0, 1}, {0xE0, 0x77, 0, 1},                          // other grey codes
      {0x41, 0x1E, 0, 0},                                                                  // character with a scan code
      {0, 0, 0, 0},                                                                        // nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << unsigned(c.key1) << " " << unsigned(c.key2));
    headless::CaretShown = 0;
    ProcessKeyboard(c.key1, c.key2, c.type);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(headless::CaretShown, c.caretPlaced);
  }
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_TRUE(headless::Boxes.empty());
}

// Palette calls map the index through their table into the symbol font;
// indices 8 and 13 are symbols, not Backspace or Enter.
TEST_F(InterpreterTest, PaletteSymbols) {
  struct Case {
    unsigned type;
    uint8_t index, value;
  } cases[] = {{1, 8, 0x69}, {1, 13, 0x78}, {2, 8, 0x49}, {2, 13, 0x58}, {3, 8, 0xA3},
               {3, 13, 0xCC}, {4, 8, 0xDD}, {4, 13, 0xE0}, {1, 0, 0x61}, {2, 23, 0x57},
               {3, 26, 0x5C}, {4, 20, 0xB6}, {1, 20, 0x6A}, {3, 0, 0x3C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << unsigned(c.index));
    ProcessKeyboard(c.index, 0, c.type);
    ItemStruct* item = CurrentItem->PrevItem;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Value, c.value);
    EXPECT_EQ(item->Font, FontGreek);
    EXPECT_EQ(item->Width, FontWidth[4][0][c.value]);
    EXPECT_EQ(CurrentFont, FontNormal);  // typing goes on in the text font
  }
  EXPECT_EQ(Formel->NrOfLines, 1u);
  EXPECT_EQ(CurrentLine->NrOfItems, 15u);
  // A type above 4 inserts key1 as the keyboard does.
  ProcessKeyboard('q', 0, 7);
  EXPECT_EQ(CurrentItem->PrevItem->Value, 'q');
  EXPECT_EQ(CurrentItem->PrevItem->Font, FontNormal);
  EXPECT_TREE_OK();
}

// An index beyond a palette's table inserts nothing and beeps.
TEST_F(InterpreterTest, PaletteIndexOutsideTableIsRefused) {
  for (auto [type, index] : std::vector<std::pair<unsigned, uint8_t>>{{1, 24}, {2, 200}, {3, 27}, {4, 21}}) {
    ProcessKeyboard(index, 0, type);
  }
  EXPECT_EQ(Dump(), "^.");
  EXPECT_EQ(Beeps(), 4u);
}

TEST_F(InterpreterTest, PendingAccentGoesOntoNextCharacterOnly) {
  CreateItemAccent(AccentDot);
  EXPECT_EQ(Accent, unsigned(AccentDot));
  EXPECT_EQ(Dump(), "^.");
  ProcessKeyboard(0, 0, 1);  // alpha from the palette
  Type("b");
  ItemStruct* alpha = Formel->FirstLine->FirstItem;
  EXPECT_EQ(alpha->Accent, unsigned(AccentDot));
  EXPECT_EQ(alpha->NextItem->Accent, 0u);
  EXPECT_EQ(Accent, 0u);
}

TEST_F(InterpreterTest, BracketsDependOnParenPreference) {
  Type("([{");
  EXPECT_EQ(Dump(), "([\\x7B^.");  // the picture escapes braces
  Paren = 1;
  Type("(");
  EXPECT_EQ(Dump(), "([\\x7BPar{^.}.");
  EXPECT_EQ(CurrentLine->ParentItem->Value, 0x29u);
  Type("[");
  EXPECT_EQ(CurrentLine->ParentItem->Value, 0x5Du);
  Type("{");
  EXPECT_EQ(CurrentLine->ParentItem->Value, 0x7Du);
  EXPECT_EQ(Dump(), "([\\x7BPar{Par{Par{^.}.}.}.");
  EXPECT_TREE_OK();
}

TEST_F(InterpreterTest, UnderscoreStartsSubscript) {
  Type("a_1");
  EXPECT_EQ(Dump(), "aScr{-|1^.}.");
  EXPECT_EQ(CurrentSize, unsigned(SizeSmall));
}

// Enter adds an empty line below the current top-level line and never
// splits it; inside a sub-line or cell it does nothing.
TEST_F(InterpreterTest, Enter) {
  Type("abc");
  Grey(keys::Left, 2);
  Type("\n");
  EXPECT_EQ(Dump(), "abc./^.");
  EXPECT_EQ(Formel->NrOfLines, 2u);
  EXPECT_EQ(CurrentItem->Height, 0);
  Type("x");
  Grey(keys::Up);
  Type("\n");
  EXPECT_EQ(Dump(), "abc./^./x.");
  EXPECT_TREE_OK();

  F(5);
  Type("\n");
  CreateRowsColumn(2, 2);
  Type("\n");
  EXPECT_EQ(Dump(), "abc./Frac{Mat{^,|,|,|,},|,}./x.");
  EXPECT_EQ(Formel->NrOfLines, 3u);
  EXPECT_TREE_OK();
}

TEST_F(InterpreterTest, BackspaceRemovesWholeStructure) {
  Type("a");
  F(5);
  Type("1");
  Grey(keys::Right);
  Type("2");
  Grey(keys::Right);
  EXPECT_EQ(Dump(), "aFrac{1,|2,}^.");
  Type("\b");
  EXPECT_EQ(Dump(), "a^.");
  EXPECT_EQ(CurrentLine->NrOfItems, 2u);
  Type("\b\b");
  EXPECT_EQ(Dump(), "^.");
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_TREE_OK();
}

// Backspace at the start of a line: the cases of leaving a sub-line and of
// removing or stepping over lines. Lines are never joined.
TEST_F(InterpreterTest, BackspaceAtLineStart) {
  struct Case {
    const char* name;
    void (*build)();
    const char* after;
    unsigned lines;
  } cases[] = {
      {"first line", [] { Type("ab"); Grey(keys::Home); }, "^ab.", 1},
      {"sub-line", [] { Type("a"); F(5); Type("1"); Grey(keys::Left); }, "a^Frac{1,|,}.", 1},
      {"empty previous line", [] { Type("a\n\nb"); Grey(keys::Home); }, "a./^b.", 2},
      {"empty first line", [] { Type("\nb"); Grey(keys::Up); Grey(keys::Up); Grey(keys::Down); }, "^b.", 1},
      {"non-empty current line", [] { Type("a\nb"); Grey(keys::Home); }, "a^./b.", 2},
      {"empty current line", [] { Type("a\nb"); Grey(keys::Up); Type("\n"); }, "a^./b.", 2},
      {"cell", [] { CreateRowsColumn(2, 1); Grey(keys::Right); }, "Mat{^,|,}.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    c.build();
    Type("\b");
    EXPECT_EQ(Dump(), c.after);
    EXPECT_EQ(Formel->NrOfLines, c.lines);
    EXPECT_TREE_OK();
  }
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(InterpreterTest, ForwardDelete) {
  Type("abc");
  Grey(keys::Home);
  Grey(keys::Right);
  Grey(keys::Del);
  EXPECT_EQ(Dump(), "a^c.");
  EXPECT_EQ(CurrentLine->NrOfItems, 3u);

  // The first item of a sub-line in script size: font and size back to 0.
  Grey(keys::End);
  F(3);
  CurrentFont = FontItalic;
  Type("xy");
  Grey(keys::Left, 2);  // start of the superscript
  EXPECT_EQ(CurrentFont, FontItalic);
  EXPECT_EQ(CurrentSize, unsigned(SizeSmall));
  Grey(keys::Del);
  EXPECT_EQ(Dump(), "acScr{^y.|-}.");
  EXPECT_EQ(CurrentFont, 0u);
  EXPECT_EQ(CurrentSize, 0u);
  Type("z");
  EXPECT_EQ(CurrentItem->PrevItem->Size, 0);
  EXPECT_EQ(CurrentItem->PrevItem->Font, FontNormal);

  // With a predecessor: the style of the new item right of the caret.
  Grey(keys::Del);
  EXPECT_EQ(Dump(), "acScr{z^.|-}.");
  EXPECT_EQ(CurrentSize, unsigned(SizeSmall));
  EXPECT_EQ(CurrentFont, FontNormal);  // the end item's, made in the normal font
  // At the end of a sub-line it leaves it.
  Grey(keys::Del);
  EXPECT_EQ(Dump(), "acScr{z.|-}^.");
  EXPECT_TREE_OK();
  EXPECT_EQ(Beeps(), 0u);
}

TEST_F(InterpreterTest, ForwardDeleteAtLineEnd) {
  Type("a\n\nb\nc");
  EXPECT_EQ(Dump(), "a././b./c^.");
  ASSERT_EQ(Formel->NrOfLines, 4u);
  Grey(keys::Del);  // the very end: beep
  EXPECT_EQ(Beeps(), 1u);
  CTRLCursorHome();
  Grey(keys::Up);
  Grey(keys::Up);
  Grey(keys::Up);
  Grey(keys::End);
  EXPECT_EQ(Dump(), "a^././b./c.");
  Grey(keys::Del);  // the empty line below goes
  EXPECT_EQ(Dump(), "a^./b./c.");
  EXPECT_EQ(Formel->NrOfLines, 3u);
  EXPECT_EQ(Formel->FirstLine->NextLine->PrevLine, Formel->FirstLine);
  Grey(keys::Del);  // a non-empty line below stays
  EXPECT_EQ(Dump(), "a^./b./c.");
  EXPECT_EQ(Beeps(), 1u);
  EXPECT_TREE_OK();
}

// F1 toggles the online-keys window through the window layer; F9 reports a
// popup menu that could not be opened.
namespace {
std::vector<std::string> windowCalls;
HWND TestLoadDlg(HWND, HWND owner, PFNWP, HMODULE, ULONG id, void*) {
  windowCalls.push_back("load " + std::to_string(id) + " owner " + std::to_string(owner));
  return 77;
}
BOOL TestDismissDlg(HWND hwnd, ULONG result) {
  windowCalls.push_back("dismiss " + std::to_string(hwnd) + " " + std::to_string(result));
  return TRUE;
}
BOOL TestPopupMenu(HWND, HWND, HWND menu, LONG x, LONG y, LONG, ULONG fs) {
  windowCalls.push_back("popup " + std::to_string(menu) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                        std::to_string(fs));
  return TRUE;
}
}  // namespace

TEST_F(InterpreterTest, F1AndF9ReachTheWindowLayer) {
  WinBackend backend{};
  backend.LoadDlg = TestLoadDlg;
  backend.DismissDlg = TestDismissDlg;
  backend.PopupMenu = TestPopupMenu;
  WinSetBackend(&backend);
  windowCalls.clear();
  MainDlgHD = 5;
  MenuHD = 9;
  PopUpPosition = {30, 40};
  F(1);
  EXPECT_EQ(OnLine, 0xFF);
  EXPECT_EQ(OnLineHD, 77u);
  F(1);
  EXPECT_EQ(OnLine, 0);
  F(9);
  EXPECT_EQ(windowCalls, (std::vector<std::string>{"load 9 owner 5", "dismiss 77 1", "popup 9 30,40 582"}));
  EXPECT_TRUE(headless::Boxes.empty());

  WinSetBackend(nullptr);  // headless: the menu cannot open
  F(9);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Error...");
  EXPECT_EQ(headless::Boxes[0].text, "Could not open PopUpMenu !!");
  EXPECT_EQ(Dump(), "^.");
  MainDlgHD = 0;
  MenuHD = 0;
}

// Inserting without memory: the box, and the formula as it was.
TEST_F(InterpreterTest, OutOfMemory) {
  Type("a");
  fault::FailAllocationAt(1);
  Type("b");
  EXPECT_EQ(Dump(), "a^.");
  EXPECT_EQ(LastBoxTitle(), "System Error, Cannot allocate Item");
  for (long k : {1, 2}) {
    headless::Boxes.clear();
    fault::FailAllocationAt(k);
    Type("\n");
    EXPECT_EQ(Dump(), "a^.");
    EXPECT_EQ(LastBoxTitle(), k == 1 ? "System Error, Cannot allocate Line" : "System Error, Cannot allocate Item");
  }
  EXPECT_TREE_OK();
}
