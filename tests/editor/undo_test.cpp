// Undo and redo, the selection and the clipboard operations: seeded random
// edit sequences undone step by step give back every earlier tree and caret,
// redone give every later one; with allocations failing, a failed edit leaves
// no step and every undo leaves a sound tree; cut and paste at the same place
// is the identity; copy and paste of every structure (and of plain text),
// into a sub-line and a matrix cell; the selection's limits; New and Load clear the history.
#include <random>

#include "editor/FileOps.h"
#include "editor/Select.h"
#include "editor/Undo.h"
#include "editor/Commands.h"
#include "formula/File.h"
#include "macros/LaTeXIn.h"
#include "support/randomedit.h"
#include "tests/editor/editor_fixture.h"

namespace {

class UndoTest : public EditorTest {
 protected:
  // The tree with its layout and the caret.
  static std::string State() {
    CalcFormular();
    return treecheck::Dump() + "\n" + treecheck::Fields();
  }
  // One user action, as the batch converter runs it.
  template <typename F>
  static void Act(F f) {
    EditStep step;
    f();
  }
  static void CopyPaste() { LocalClipboard = CopySelection(); }
  // A random key event, or now and then a selection or clipboard action.
  static void Event(std::mt19937& rng) {
    switch (rng() % 16) {
      case 0: SelectLeft(); break;
      case 1: SelectRight(); break;
      case 2: if (rng() % 2) SelectHome(); else SelectEnd(); break;
      case 3:
        if (HasSelection()) {
          LocalClipboard = CopySelection();
          if (rng() % 2) DeleteSelection();
        }
        break;
      case 4: if (!LocalClipboard.empty() && treecheck::Records() < 200) PasteText(LocalClipboard); break;
      case 5: {  // plain text of any bytes, typed in by the paste: one step of many items
        std::string text(1 + rng() % 24, ' ');
        for (char& c : text) c = static_cast<char>(rng());
        if (treecheck::Records() < 200) PasteText(text);
        break;
      }
      default: randomedit::Event(rng); break;
    }
  }
};

// Undo all, redo all: each earlier and later state in turn, caret included;
// the actions are the random driver's and the selection and clipboard ones.
TEST_F(UndoTest, RandomEditsUndoneAndRedone) {
  for (unsigned seed : {31u, 32u, 33u, 34u, 35u}) {
    SCOPED_TRACE(seed);
    ASSERT_EQ(NewFormula(), 1);
    LocalClipboard.clear();
    std::mt19937 rng(seed);
    std::vector<std::string> before, after;
    for (int step = 0; step < 500; ++step) {
      const std::string pre = State();
      const size_t depth = UndoDepth();
      Act([&] { Event(rng); });
      ASSERT_TREE_OK();
      if (UndoDepth() > depth) {
        before.push_back(pre);
        after.push_back(State());
      }
      ASSERT_EQ(UndoDepth(), before.size());
    }
    ASSERT_GT(before.size(), 150u);
    for (size_t k = before.size(); k-- > 0;) {
      ASSERT_TRUE(Undo());
      ASSERT_TREE_OK();
      ASSERT_EQ(State(), before[k]) << "undo of step " << k;
    }
    EXPECT_FALSE(Undo());
    for (size_t k = 0; k < after.size(); ++k) {
      ASSERT_TRUE(Redo());
      ASSERT_TREE_OK();
      ASSERT_EQ(State(), after[k]) << "redo of step " << k;
    }
    EXPECT_FALSE(Redo());
  }
}

// Allocations failing at random: an action that changed nothing leaves no
// step, and undoing and redoing everything keeps the tree sound.
TEST_F(UndoTest, FailingAllocationsLeaveNoStepForFailedEdits) {
  ASSERT_EQ(NewFormula(), 1);
  std::mt19937 rng(41);
  fault::FailAllocationsRandomly(0.05, 41);
  for (int step = 0; step < 1500; ++step) {
    const unsigned long edits = FormulaEdits;
    const size_t depth = UndoDepth();
    Act([&] { Event(rng); });
    ASSERT_TREE_OK() << step;
    if (FormulaEdits == edits) {
      ASSERT_EQ(UndoDepth(), depth) << step;
    }
    if (treecheck::Records() > 300) {
      fault::FailAllocationsRandomly(0, 0);
      ASSERT_EQ(NewFormula(), 1);
      fault::FailAllocationsRandomly(0.05, 41 + step);
    }
  }
  fault::FailAllocationsRandomly(0, 0);
  while (Undo()) ASSERT_TREE_OK();
  while (Redo()) ASSERT_TREE_OK();
  headless::Boxes.clear();
}

// The selection: Shift moves along the caret's line only, a structure as a
// whole; at the ends they beep; a plain move ends the selection; Backspace
// and Delete remove it as one step.
TEST_F(UndoTest, SelectionLimits) {
  Type("ab");
  F(3);
  Type("2");
  SelectHome();  // inside the superscript: its own line only
  EXPECT_EQ(Dump(), "abScr{^2.|-}.");
  SelectLeft();
  EXPECT_EQ(Beeps(), 1u);
  Grey(keys::Right);
  Grey(keys::Right);  // out of the superscript, at the end of the line
  EXPECT_FALSE(HasSelection());
  SelectLeft();
  SelectLeft();
  EXPECT_EQ(Dump(), "a^bScr{2.|-}.");
  ItemStruct *first, *stop;
  SelectionRange(&first, &stop);
  EXPECT_EQ(first->Value, unsigned('b'));
  EXPECT_EQ(stop->NextItem, nullptr);
  SelectRight();
  SelectRight();
  SelectRight();
  EXPECT_EQ(Beeps(), 2u);
  EXPECT_FALSE(HasSelection()) << "back at the anchor: nothing selected";
  SelectHome();
  Grey(keys::Left);  // a plain move ends it
  EXPECT_FALSE(HasSelection());
  SelectEnd();
  Act([] { ProcessKeyboard(8, 0, 0); });
  EXPECT_EQ(Dump(), "^.");
  Act([] { Undo(); });
  EXPECT_EQ(Dump(), "abScr{2.|-}^.") << "the caret back where it was before the edit";
  Grey(keys::Home);
  SelectRight();
  Act([] { ProcessKeyboard(0xE0, keys::Del, 0); });
  EXPECT_EQ(Dump(), "^bScr{2.|-}.");
  EXPECT_TREE_OK();
}

// A long paste of plain text is one step wherever it goes: arbitrary bytes
// (which build structures and move the caret into their lines as they are
// typed) pasted into a subscript, undone, give back the formula and caret
// before; redone, the formula after. The step's places are counted along
// the line as the paste goes, so a wrong count shows here.
TEST_F(UndoTest, LongPlainPasteIsOneStep) {
  for (unsigned seed : {7u, 8u, 9u}) {
    SCOPED_TRACE(seed);
    ASSERT_EQ(NewFormula(), 1);
    Type("ab");
    F(2);
    Type("cd");
    Grey(keys::Left);
    std::mt19937 rng(seed);
    std::string text(3000, ' ');
    for (char& c : text) c = static_cast<char>(rng());
    const std::string before = State();
    const size_t depth = UndoDepth();
    Act([&] { PasteText(text); });
    ASSERT_TREE_OK();
    const std::string after = State();
    ASSERT_EQ(UndoDepth(), depth + 1);
    ASSERT_TRUE(Undo());
    ASSERT_TREE_OK();
    EXPECT_EQ(State(), before);
    ASSERT_TRUE(Redo());
    ASSERT_TREE_OK();
    EXPECT_EQ(State(), after);
  }
}

// Cut then Paste at the same place is the same tree; Copy and Paste of every
// kind of structure doubles the line; pasted into a sub-line and a matrix
// cell the structures hang under the right line.
TEST_F(UndoTest, CutCopyAndPaste) {
  Type("x");
  F(3);
  Type("2");
  Grey(keys::Right);
  F(5);
  Type("1");
  Grey(keys::Right);
  Type("y");
  Grey(keys::Right);
  CreateRowsColumn(2, 1);
  Type("a");
  Grey(keys::Right);
  Grey(keys::Right);
  CreateIntegral();
  Grey(keys::Right, 3);
  CreateSumma(GlyphSumma);
  Grey(keys::Right, 3);
  CreateLim();
  Grey(keys::Right, 2);
  SetRoot();
  Grey(keys::Right, 2);
  CreateLineAccent(AccentBar);
  Grey(keys::Right);
  CreateParentes('(');
  Grey(keys::Right);
  ASSERT_TREE_OK();
  const std::string whole = Dump();
  ASSERT_EQ(whole.substr(whole.size() - 2), "^.");
  const std::string body = whole.substr(0, whole.size() - 2);

  SelectHome();
  Act([] {
    LocalClipboard = CopySelection();
    DeleteSelection();
  });
  EXPECT_EQ(Dump(), "^.");
  Act([] { PasteText(LocalClipboard); });
  EXPECT_EQ(Dump(), whole);
  EXPECT_TREE_OK();
  Act([] { PasteText(LocalClipboard); });
  EXPECT_EQ(Dump(), body + body + "^.");
  EXPECT_TREE_OK();
  Act([] { Undo(); });
  EXPECT_EQ(Dump(), whole) << "a paste is one step";

  // Into the numerator of a new fraction, then into a matrix cell.
  Act([] { SetFraction(1); });
  Act([] { PasteText(LocalClipboard); });
  EXPECT_TREE_OK();
  Grey(keys::Right);
  Act([] { CreateRowsColumn(2, 2); });
  Act([] { PasteText(LocalClipboard); });
  EXPECT_TREE_OK();
  EXPECT_EQ(LineDepth(CurrentLine), 2u);
  const LineStruct* cell = CurrentLine;
  for (const ItemStruct* it = cell->FirstItem; it->NextItem; it = it->NextItem)
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr3})
      if (sub && it->Type != TypeMatrix) {
        EXPECT_EQ(sub->PrevLine, cell);
      }

  // Nothing selected: Copy takes the whole formula; pasted, its lines' items.
  Act([] { NewFormula(); });
  Type("p\nq");
  CopyPaste();
  EXPECT_EQ(LocalClipboard.rfind("{\"format\":\"vurk2\",", 0), 0u);
  Act([] { PasteText(LocalClipboard); });
  EXPECT_EQ(Dump(), "p./qpq^.");
  // Plain text is typed in.
  Act([] { PasteText("ab"); });
  EXPECT_EQ(Dump(), "p./qpqab^.");
  EXPECT_TREE_OK();
}

// A fragment that would nest deeper than the limit beeps and changes nothing.
TEST_F(UndoTest, PasteRefusesTooDeep) {
  CreateLineAccent(AccentBar);
  SelectLeft();  // nothing on the sub-line: select the accent from outside
  Grey(keys::Right);
  SelectLeft();
  LocalClipboard = CopySelection();
  ASSERT_NE(LocalClipboard.find("lineAccent"), std::string::npos);
  Grey(keys::Right);
  for (unsigned k = 1; k < MaxDepth; ++k) CreateLineAccent(AccentBar);
  ASSERT_EQ(LineDepth(CurrentLine), MaxDepth);
  const std::string before = Dump();
  const unsigned long beeps = Beeps();
  EXPECT_FALSE(PasteText(LocalClipboard));
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_EQ(Dump(), before);
  EXPECT_TREE_OK();
}

// An action that edits away from the caret's place (moving there first) is
// one step too; one that edits two places (here two lines) is undone whole.
TEST_F(UndoTest, ActionsAwayFromTheCaret) {
  Act([] { Type("a\nb\nc\nd"); });
  Act([] { Type("e"); });
  ASSERT_EQ(UndoDepth(), 2u);
  Act([] {
    CTRLCursorHome();
    for (int k = 0; k < 3; ++k) Grey(keys::Up);
    ProcessKeyboard(0xE0, 0x4F, 0);
    Type("z");
  });
  EXPECT_EQ(Dump(), "az^./b./c./de.");
  Act([] {
    Type("y");
    CTRLCursorHome();
    for (int k = 0; k < 3; ++k) Grey(keys::Down);
    Type("x");
  });
  EXPECT_EQ(Dump(), "azy./b./c./x^de.");
  EXPECT_TREE_OK();
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Dump(), "az^./b./c./de.");
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Dump(), "a./b./c./de^.");
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Dump(), "a./b./c./d^.");
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Dump(), "^.");
  EXPECT_TREE_OK();
  while (Redo()) ASSERT_TREE_OK();
  EXPECT_EQ(Dump(), "azy./b./c./x^de.");
}

// LaTeX read in (into a scratch tree, then moved in, lines added) is one
// step: undone and redone whole.
TEST_F(UndoTest, LaTeXInsertionIsOneStep) {
  Act([] { Type("ab"); });
  Grey(keys::Left);
  const std::string before = State();
  for (const char* text : {"x^2+\\frac{1}{y}", "p\\\\q\\\\r"}) {
    SCOPED_TRACE(text);
    Act([&] { ASSERT_TRUE(InsertLaTeX(text, false, nullptr)); });
    ASSERT_TREE_OK();
    const std::string after = State();
    ASSERT_NE(after, before);
    ASSERT_TRUE(Undo());
    ASSERT_TREE_OK();
    EXPECT_EQ(State(), before);
    ASSERT_TRUE(Redo());
    EXPECT_EQ(State(), after);
    ASSERT_TRUE(Undo());
  }
  EXPECT_EQ(Formular.NrOfLines, 1u);
}

// New and Load clear the history; a step's memory counts against the bound.
TEST_F(UndoTest, HistoryClearedAndBounded) {
  Act([] { Type("a"); });
  Act([] { Type("b"); });
  EXPECT_EQ(UndoDepth(), 2u);
  ASSERT_EQ(NewFormula(), 1);
  EXPECT_FALSE(CanUndo());
  const size_t limit = HistoryLimitBytes;
  HistoryLimitBytes = 1000;
  for (int i = 0; i < 40; ++i) Act([] { Type("c"); });
  EXPECT_LT(UndoDepth(), 40u);
  EXPECT_GT(UndoDepth(), 0u);
  HistoryLimitBytes = limit;
  while (Undo()) ASSERT_TREE_OK();
  EXPECT_GT(Dump().size(), 2u) << "the oldest steps are gone";
}

}  // namespace

// The modified mark follows the saved state through the history: Undo or
// Redo back to what was saved (or to a new formula) clears it, any other
// state sets it; a branch made after an undo leaves the saved state behind
// for its steps, not for the way back to it.
TEST_F(UndoTest, ModifiedMarkFollowsTheSavedState) {
  ASSERT_TRUE(NewFormula());
  Act([] { Type("a"); });
  EXPECT_TRUE(FormulaModified);
  Undo();
  EXPECT_FALSE(FormulaModified) << "back to the new formula";
  Redo();
  EXPECT_TRUE(FormulaModified);
  MarkSaved();
  Act([] { Type("b"); });
  Act([] { Type("c"); });
  struct Row { const char* what; bool (*step)(); bool modified; };
  const Row rows[] = {
      {"one undo", Undo, true},         {"back to the save", Undo, false}, {"before the save", Undo, true},
      {"redo to the save", Redo, false}, {"redo past it", Redo, true},     {"undo to it", Undo, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(r.step());
    EXPECT_EQ(FormulaModified, r.modified);
  }
  Undo();
  Act([] { Type("d"); });  // a branch from before the save
  EXPECT_TRUE(FormulaModified);
  Undo();
  EXPECT_TRUE(FormulaModified) << "the state before the save is not the saved one";
}

// Pasted items take the size of the place they land in, as typed ones do:
// a piece with a superscript pasted into a superscript is one size smaller
// throughout, and back on the base line at the base size again.
TEST_F(UndoTest, PasteTakesTheSizeOfItsPlace) {
  Act([] { Type("a"); SetSuperScriptSize(); Type("2"); });
  Act([] { CTRLCursorHome(); SelectEnd(); });
  ASSERT_TRUE(HasSelection());
  const std::string piece = CopySelection();
  const int base = Formel->FirstLine->FirstItem->Size;
  const int script = Formel->FirstLine->FirstItem->NextItem->ItemPtr1->FirstItem->Size;
  ASSERT_GT(script, base);
  Act([] { CTRLCursorEnd(); SetSuperScriptSize(); });
  const int here = int(CurrentSize);
  ASSERT_GT(here, base);
  Act([&] { ASSERT_TRUE(PasteText(piece)); });
  ItemStruct* a = CurrentLine->FirstItem;
  EXPECT_EQ(a->Size, here);
  ASSERT_NE(a->NextItem->ItemPtr1, nullptr);
  EXPECT_EQ(a->NextItem->ItemPtr1->FirstItem->Size, std::min(here + script - base, int(SizeScript)));
  EXPECT_TREE_OK();
}
