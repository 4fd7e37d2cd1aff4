// The desktop editor's Edit commands: Undo and Redo, Cut, Copy and Paste, and
// selecting the caret's line, from their keys (Ctrl+Z, Ctrl+Y or
// Ctrl+Shift+Z, Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A) and the Edit menu. Copy puts
// the selection (the whole formula when nothing is selected) on the desktop's
// clipboard as our own fragment and, as a formula of its own, as a 300 dpi
// PNG, SVG, PDF, MathML and its LaTeX (text/plain); Paste takes our fragment,
// else text read as LaTeX (with the user's macros), else the text typed in.
// A drag out of the equation window carries the same formats as Copy.
// Called by the main dialog's key and command handlers.
#include <nlohmann/json.hpp>

#include <string>

#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Host.h"
#include "editor/Select.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "export/ClipBrd.h"
#include "formula/File.h"
#include "macros/LaTeXIn.h"
#include "platform/pmwin.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

namespace {

// The copied text as a formula of its own: a whole formula's .vurk text as it
// is, a fragment's items as the one line of a formula.
bool AsFormula(const std::string& copied, FormelStruct* out) {
  std::string error;
  if (FormulaFromJson(copied, out, &error, nullptr)) return true;
  nlohmann::json piece = nlohmann::json::parse(copied, nullptr, false);
  if (piece.is_discarded() || !piece.is_object() || !piece.contains("items")) return false;
  nlohmann::json whole = {{"format", "vurk2"},
                          {"version", 1},
                          {"lines", {{{"items", piece["items"]}, {"end", {{"type", "none"}, {"font", 0}, {"size", 0}}}}}}};
  return FormulaFromJson(whole.dump(), out, &error, nullptr);
}

void ViewAfterEdit() { RequestView(ViewLayout | ViewDraw | ViewCaret); }

}  // namespace

void UndoCommand() {
  Undo();
  ViewAfterEdit();
}

void RedoCommand() {
  Redo();
  ViewAfterEdit();
}

// Our fragment, and the piece as a formula of its own in every format the
// whole formula's copy offers beside its bitmap.
void CopyCommand() {
  const std::string copied = CopySelection();
  if (!WinOpenClipbrd(hand_ab)) {
    ClipError("Unable to open ClipBoard!");
    return;
  }
  WinEmptyClipbrd(hand_ab);
  WinSetClipbrdMime(hand_ab, FragmentMimeType, copied);
  FormelStruct piece{nullptr, 0};
  if (AsFormula(copied, &piece)) {
    FormelStruct* const window = Formel;  // the writers draw the formula Formel names
    Formel = &piece;
    OfferFormulaFormats();
    Formel = window;
    ReleaseFormel(&piece);
  }
  WinCloseClipbrd(hand_ab);
}

void CutCommand() {
  if (!HasSelection()) {
    host::Beep();
    return;
  }
  CopyCommand();
  EditStep step;
  DeleteSelection();
  ViewAfterEdit();
}

void PasteCommand() {
  std::string text;
  EditStep step;
  if (WinQueryClipbrdMime(hand_ab, FragmentMimeType, &text)) {
    PasteText(text);
  } else if (WinQueryClipbrdMime(hand_ab, "text/plain", &text) && !text.empty()) {
    LaTeXReport report;
    LoadLaTeXMacros();
    if (!InsertLaTeX(text, false, &report)) PasteText(text);  // not LaTeX: typed in as it is
  } else {
    host::Beep();
  }
  ViewAfterEdit();
}

void SelectLineCommand() {
  ClearSelection();
  CurrentLine = TopLevelLine(CurrentLine);
  CurrentItem = CurrentLine->FirstItem;
  CurrentSize = static_cast<unsigned>(CurrentItem->Size);
  SelectEnd();
  RequestView(ViewDraw | ViewCaret);
}

bool EditEntryEnabled(ULONG id) {
  switch (id) {
    case 3009: return CanUndo();
    case 3010: return CanRedo();
    case 3000: return HasSelection();
    default: return true;
  }
}

void DragFormulaOut(HWND from) {
  const std::string copied = CopySelection();
  FormelStruct piece{nullptr, 0};
  if (!AsFormula(copied, &piece)) return;
  FormelStruct* const window = Formel;  // the writers draw the formula Formel names
  Formel = &piece;
  const std::vector<std::pair<std::string, std::string>> offers = FormulaFormats();
  Formel = window;
  ReleaseFormel(&piece);
  DragOut(from, offers);
}
