// Typed Unicode characters and the backslash commands (see Typing.h).
#include "editor/Typing.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>

#include "editor/Commands.h"
#include "editor/Matrix.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "formula/Formula.h"
#include "formula/Symbols.h"

// Turns backslash commands and Unicode code points into calls to the structure builders,
// InsertSign and ProcessKeyboard. CommandEntryKey sees a key first and returns whether it used it
// up; while an entry is open it edits the name in the shared CommandEntry, and Refilter renews the
// matches from the sorted command list. A chosen name goes through RunChosen to RunCommand, which
// looks among the structures before the symbol table. The entry is closed before its command runs,
// so the command starts with a fresh state.
CommandEntryState CommandEntry;

namespace {

// The C library's Unicode character classes (C.UTF-8); null when the locale
// is missing, and then every scalar value but the noncharacters counts.
locale_t UnicodeLocale() {
  // Made on the first call and kept; a failure is kept as null too, with no second try.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// The mask ignores the lowest bit, so the last two code points of each plane match: 0x1FFFE and
// 0x1FFFF both give 0xFFFE.
bool IsNonCharacter(char32_t cp) { return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE; }

// The square root: the root with the caret in the radicand.
void SquareRoot() {
  // Kept to notice a refused root: SetRoot then leaves the caret's line as it was, and the caret
  // must not be moved.
  const LineStruct* before = CurrentLine;
  SetRoot();
  ItemStruct* root = CurrentLine->ParentItem;
  if (CurrentLine == before || !root || root->Type != TypeRoot || CurrentLine != root->ItemPtr1) return;
  CurrentLine = root->ItemPtr2;
  CurrentItem = CurrentLine->FirstItem;
  // The size follows the item the caret now stands on, or the next input would keep the size of
  // the index.
  CurrentSize = static_cast<unsigned>(CurrentItem->Size);
  RequestView(ViewCaret);
}

void Matrix() {
  if (MatrixCommandHook)
    MatrixCommandHook();
  else
    CreateRowsColumn(2, 2);
}

// The structures the list offers, with the builders they run.
struct Structure {
  const char* name;
  const char* what;
  void (*build)();
};
// Order is free, as lookups compare whole names and the list is sorted later. Names need to be all
// letters, because CommandEntryKey adds nothing else to a name.
const Structure Structures[] = {
    {"frac", "fraction", [] { SetFraction(1); }},
    {"sqrt", "square root", SquareRoot},
    {"root", "root with an index", SetRoot},
    {"int", "integral with limits", CreateIntegral},
    {"sum", "sum with limits", [] { CreateSumma(GlyphSumma); }},
    {"prod", "product with limits", [] { CreateSumma(GlyphProduct); }},
    {"lim", "limit", CreateLim},
    {"matrix", "matrix", Matrix},
    {"overrightarrow", "arrow over", [] { CreateLineAccent(AccentArrow); }},
    {"vec", "arrow over", [] { CreateLineAccent(AccentArrow); }},
    {"overline", "bar over", [] { CreateLineAccent(AccentBar); }},
    {"bar", "bar over", [] { CreateLineAccent(AccentBar); }},
    {"widehat", "hat over", [] { CreateLineAccent(AccentHat); }},
    {"hat", "hat over", [] { CreateLineAccent(AccentHat); }},
    {"check", "check over", [] { CreateLineAccent(AccentCheck); }},
    {"widecheck", "check over", [] { CreateLineAccent(AccentCheck); }},
    {"tilde", "tilde over", [] { CreateLineAccent(AccentTilde); }},
    {"widetilde", "wide tilde over", [] { CreateLineAccent(AccentWideTilde); }},
    {"breve", "breve over", [] { CreateLineAccent(AccentBreve); }},
    {"acute", "acute accent over", [] { CreateLineAccent(AccentAcute); }},
    {"grave", "grave accent over", [] { CreateLineAccent(AccentGrave); }},
    {"mathring", "ring over", [] { CreateLineAccent(AccentRing); }},
    {"overleftarrow", "left arrow over", [] { CreateLineAccent(AccentLeftArrow); }},
    {"overleftrightarrow", "left and right arrow over", [] { CreateLineAccent(AccentLeftRightArrow); }},
    {"underline", "bar under", [] { CreateLineAccent(AccentUnderline); }},
    {"overbrace", "brace over, with a label", [] { CreateLineAccent(AccentOverBrace); }},
    {"underbrace", "brace under, with a label", [] { CreateLineAccent(AccentUnderBrace); }},
    {"boxed", "frame around", [] { CreateLineAccent(AccentBox); }},
    {"phantom", "room without ink", [] { CreateLineAccent(AccentPhantom); }},
    {"hphantom", "width without ink", [] { CreateLineAccent(AccentHPhantom); }},
    {"vphantom", "height without ink", [] { CreateLineAccent(AccentVPhantom); }},
    {"dot", "dot over a character", [] { CreateItemAccent(AccentDot); }},
    {"ddot", "two dots over a character", [] { CreateItemAccent(AccentDoubleDot); }},
};

const Structure* StructureNamed(std::string_view name) {
  for (const Structure& s : Structures)
    if (name == s.name) return &s;
  return nullptr;
}

// Every command name once, sorted: the structures and the table's commands.
const std::vector<TypedCommand>& AllCommands() {
  static const std::vector<TypedCommand> all = [] {
    std::vector<TypedCommand> out;
    for (const Structure& s : Structures) out.push_back(TypedCommand{s.name, nullptr, s.what});
    size_t n = 0;
    const SymbolEntry* table = AllSymbols(&n);
    for (size_t i = 0; i < n; i++) {
      // The field holds names separated by single spaces and must not be null; an empty string
      // adds no command.
      std::string_view names(table[i].latex);
      while (!names.empty()) {
        const size_t end = names.find(' ');
        const std::string_view name = names.substr(0, end);
        // A name is listed only under the entry that RunCommand would reach by it, so the list
        // never shows one symbol and inserts another.
        if (!name.empty() && !StructureNamed(name) && SymbolForCommand(name) == &table[i])
          out.push_back(TypedCommand{name, &table[i], table[i].name});
        names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
      }
    }
    // MatchCommands searches by halves and needs this order; unique also drops only neighbours.
    std::sort(out.begin(), out.end(), [](const TypedCommand& a, const TypedCommand& b) { return a.name < b.name; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const TypedCommand& a, const TypedCommand& b) { return a.name == b.name; }),
              out.end());
    return out;
  }();
  return all;
}

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void Refilter() {
  CommandEntry.matches = MatchCommands(CommandEntry.name);
  // The old index could lie past the end of the new, shorter list.
  CommandEntry.selected = 0;
}

// Runs the chosen command and closes the entry; a beep with no match.
bool RunChosen() {
  if (CommandEntry.matches.empty()) {
    RefuseBeep();
    return false;
  }
  // Copied because closing the entry empties the matches.
  const std::string name(CommandEntry.matches[CommandEntry.selected].name);
  CloseCommandEntry();
  RunCommand(name);
  return true;
}

void TypeBackslash() {
  CloseCommandEntry();
  // Goes straight to ProcessKeyboard; through CommandEntryKey it would open a new entry instead.
  ProcessKeyboard('\\', 0, 0);
}

}  // namespace

void (*MatrixCommandHook)() = nullptr;

bool TypableCodePoint(char32_t cp) {
  if (!IsUnicodeScalar(cp) || IsNonCharacter(cp)) return false;
  const locale_t loc = UnicodeLocale();
  // This turns down ASCII as well, which TypeCodePoint never notices: it hands values up to 0xFF
  // to ProcessKeyboard beforehand.
  if (!loc) return cp > 0x9F;
  return iswprint_l(static_cast<wint_t>(cp), loc) && !iswcntrl_l(static_cast<wint_t>(cp), loc);
}

bool TypeCodePoint(char32_t cp) {
  if (cp <= 0xFF) {
    ProcessKeyboard(static_cast<uint8_t>(cp), 0, 0);
    return true;
  }
  if (!CurrentLine || !CurrentItem) return false;
  if (!TypableCodePoint(cp)) {
    RefuseBeep();
    return false;
  }
  const SymbolEntry* e = SymbolForCodePoint(cp);
  // Symbols in fonts up to FontGreek are stored with their own font and code; the rest keep the
  // code point itself under FontUnicode.
  if (e && e->font <= FontGreek)
    InsertSign(e->font, e->code);
  else
    InsertSign(FontUnicode, cp);
  return true;
}

std::vector<TypedCommand> MatchCommands(std::string_view prefix) {
  std::vector<TypedCommand> out;
  const std::vector<TypedCommand>& all = AllCommands();
  // Names sharing a prefix lie side by side, so the scan stops at the first that differs. An empty
  // prefix yields the whole list.
  auto it = std::lower_bound(all.begin(), all.end(), prefix,
                             [](const TypedCommand& c, std::string_view p) { return c.name < p; });
  for (; it != all.end() && it->name.substr(0, prefix.size()) == prefix; ++it) out.push_back(*it);
  return out;  // sorted by name: the one named prefix itself, if any, comes first
}

bool RunCommand(std::string_view name) {
  if (!CurrentLine || !CurrentItem) return false;
  if (const Structure* s = StructureNamed(name)) {
    // True means the name was known; the builder may still have refused for depth.
    s->build();
    return true;
  }
  const SymbolEntry* e = SymbolForCommand(name);
  if (!e) return false;
  InsertSign(e->font, e->code);
  return true;
}

void CloseCommandEntry() { CommandEntry = CommandEntryState(); }

bool AcceptCommandEntry() {
  if (!CommandEntry.open) return false;
  if (!CommandEntry.name.empty()) return RunChosen();
  TypeBackslash();
  return true;
}

bool CommandEntryKey(uint8_t key1, uint8_t key2) {
  CommandEntryState& c = CommandEntry;
  if (!c.open) {
    if (key1 != '\\' || key2 != 0) return false;
    c.open = true;
    c.name.clear();
    Refilter();
    return true;
  }
  if (key1 == 0xE0 && (key2 == 0x48 || key2 == 0x50)) {  // Up, Down
    if (!c.matches.empty()) {
      const size_t n = c.matches.size();
      // Wraps at both ends: with three matches, Up from 0 gives (0 + 3 - 1) % 3 = 2. Adding n
      // first avoids going below zero.
      c.selected = key2 == 0x50 ? (c.selected + 1) % n : (c.selected + n - 1) % n;
    }
    return true;
  }
  if (key2 != 0 || key1 == 0) {  // any other key without a character
    CloseCommandEntry();
    // False passes the key on, so a cursor key closes the entry and still moves the caret.
    return false;
  }
  switch (key1) {
    case 0x1B:
      CloseCommandEntry();
      return true;
    case 0x08:
      if (c.name.empty()) {
        CloseCommandEntry();
      } else {
        c.name.pop_back();
        Refilter();
      }
      return true;
    case ' ':
    case 0x09:
    case 0x0D:
      AcceptCommandEntry();
      return true;
    default: break;
  }
  if (IsLetter(key1)) {
    const std::string longer = c.name + static_cast<char>(key1);
    // A letter that leaves no match is refused and the name stays as it was, so typing alone
    // cannot reach a name without matches.
    if (MatchCommands(longer).empty()) {
      RefuseBeep();
      return true;
    }
    c.name = longer;
    Refilter();
    return true;
  }
  if (key1 == '\\') {  // a backslash, or the chosen command and a new entry
    if (c.name.empty()) {
      TypeBackslash();
    } else if (RunChosen()) {
      c.open = true;
      Refilter();
    }
    return true;
  }
  if (c.name.empty()) {
    const std::string one(1, static_cast<char>(key1));
    // A single non-letter runs at once if it is a command by itself; otherwise the entry stays
    // open after the beep.
    if (key1 < 0x80 && (StructureNamed(one) || SymbolForCommand(one))) {
      CloseCommandEntry();
      RunCommand(one);
    } else {
      RefuseBeep();
    }
    return true;
  }
  // After \frac the key 1 builds the fraction and returns false, so the caller types the 1 at the
  // new caret. With no match the key is swallowed.
  return !RunChosen();  // the chosen command, then the key as usual
}
