// The 18 built-in macros and the markup interpreter that replays them into
// the formula at the cursor. The macro list dialog sets Selected and calls
// ProcessSelected; the batch converter replays its --markup text through
// ProcessMarkup.
//
// The markup is a small backslash language: a backslash and one character is
// a command (font switch, structure, or a literal character), "^" and "_"
// open a superscript or subscript, a brace group fills the line the cursor is
// in and ends with one move right, which carries the cursor to the
// structure's next line or out of it; every other character is inserted.
// The replay drives the ordinary editing operations, so its result is an
// ordinary, editable part of the formula; it is laid out, repainted and the
// caret placed once at the end.
#include "macros/Macro.h"

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/FileOps.h"
#include "editor/Process.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "platform/pmwin.h"

// Descriptions shown in the macro list, in list order; entry 18 ends the table.
const char* const Descript[19] = {
    "ax-b",
    "ax^2+bx+c",
    "exp(ax+b)",
    "exp(ax^2+by+cz)",
    "exp(x)",
    "x^2",
    "sin(x)",
    "cos(x)",
    "tan(x)",
    "cot(x)",
    "Asin(tx+v)",
    "Acos(tx+v)",
    "Atan(tx+v)",
    "Ampere's law",
    "Farady's law of induction",
    "Gauss' law for electicity",
    "Gauss' law for mangetism",
    "Speed of light",
    nullptr};

// The markup of each entry; entry 18 ends the list.
const char* const Macros[19] = {
    R"m(\nf\({\mx}=a\mx+\nb)m",
    R"m(\nf\({\mx}=a\mx\n^{2}+b\mx\n+c)m",
    R"m(\ne^{a\mx\n+b})m",
    R"m(\ne^{a\mx\n^{2}+b\my\n+c\mz\n})m",
    R"m(\ne^{\mx\n})m",
    R"m(\mx\n^{2})m",
    R"m(\nsin\({\mx})m",
    R"m(\ncos\({\mx})m",
    R"m(\ntan\({\mx})m",
    R"m(\ncot\({\mx})m",
    R"m(\nA\nsin\({\nt\mx+\gf})m",
    R"m(\nA\ncos\({\nt\mx+\gf})m",
    R"m(\nA\ntan\({\nt\mx+\gf})m",
    R"m(\i{}{}{\bB \md\ns} = \gm\n_{0}\mi+\gm_{0}e_{0}\f{\md\gF\m_{E}}{\mdt})m",
    R"m(\i{}{}{\bE \md\ns} = - \f{\md\gF\m_{B}}{\mdt})m",
    R"m(\i{}{}{\bE \md\bA} = \m\f{q}{\ge\n_{0}})m",
    R"m(\i{}{}{\bB \md\bA} = 0)m",
    R"m(c = \f{1}{\r{}{\ge_{0}m_{0}}})m",
    nullptr};

unsigned Selected = 0;

const char* const MarkupTooDeepText =
    "The markup nests structures more than 100 levels deep; the replay stopped at that level.";
static_assert(MaxDepth == 100, "MarkupTooDeepText names the nesting limit");

namespace {

// The markup being replayed and whether the replay has been cut short by a
// failed allocation (its message box has already been shown).
const std::string* Markup = nullptr;
bool Stopped = false;

unsigned MarkupLength() { return Markup ? (unsigned)Markup->size() : 0; }
unsigned char MarkupChar(unsigned pos) { return (unsigned char)(*Markup)[pos]; }

// Integrals, big operators and single brackets draw their glyph from the
// symbol font whatever the text around them: their Font is not a text style.
bool GlyphFontFixed(const ItemStruct* item) {
  return item->Type == TypeIntegral || item->Type == TypeSumma || (item->Type == TypeParentes && item->Value == 0);
}

// Inserts one character before the cursor in the current font and size, and
// steps over it; the cursor lands on the item behind and takes its style.
// Landing on a structure whose font is fixed by its glyph keeps the chosen
// text font instead, as a font command could not give that item the font.
void InsertMacroChar(unsigned char code) {
  ItemStruct* before = CurrentItem;
  const unsigned font = CurrentFont;
  AllocNewItem();
  if (CurrentItem == before) {  // no memory: nothing was inserted
    Stopped = true;
    return;
  }
  CurrentItem->Value = code;
  CurrentItem->Width = CharWidth(CurrentItem->Font, (unsigned)CurrentItem->Size, code);
  CurrentItem->Height = Heights[CurrentItem->Size];
  CursorRight();
  if (CurrentItem == before && GlyphFontFixed(before)) CurrentFont = font;
}

// Font switch: the next characters and the item at the cursor take the font
// (an integral, operator or single bracket keeps its symbol-font glyph).
void SetMacroFont(unsigned font) {
  CurrentFont = font;
  if (!GlyphFontFixed(CurrentItem) && CurrentItem->Font != font) {
    WidenEditStep();  // the end item may change: only a whole-formula step restores it
    CurrentItem->Font = font;
    CurrentItem->Upright = 0;  // the mark belongs to a letter chosen upright in the normal face
    MarkModified();
  }
}

// Whether a builder of the given item type would refuse at the cursor: the
// item right of the caret already has that type and the builder's slot taken.
bool BuilderRefuses(unsigned type, LineStruct* ItemStruct::*slot) {
  if (CurrentItem->Type != type) return false;
  return slot == nullptr || CurrentItem->*slot != nullptr;
}

// Runs a structure builder. A builder that succeeds always moves the cursor
// into a new sub-line; one that would refuse only beeps and the replay goes
// on; one refused at the nesting limit ends the replay with a message (the
// rest of the markup would land at the wrong level); any other outcome is a
// failed allocation, which ends the replay.
template <typename Builder>
void BuildMacroStructure(unsigned type, LineStruct* ItemStruct::*slot, Builder build) {
  bool refuses = BuilderRefuses(type, slot);
  LineStruct* before = CurrentLine;
  const unsigned long depthRefusals = DepthRefusals;
  build();
  if (DepthRefusals != depthRefusals) {
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, MarkupTooDeepText, "Macro Error:", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    Stopped = true;
    return;
  }
  if (!refuses && CurrentLine == before) Stopped = true;
}

void MacroSuperScript() { BuildMacroStructure(TypeScript, &ItemStruct::ItemPtr1, [] { SetSuperScriptSize(); }); }
void MacroSubScript() { BuildMacroStructure(TypeScript, &ItemStruct::ItemPtr2, [] { SetSubScriptSize(); }); }

}  // namespace

// One command, named by the character at pos (the one after the backslash).
void ProcessCommand(unsigned pos) {
  if (!Markup || pos >= MarkupLength()) return;
  unsigned char c = MarkupChar(pos);
  switch (c) {
    case 'n':
      SetMacroFont(FontNormal);
      break;
    case 'b':
      SetMacroFont(FontBold);
      break;
    case 'm':
      SetMacroFont(FontItalic);
      break;
    case 'g':
      SetMacroFont(FontGreek);
      break;
    case '(':
    case '[':
    case '{':
      BuildMacroStructure(TypeParentes, &ItemStruct::ItemPtr3, [c] { CreateParentes(c); });
      break;
    case 'f':
      BuildMacroStructure(TypeFraction, nullptr, [] { SetFraction(1); });
      break;
    case 'r':
      BuildMacroStructure(TypeRoot, nullptr, [] { SetRoot(); });
      break;
    case 'i':
      BuildMacroStructure(TypeIntegral, &ItemStruct::ItemPtr1, [] { CreateIntegral(); });
      break;
    case 'v':
      BuildMacroStructure(TypeLineAccent, &ItemStruct::ItemPtr1, [] { CreateLineAccent(AccentArrow); });
      break;
    case 'h':
      BuildMacroStructure(TypeLineAccent, &ItemStruct::ItemPtr1, [] { CreateLineAccent(AccentHat); });
      break;
    default:  // a backslash, brace, "^", "_" or any other character stands for itself
      InsertMacroChar(c);
      break;
  }
}

// A brace group, from the opening brace at pos: its characters go into the
// current line, "}" steps right and ends it. Returns the position of that
// brace, or the markup's length when the markup ends inside the group (which
// then still ends with one step right). Nested groups are counted rather than
// recursed into, with the same effect, so deep nesting cannot exhaust the stack.
unsigned ProcessLine(unsigned pos) {
  if (!Markup) return pos;
  const unsigned len = MarkupLength();
  unsigned depth = 1;
  for (pos++; pos < len && !Stopped; pos++) {
    unsigned char c = MarkupChar(pos);
    if (c == '\\') {
      if (++pos >= len) {
        InsertMacroChar(c);  // a backslash ending the markup stands for itself
        break;
      }
      ProcessCommand(pos);
    } else if (c == '}') {
      CursorRight();
      if (--depth == 0) return pos;
    } else if (c == '{') {
      depth++;
    } else if (c == '^') {
      MacroSuperScript();
    } else if (c == '_') {
      MacroSubScript();
    } else {
      InsertMacroChar(c);
    }
  }
  if (Stopped) return len;
  for (; depth > 0; depth--) CursorRight();  // groups left open by the markup
  return len;
}

// Replays markup at the cursor: a blank first, then the markup by the
// top-level rules, then one layout, repaint and caret placement. A failed
// allocation ends the replay at once; what was built stays and is shown.
void ProcessMarkup(const std::string& markup) {
  ViewBatch once;  // one layout, drawing and caret placement for the whole run
  WidenEditStep();  // a markup run may move on to other lines: one undo step of the whole formula
  Markup = &markup;
  Stopped = false;

  ItemStruct* left = CurrentItem->PrevItem;
  ProcessKeyboard(0x20, 0, 0);
  if (CurrentItem->PrevItem == left) Stopped = true;  // the blank found no memory

  const unsigned len = MarkupLength();
  for (unsigned pos = 0; pos < len && !Stopped; pos++) {
    unsigned char c = MarkupChar(pos);
    if (c == '\\') {
      if (++pos >= len) {
        InsertMacroChar(c);
        break;
      }
      ProcessCommand(pos);
    } else if (c == '^') {
      MacroSuperScript();
    } else if (c == '_') {
      MacroSubScript();
    } else if (c == '{') {
      pos = ProcessLine(pos);
    } else {
      InsertMacroChar(c);  // "}" and blanks included
    }
  }

  Markup = nullptr;
  Stopped = false;
  RequestView(ViewLayout | ViewDraw | ViewCaret);
}

// Replays the macro chosen in the list.
void ProcessSelected() {
  if (Selected >= 18 || Macros[Selected] == nullptr) return;
  ProcessMarkup(Macros[Selected]);
}
