// The formula's file state and the replacement of the whole formula, shared
// by Save, Load and New in the window and in the batch converter.
#include "editor/FileOps.h"

#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Select.h"
#include "editor/Undo.h"

bool FormulaModified = false;
unsigned long FormulaEdits = 0;
std::string FormulaFileName;
void (*FileStateHook)() = nullptr;

namespace {
void Changed() {
  if (FileStateHook) FileStateHook();
}
}  // namespace

void MarkModified() {
  ++FormulaEdits;
  ClearSelection();
  const bool was = FormulaModified;
  FormulaModified = true;
  if (!was) Changed();
}

void MarkSaved() {
  FormulaModified = false;
  UndoMarkSaved();
  Changed();
}

void ReplaceFormula(const FormelStruct& fresh) {
  ReleaseFormula();  // the history and any selection go with it
  Formular = fresh;
  LineStruct* last = Formular.FirstLine;
  while (last->NextLine) last = last->NextLine;
  CurrentLine = last;
  CurrentItem = last->FirstItem;
  CTRLCursorEnd();
  Accent = 0;
  EqView.xSkip = 0;
  EqView.ySkip = 0;
  RequestView(ViewLayout | ViewDraw | ViewCaret);
}

int NewFormula() {
  const int ok = InitVurk();
  GetAllFontWidths();  // InitVurk clears the width tables; the fonts are set up already
  FormulaFileName.clear();
  if (ok) RequestView(ViewLayout | ViewDraw | ViewCaret);
  MarkSaved();
  return ok;
}
