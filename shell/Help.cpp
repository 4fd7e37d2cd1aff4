// The help window of the Help entry: the keys, the menu's commands, how each
// structure is built and the typed commands, as text made from the tables
// the program works from (the keys card, the popup menu, the palettes'
// templates and signs, the backslash commands), so that it says what the
// program does. The window opens beside the formula without taking the
// keyboard; typed keys stay the formula's, and closing it hands the
// activation back to the main dialog. Called by the command table.
#include <algorithm>
#include <string>
#include <vector>

#include "display/Globals.h"
#include "editor/Palettes.h"
#include "editor/Typing.h"
#include "formula/Symbols.h"
#include "formula/Utf8.h"
#include "platform/pmres.h"
#include "platform/pmwin.h"
#include "shell/Shell.h"

namespace {

unsigned char HelpOpen = 0;
HWND HelpHD = 0;

// The text without the mnemonic marks ("~Files" is "Files").
std::string Plain(const char* s) {
  std::string out;
  for (const char* p = s ? s : ""; *p; ++p)
    if (*p != '~') out += *p;
  return out;
}

// A row of two columns, the first padded to width characters (code points).
std::string Row(const std::string& left, const std::string& right, size_t width) {
  if (right.empty()) return "  " + left + "\n";
  size_t chars = 0;
  for (unsigned char c : left) chars += (c & 0xC0) != 0x80;
  return "  " + left + std::string(chars < width ? width - chars : 1, ' ') + right + "\n";
}

// Words folded into lines of at most about 72 characters, each indented by
// indent, separated by ", " (or by blanks, when signs is set).
std::string Folded(const std::vector<std::string>& words, const std::string& indent = "  ", bool signs = false) {
  const std::string gap = signs ? " " : ", ";
  std::string out, line;
  size_t chars = 0;
  for (const std::string& w : words) {
    if (!line.empty() && chars + gap.size() + w.size() > 70) {
      out += indent + line + (signs ? "" : ",") + "\n";
      line.clear();
      chars = 0;
    }
    if (!line.empty()) line += gap, chars += gap.size();
    line += w;
    for (unsigned char c : w) chars += (c & 0xC0) != 0x80;
  }
  return out + indent + line + "\n";
}

// The keys that work in the formula without a menu entry or a place on the
// keys card.
const KeyCardRow OtherKeys[] = {
    {"\\", "a typed command (see below)"},
    {"Ctrl+A", "select the caret's line"},
    {"Shift+Left, Right", "select along the line"},
    {"Shift+Home, End", "select to the line's start, end"},
    {"Home, End", "to the start, the end of the line"},
    {"PageUp, PageDown", "move the view; the caret stays"},
    {"Enter", "a new line below"},
};

// A menu entry's text before the tab, and its key after it ("" for none).
void SplitEntry(const char* text, std::string* name, std::string* key) {
  const std::string t = Plain(text);
  const size_t tab = t.find('\t');
  *name = t.substr(0, tab);
  *key = tab == std::string::npos ? "" : t.substr(tab + 1);
}

bool IsRecentEntry(ULONG id) { return id >= MenuRecentFirst && id < MenuRecentFirst + RecentCount; }

// Every entry with a key, in the menu's order.
void MenuKeys(const std::vector<MenuEntry>& entries, std::string* out) {
  for (const MenuEntry& e : entries) {
    if (!e.text) continue;
    if (!e.sub.empty()) {
      MenuKeys(e.sub, out);
      continue;
    }
    std::string name, key;
    SplitEntry(e.text, &name, &key);
    if (!key.empty() && key[0] != 'F') *out += Row(key, name, 18);  // the F keys are the card's
  }
}

// The menu's entries, a submenu's under its name.
void MenuCommands(const std::vector<MenuEntry>& entries, const std::string& indent, std::string* out) {
  bool recent = false;
  for (const MenuEntry& e : entries) {
    if (!e.text) continue;
    if (IsRecentEntry(e.id)) {
      if (!recent) *out += indent + Row("1 to 5", "the files loaded or saved last", 26 - indent.size());
      recent = true;
      continue;
    }
    std::string name, key;
    SplitEntry(e.text, &name, &key);
    if (!e.sub.empty()) {
      *out += indent + "  " + name + "\n";
      MenuCommands(e.sub, indent + "  ", out);
    } else {
      *out += indent + Row(name, key, 26 - indent.size());
    }
  }
}

// What a palette's buttons build or insert, in the template's order: the
// button's name, or its text when it shows words; disabled buttons left out.
std::string PaletteButtons(ULONG tmpl) {
  const DlgTemplate* t = FindDialogTemplate(tmpl);
  std::vector<std::string> words;
  if (!t) return "";
  for (const DlgControl& c : t->controls) {
    if (c.kind != Ctl::Button || (c.style & CS_DISABLED)) continue;
    const std::string what = c.tip ? c.tip : (c.style & CS_SYMBOL) ? "" : Plain(c.text);
    if (!what.empty()) words.push_back(what);
  }
  return Folded(words);
}

std::string UTF8(char32_t cp) {
  std::string s;
  EncodeUtf8(cp, &s);
  return s;
}

// Right of the main dialog, tops level, as far as the screen allows (over
// the dialog's right part on a narrow screen): the formula's start stays in
// sight.
void PlaceBesideMain(HWND handle) {
  SWP own{}, screen{};
  WinQueryWindowPos(handle, &own);
  WinQueryWindowPos(HWND_DESKTOP, &screen);
  WinQueryWindowPos(MainDlgHD, &Mainswp);
  const LONG x = std::max<LONG>(0, std::min<LONG>(Mainswp.x + Mainswp.cx + 8, screen.cx - own.cx));
  WinSetWindowPos(handle, 0, x, Mainswp.y + Mainswp.cy - own.cy, 0, 0, SWP_MOVE);
}

}  // namespace

std::string HelpText() {
  std::string t = "Vurk/2 help\n\n";
  const MenuTemplate* menu = FindMenuTemplate(MenuPopUp);

  t += "KEYS\n";
  for (const KeyCardRow& k : KeysCard) t += Row(k.key, k.meaning, 18);
  if (menu) MenuKeys(menu->entries, &t);
  for (const KeyCardRow& k : OtherKeys) t += Row(k.key, k.meaning, 18);
  t += "\n";

  t += "MENU (F9, or the right mouse button)\n";
  if (menu) MenuCommands(menu->entries, "", &t);
  t += "\n";

  t += "BUILDING STRUCTURES\n"
       "A structure is built at the caret; the caret then stands in its first\n"
       "empty place, drawn as a dotted box. Type what goes there; the arrow\n"
       "keys and a click take the caret to the other places.\n"
       "By key:\n";
  for (const KeyCardRow& k : KeysCard) {
    const std::string key = k.key;
    if (key >= "F2" && key <= "F8" && key.size() == 2) t += Row(key, k.meaning, 10);
  }
  t += "From the Integrals palette (its button on the main dialog):\n" + PaletteButtons(DlgIntegral);
  t += "From the Accents palette:\n" + PaletteButtons(DlgVector);
  t += "By typed command: \\ and the name, then Space, Tab or Enter\n"
       "(Up and Down choose in the list that opens):\n";
  const std::vector<TypedCommand> all = MatchCommands("");
  for (const TypedCommand& c : all)
    if (!c.sign) t += Row("\\" + std::string(c.name), c.what ? c.what : "", 22);
  t += "\n";

  t += "SIGNS\n"
       "The palettes (buttons on the main dialog, the Palettes menu):\n";
  for (unsigned kind = FirstPalette; kind <= LastPalette; ++kind) {
    std::vector<std::string> signs;
    for (size_t i = 0; i < PaletteSize(kind); ++i) signs.push_back(UTF8(PaletteSignAt(kind, i)->cp));
    t += "  " + std::string(PaletteTitle(kind)) + ":\n" + Folded(signs, "    ", true);
  }
  t += "By typed command:\n";
  for (const TypedCommand& c : all)
    if (c.sign) t += Row("\\" + std::string(c.name), UTF8(c.sign->cp) + "  " + (c.what ? c.what : ""), 22);
  return t;
}

MRESULT help_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2) {
  switch (mess) {
    case WM_INITDLG: {
      PlaceBesideMain(handle);
      const std::string text = HelpText();
      WinSendDlgItemMsg(handle, 30, MLM_SETTEXT, MPARAM(text.c_str()), 0);
      return TRUE;
    }
    case WM_ACTIVATE:
      // The keys stay the formula's: an activation goes back to the main
      // dialog (the wheel and the scroll bar still move the text).
      if (SHORT1FROMMP(parm1)) ActivateMain();
      return 0;
    case WM_COMMAND:
      if (SHORT1FROMMP(parm1) != 20) return 0;
      [[fallthrough]];
    case WM_CLOSE:
      HelpOpen = 0;
      WinDismissDlg(handle, 1);
      ActivateMain();
      return 0;
    default:
      return WinDefDlgProc(handle, mess, parm1, parm2);
  }
}

void ToggleHelp() { ToggleWindow(HelpOpen, HelpHD, DlgHelp, help_func, MainDlgHD); }

HWND HelpWindow() {
  SWP alive{};
  return HelpOpen && WinQueryWindowPos(HelpHD, &alive) ? HelpHD : 0;
}
