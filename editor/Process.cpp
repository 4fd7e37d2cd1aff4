// The keyboard and command interpreter and the structure builders.
//
// ProcessKeyboard is the one entry through which typed keys and palette
// symbols reach the formula: the main dialog passes every key stroke, the
// symbol palettes their buttons and the macro replay its blanks. It inserts
// characters, deletes on either side of the caret, moves the cursor, adds
// lines and starts the builders. The builders (also called by the command
// table, the palettes and the macro replay) turn the place at the cursor into
// a structure item with its empty sub-lines and move the cursor into the first
// one to be filled.
//
// Out of memory: every builder allocates all its records before it links any
// of them into the tree. When an allocation fails, the records already
// allocated are released again and the tree is left as it was, except for the
// fresh item of the first step, which stays in the line as a character with
// Value 0 (and for the script builders' size change, made before allocating).
#include "editor/Process.h"
#include "editor/Host.h"
#include "editor/Palettes.h"

#include <algorithm>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/FileOps.h"
#include "editor/Select.h"
#include "editor/Undo.h"

void RefuseBeep() { host::Beep(); }

unsigned long DepthRefusals = 0;

// The new sub-lines would be one level below the cursor's line.
bool SubLinesFit() {
  if (LineDepth(CurrentLine) < MaxDepth) return true;
  ++DepthRefusals;
  RefuseBeep();
  return false;
}

namespace {


// Extended key codes of the grey cursor block (with key1 = 0xE0).
enum : uint8_t { KeyHome = 0x47, KeyUp = 0x48, KeyLeft = 0x4B, KeyRight = 0x4D, KeyEnd = 0x4F, KeyDown = 0x50, KeyDelete = 0x53 };
// Function keys F1 to F9 (with key1 = 0).
enum : uint8_t { KeyF1 = 0x3B, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9 };

bool IsSubLine(const LineStruct* line) { return line->ParentItem != nullptr; }
bool IsEmpty(const LineStruct* line) { return line->FirstItem->NextItem == nullptr; }
bool IsStructure(const ItemStruct* item) { return item->ItemPtr1 || item->ItemPtr2 || item->ItemPtr3; }

// Script step and fraction step of the size codes.
unsigned ScriptStep(unsigned size) {
  static constexpr unsigned step[4] = {SizeSmall, SizeSmall, SizeScript, SizeScript};
  return step[std::min(size, 3u)];
}
unsigned FractionStep(unsigned size) {
  static constexpr unsigned step[4] = {SizeNormal, SizeSmall, SizeScript, SizeScript};
  return step[std::min(size, 3u)];
}

void HideCaret() { host::HideCaret(); }

void Show() { RequestView(ViewLayout | ViewDraw | ViewCaret); }

void Redraw() { RequestView(ViewLayout | ViewDraw); }

// Unlinks an item that is not its line's end item and releases it with
// everything it owns.
void RemoveItem(LineStruct* line, ItemStruct* item) {
  UndoTouchItems(line, item, item);
  ItemStruct* next = item->NextItem;
  next->PrevItem = item->PrevItem;
  if (item->PrevItem)
    item->PrevItem->NextItem = next;
  else
    line->FirstItem = next;
  line->NrOfItems--;
  ReleaseItem(item);
  MarkModified();
}

// Unlinks a top-level line from the chain and releases it with its items.
void RemoveTopLine(LineStruct* line) {
  UndoTouchRemoveLine(line);
  if (line->PrevLine)
    line->PrevLine->NextLine = line->NextLine;
  else
    Formel->FirstLine = line->NextLine;
  if (line->NextLine) line->NextLine->PrevLine = line->PrevLine;
  Formel->NrOfLines--;
  MarkModified();  // while the caret's line still exists
  ReleaseLine(line);
}

// Step 1 of every builder: the structure item is CurrentItem when it already
// has the builder's own type, otherwise a fresh item inserted before the
// caret. Null when the fresh item could not be allocated.
ItemStruct* StructureItem(unsigned type, bool* found) {
  *found = CurrentItem->Type == type;
  if (*found) return CurrentItem;
  ItemStruct* before = CurrentItem;
  AllocNewItem();
  return CurrentItem == before ? nullptr : CurrentItem;
}

// One sub-line to make: where it goes and what its end item carries.
struct SubLine {
  LineStruct** slot;
  unsigned endType;
  unsigned font;
  unsigned size;
};

// Steps 5 and 6 of a builder: allocates all lines (tested together), then all
// end items (tested together), and only then links them under `owner`. On a
// failure everything allocated here is released again and false is returned.
bool MakeSubLines(ItemStruct* owner, const SubLine* subs, int n) {
  LineStruct* lines[3] = {};
  ItemStruct* items[3] = {};
  bool ok = true;
  for (int i = 0; i < n; ++i) ok = (lines[i] = NewLineQuiet()) != nullptr && ok;
  if (!ok) {
    for (int i = 0; i < n; ++i) ReleaseLine(lines[i]);
    LineAllocError();
    return false;
  }
  for (int i = 0; i < n; ++i) ok = (items[i] = NewItemQuiet()) != nullptr && ok;
  if (!ok) {
    for (int i = 0; i < n; ++i) {
      ReleaseLine(lines[i]);
      ReleaseItem(items[i]);
    }
    ItemAllocError();
    return false;
  }
  UndoTouchItems(CurrentLine, owner, owner);
  for (int i = 0; i < n; ++i) {
    LineStruct* line = lines[i];
    ItemStruct* end = items[i];
    end->Type = subs[i].endType;
    end->Font = subs[i].font;
    end->Size = static_cast<int>(subs[i].size);
    end->Height = Heights[subs[i].size];
    line->ParentItem = owner;
    line->PrevLine = CurrentLine;
    line->FirstItem = end;
    line->NrOfItems = 1;
    *subs[i].slot = line;
  }
  MarkModified();
  return true;
}

// Step 7 and 8: the cursor at the end of the first sub-line to be filled, the
// size after the builder, then layout, redraw and caret.
void EnterSubLine(LineStruct* line, unsigned sizeAfter) {
  CurrentLine = line;
  CurrentItem = line->FirstItem;
  CurrentSize = sizeAfter;
  Show();
}

// A script line (superscript into ItemPtr1, subscript into ItemPtr2) at the
// script step; a script item lacking the other script line takes it too.
void SetScript(bool super) {
  if (!SubLinesFit()) return;
  bool found;
  ItemStruct* item = StructureItem(TypeScript, &found);
  if (!item) return;
  LineStruct** slot = super ? &item->ItemPtr1 : &item->ItemPtr2;
  if (*slot) {
    RefuseBeep();
    return;
  }
  CurrentSize = ScriptStep(CurrentSize);
  HideCaret();
  const SubLine sub = {slot, TypeNone, CurrentFont, CurrentSize};
  if (!MakeSubLines(item, &sub, 1)) return;
  item->Type = TypeScript;
  EnterSubLine(*slot, CurrentSize);
}

// A bracket structure around an empty line (ItemPtr3): a pair closed by the
// matching glyph, or a single opening bracket drawn from the symbol font.
void MakeParentes(int par, bool single) {
  if (!SubLinesFit()) return;
  if (par < 0 || par >= NumCodes) {  // not a glyph of the width table
    RefuseBeep();
    return;
  }
  bool found;
  ItemStruct* item = StructureItem(TypeParentes, &found);
  if (!item) return;
  if (item->ItemPtr3) {
    RefuseBeep();
    return;
  }
  HideCaret();
  const SubLine sub = {&item->ItemPtr3, TypeNone, CurrentFont, CurrentSize};
  if (!MakeSubLines(item, &sub, 1)) return;
  item->Type = TypeParentes;
  item->Parentes = static_cast<unsigned>(par);
  if (single) {
    item->Font = FontGreek;
    item->Value = 0;
  } else {
    item->Value = par == 0x28 ? 0x29 : par == 0x7B ? 0x7D : par == 0x5B ? 0x5D : 0;
  }
  EnterSubLine(item->ItemPtr3, CurrentSize);
}

// Inserts a typed character, or a character palette's sign (types 1 to 4,
// key1 the button index), before the caret.
void InsertChar(uint8_t key1, unsigned type) {
  if (type >= PaletteLowerGreek && type <= PaletteArrows) {
    const PaletteSign* sign = PaletteSignAt(type, key1);
    if (!sign) {  // no such palette symbol
      RefuseBeep();
      return;
    }
    InsertSign(sign->font, sign->code);
    return;
  }
  InsertSign(CurrentFont, key1);
}

// Enter: an empty line below the current top-level line; never splits a line.
void NewLineKey() {
  if (IsSubLine(CurrentLine)) return;
  LineStruct* line = NewLine();
  if (!line) return;
  ItemStruct* item = NewItem();
  if (!item) {
    ReleaseLine(line);
    return;
  }
  item->Type = TypeNone;
  line->FirstItem = item;
  line->NrOfItems = 1;
  UndoTouchNewLine(CurrentLine);
  line->PrevLine = CurrentLine;
  line->NextLine = CurrentLine->NextLine;
  if (line->NextLine) line->NextLine->PrevLine = line;
  CurrentLine->NextLine = line;
  Formel->NrOfLines++;
  MarkModified();
  CurrentLine = line;
  CurrentItem = item;
  Redraw();
}

// Backspace: removes the item left of the caret, whatever it holds; at the
// start of a line it leaves a sub-line, removes an empty line, or steps to
// the end of the previous line. Lines are never joined.
void Backspace() {
  if (CurrentItem->PrevItem) {
    RemoveItem(CurrentLine, CurrentItem->PrevItem);
    Show();
    return;
  }
  if (IsSubLine(CurrentLine)) {
    CursorLeft();
  } else if (!CurrentLine->PrevLine) {
    // the start of the formula: nothing to remove
  } else if (IsEmpty(CurrentLine->PrevLine)) {
    RemoveTopLine(CurrentLine->PrevLine);
  } else if (!IsEmpty(CurrentLine)) {
    CursorLeft();
  } else {
    LineStruct* prev = CurrentLine->PrevLine;
    RemoveTopLine(CurrentLine);
    CurrentLine = prev;
    CurrentItem = prev->FirstItem;
    CursorEnd();
  }
  Redraw();
}

// Forward delete: removes the item right of the caret; at the end of a line it
// leaves a sub-line or removes an empty next line.
void ForwardDelete() {
  if (CurrentItem->NextItem) {
    HideCaret();
    ItemStruct* item = CurrentItem;
    const bool hadPredecessor = item->PrevItem != nullptr;
    CurrentItem = item->NextItem;
    RemoveItem(CurrentLine, item);
    if (hadPredecessor) {
      // as after a caret move: a code point's sign carries its face itself
      CurrentFont = CurrentItem->Font == FontUnicode ? FontNormal : CurrentItem->Font;
      CurrentUpright = CurrentItem->Upright;
      CurrentSize = static_cast<unsigned>(CurrentItem->Size);
    } else {
      CurrentFont = 0;
      CurrentUpright = 0;
      CurrentSize = 0;
    }
    Show();
    return;
  }
  if (IsSubLine(CurrentLine)) {
    CursorRight();
  } else if (!CurrentLine->NextLine) {
    RefuseBeep();
  } else if (IsEmpty(CurrentLine->NextLine)) {
    RemoveTopLine(CurrentLine->NextLine);
    Redraw();
  }
}

void GreyKey(uint8_t key2) {
  if (key2 == KeyDelete) {
    ForwardDelete();
    return;
  }
  HideCaret();
  switch (key2) {
    case KeyHome: CursorHome(); break;
    case KeyUp: CursorUp(); break;
    case KeyLeft: CursorLeft(); break;
    case KeyRight: CursorRight(); break;
    case KeyEnd: CursorEnd(); break;
    case KeyDown: CursorDown(); break;
    default: break;
  }
  PlaceCursor();
}

bool IsCursorBlock(uint8_t key2) {
  switch (key2) {
    case KeyHome: case KeyUp: case KeyLeft: case KeyRight: case KeyEnd: case KeyDown: case KeyDelete: return true;
    default: return false;
  }
}

// F1 toggles the online-keys window; F9 opens the popup menu.
void FunctionKey(uint8_t key2) {
  switch (key2) {
    case KeyF1:
      host::ToggleKeysCard();
      break;
    case KeyF2: SetSubScriptSize(); break;
    case KeyF3: SetSuperScriptSize(); break;
    case KeyF4: SetRoot(); break;
    case KeyF5: SetFraction(1); break;
    case KeyF6: SetFraction(0); break;
    case KeyF7: CreateParentes(0x28); break;
    case KeyF8: CreateIntegral(); break;
    case KeyF9:
      if (!host::PopupMenu())
        host::Message("Could not open PopUpMenu !!", "Error...", MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
      break;
    default: PlaceCursor(); break;
  }
}

}  // namespace

// A character item of that font and code before the caret; the caret stays
// right of it. CurrentFont does not change.
void InsertSign(unsigned font, unsigned value) {
  ItemStruct* item = NewItem();
  if (!item) return;
  UndoTouchInsert(CurrentLine, CurrentItem);
  CurrentLine->NrOfItems++;
  item->NextItem = CurrentItem;
  item->PrevItem = CurrentItem->PrevItem;
  if (CurrentItem->PrevItem)
    CurrentItem->PrevItem->NextItem = item;
  else
    CurrentLine->FirstItem = item;
  CurrentItem->PrevItem = item;
  MarkModified();
  if (Accent != 0) {
    item->Accent = Accent;
    Accent = 0;
  }
  item->Type = TypeChar;
  item->Value = value;
  item->Font = font;
  item->Upright = font == FontNormal && CurrentUpright && UprightMarkable(value) ? 1 : 0;
  item->Width = CharWidth(font, CurrentSize, value);
  item->Size = static_cast<int>(CurrentSize);
  item->Ypos = CurrentItem->Ypos;
  item->Height = Heights[std::min(CurrentSize, 3u)];
  HideCaret();
  Show();
}

// Classifies one key event; the first matching row of the table decides.
void ProcessKeyboard(uint8_t key1, uint8_t key2, unsigned type) {
  if (FirstTime) {
    FirstTime = 0;
    GetVurkFonts();
  }
  if (!CurrentLine || !CurrentItem) return;  // no formula to edit

  // Backspace and Delete remove a selection; any other key ends it.
  if (HasSelection() && ((key1 == 8 && key2 == 0 && type == 0) || (key1 == 0xE0 && key2 == KeyDelete))) {
    DeleteSelection();
    return;
  }
  ClearSelection();

  if (key1 == 0xE0 && IsCursorBlock(key2)) {
    GreyKey(key2);
  } else if (key1 == 0xE0 && key2 != 0) {
    PlaceCursor();
  } else if (key1 != 0 && key2 != 0) {
    // an extended code with a character byte: no meaning
  } else if (key1 == 0 && key2 != 0) {
    FunctionKey(key2);
  } else if (key1 == 0 && type == 0) {
    // no key at all
  } else if (key1 == 8 && type == 0) {
    Backspace();
  } else if (key1 == 0x5F && type == 0) {
    SetSubScriptSize();
  } else if (Paren && (key1 == 0x28 || key1 == 0x5B || key1 == 0x7B)) {
    CreateParentes(key1);
  } else if (key1 == 0x0D && type == 0) {
    NewLineKey();
  } else {
    InsertChar(key1, type);
  }
}

void SetSuperScriptSize() { SetScript(true); }
void SetSubScriptSize() { SetScript(false); }

// Numerator and denominator at the fraction step inside sub-lines and cells,
// at the full size in a top-level line.
void SetFraction(uint8_t type) {
  if (!SubLinesFit()) return;
  bool found;
  ItemStruct* item = StructureItem(TypeFraction, &found);
  if (!item) return;
  if (found) {
    RefuseBeep();
    return;
  }
  const unsigned size = IsSubLine(CurrentLine) ? FractionStep(CurrentSize) : CurrentSize;
  HideCaret();
  const SubLine subs[2] = {{&item->ItemPtr1, TypeChar, CurrentFont, size}, {&item->ItemPtr2, TypeChar, CurrentFont, size}};
  if (!MakeSubLines(item, subs, 2)) return;
  item->Type = TypeFraction;
  item->Parentes = type;
  EnterSubLine(item->ItemPtr1, size);
}

// Index at the script step, radicand at the old size; the cursor in the index.
void SetRoot() {
  if (!SubLinesFit()) return;
  bool found;
  ItemStruct* item = StructureItem(TypeRoot, &found);
  if (!item) return;
  if (found) {
    RefuseBeep();
    return;
  }
  const unsigned old = CurrentSize, script = ScriptStep(old);
  HideCaret();
  const SubLine subs[2] = {{&item->ItemPtr1, TypeChar, CurrentFont, script}, {&item->ItemPtr2, TypeChar, CurrentFont, old}};
  if (!MakeSubLines(item, subs, 2)) return;
  item->Type = TypeRoot;
  EnterSubLine(item->ItemPtr1, script);
}

// An accent over a whole sub-line at the current size; a brace has its label
// line too, at the script step.
void CreateLineAccent(unsigned acc) {
  if (!SubLinesFit()) return;
  bool found;
  ItemStruct* item = StructureItem(TypeLineAccent, &found);
  if (!item) return;
  if (item->ItemPtr1) {
    RefuseBeep();
    return;
  }
  HideCaret();
  const SubLine subs[2] = {{&item->ItemPtr1, TypeNone, CurrentFont, CurrentSize},
                           {&item->ItemPtr2, TypeNone, CurrentFont, ScriptStep(CurrentSize)}};
  if (!MakeSubLines(item, subs, IsBraceAccent(acc) ? 2 : 1)) return;
  item->Type = TypeLineAccent;
  item->Accent = acc;
  EnterSubLine(item->ItemPtr1, CurrentSize);
}

// A dot accent on the character right of the caret, or, at the end of a line,
// on the next character typed.
void CreateItemAccent(unsigned acc) {
  if (IsStructure(CurrentItem)) {
    RefuseBeep();
    return;
  }
  if (CurrentItem->NextItem == nullptr) {
    Accent = acc;
    return;
  }
  UndoTouchItems(CurrentLine, CurrentItem, CurrentItem);
  CurrentItem->Accent = acc;
  MarkModified();
  Redraw();
}

void CreateParentes(int par) { MakeParentes(par, false); }
void CreateSingleParentes(int par) { MakeParentes(par, true); }

// Limits at the script step in the normal face, the integrand at the old size.
void CreateIntegral() {
  if (!SubLinesFit()) return;
  bool found;
  ItemStruct* item = StructureItem(TypeIntegral, &found);
  if (!item) return;
  if (item->ItemPtr1) {
    RefuseBeep();
    return;
  }
  const unsigned old = CurrentSize, script = ScriptStep(old);
  HideCaret();
  const SubLine subs[3] = {{&item->ItemPtr1, TypeChar, FontNormal, script},
                           {&item->ItemPtr2, TypeChar, FontNormal, script},
                           {&item->ItemPtr3, TypeNone, CurrentFont, old}};
  if (!MakeSubLines(item, subs, 3)) return;
  item->Type = TypeIntegral;
  item->Font = FontGreek;
  item->Parentes = GlyphIntegral;
  EnterSubLine(item->ItemPtr1, script);
}

// A big operator (summation or product glyph) with limits in script size.
void CreateSumma(int type) {
  if (!SubLinesFit()) return;
  if (type < 0 || type >= NumCodes) {  // not a glyph of the width table
    RefuseBeep();
    return;
  }
  bool found;
  ItemStruct* item = StructureItem(TypeSumma, &found);
  if (!item) return;
  if (item->ItemPtr1) {
    RefuseBeep();
    return;
  }
  const unsigned old = CurrentSize;
  HideCaret();
  const SubLine subs[3] = {{&item->ItemPtr1, TypeChar, FontNormal, SizeScript},
                           {&item->ItemPtr2, TypeChar, FontNormal, SizeScript},
                           {&item->ItemPtr3, TypeNone, CurrentFont, old}};
  if (!MakeSubLines(item, subs, 3)) return;
  item->Type = TypeSumma;
  item->Font = FontGreek;
  item->Value = static_cast<unsigned>(type);
  EnterSubLine(item->ItemPtr1, SizeScript);
}

// "lim" with the limit in script size under it and the expression after it.
void CreateLim() {
  if (!SubLinesFit()) return;
  bool found;
  ItemStruct* item = StructureItem(TypeLim, &found);
  if (!item) return;
  if (found) {
    RefuseBeep();
    return;
  }
  const unsigned old = CurrentSize;
  HideCaret();
  const SubLine subs[2] = {{&item->ItemPtr1, TypeChar, CurrentFont, SizeScript},
                           {&item->ItemPtr2, TypeChar, CurrentFont, old}};
  if (!MakeSubLines(item, subs, 2)) return;
  item->Type = TypeLim;
  EnterSubLine(item->ItemPtr1, SizeScript);
}
