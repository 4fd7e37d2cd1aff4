// The batch converter's key-script reader: a --keys script (UTF-8 text whose
// '<' starts a key token, "<\frac>" a backslash command) into the actions
// that replay it through the editor's keyboard interpreter and builders.
// vurk2-batch calls it while it checks its command line, before anything is
// replayed; the key-script fuzz target calls it on arbitrary bytes.
#include "shell/KeyScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "display/Calc.h"
#include "formula/Utf8.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Host.h"
#include "editor/Matrix.h"
#include "editor/Palettes.h"
#include "editor/Process.h"
#include "editor/Select.h"
#include "editor/Typing.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "macros/Macro.h"

bool KeyScriptUsesHistory = false;

namespace {

using Action = KeyAction;

// The first error of the current read; Fail records it and returns false.
std::string FirstError;
bool Fail(int, const std::string& message) {
  if (FirstError.empty()) FirstError = message;
  return false;
}

// Decodes UTF-8 into code points.
bool DecodeText(const std::string& utf8, const char* what, std::u32string* result) {
  std::u32string out;
  out.reserve(utf8.size());
  char32_t cp;
  for (size_t i = 0; i < utf8.size();) {
    if (!DecodeUtf8(utf8, &i, &cp)) return Fail(1, std::string("invalid UTF-8 in ") + what);
    out += cp;
  }
  *result = out;
  return true;
}

// Code points as bytes; characters above U+00FF cannot be given.
bool Latin1Part(const std::u32string& cps, const char* what, std::string* result) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) {
    if (cp > 0xFF) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "character U+%04X in %s is not in Latin-1", static_cast<unsigned>(cp), what);
      return Fail(1, buf);
    }
    out += static_cast<char>(cp);
  }
  *result = out;
  return true;
}

bool DecodeLatin1(const std::string& utf8, const char* what, std::string* result) {
  std::u32string cps;
  return DecodeText(utf8, what, &cps) && Latin1Part(cps, what, result);
}

// A whole decimal number within [lo, hi].
bool Number(const std::string& s, unsigned lo, unsigned hi, const std::string& where, unsigned* result) {
  bool ok = !s.empty() && s.size() <= 9;
  for (char c : s) ok = ok && c >= '0' && c <= '9';
  unsigned long v = ok ? std::strtoul(s.c_str(), nullptr, 10) : 0;
  if (!ok || v < lo || v > hi) return Fail(1, "bad number '" + s + "' in " + where);
  *result = static_cast<unsigned>(v);
  return true;
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

using Action = std::function<void()>;

bool Key(std::vector<Action>& out, uint8_t key1, uint8_t key2, unsigned type = 0) {
  out.push_back([=] { ProcessKeyboard(key1, key2, type); });
  return true;
}

bool Do(std::vector<Action>& out, Action a) {
  out.push_back(std::move(a));
  return true;
}

// One key token (the text between < and >, in Latin-1) into its action.
bool KeyToken(const std::string& tok, std::vector<Action>& out) {
  const auto where = [&tok] { return "<" + tok + ">"; };  // for messages only
  struct Grey {
    const char* name;
    uint8_t code;
  };
  static const Grey greys[] = {{"Left", 0x4B}, {"Right", 0x4D}, {"Up", 0x48},  {"Down", 0x50},
                               {"Home", 0x47}, {"End", 0x4F},   {"Del", 0x53}};
  for (const Grey& g : greys)
    if (tok == g.name) return Key(out, 0xE0, g.code);
  if (tok.size() == 2 && tok[0] == 'F' && tok[1] >= '1' && tok[1] <= '9')
    return Key(out, 0, static_cast<uint8_t>(0x3B + (tok[1] - '1')));
  if (tok == "BS") return Key(out, 8, 0);
  if (tok == "Enter") return Key(out, 0x0D, 0);
  if (tok == "lt") return Key(out, '<', 0);
  if (tok == "undo" || tok == "redo") KeyScriptUsesHistory = true;
  if (tok == "undo") return Do(out, [] { Undo(); });
  if (tok == "redo") return Do(out, [] { Redo(); });
  if (tok == "S-Left") return Do(out, SelectLeft);
  if (tok == "S-Right") return Do(out, SelectRight);
  if (tok == "S-Home") return Do(out, SelectHome);
  if (tok == "S-End") return Do(out, SelectEnd);
  // The run's own clipboard: Cut and Copy of the selection (Copy with none:
  // the whole formula), Paste at the caret; nothing to cut or paste beeps.
  if (tok == "copy") return Do(out, [] { LocalClipboard = CopySelection(); });
  if (tok == "cut") {
    return Do(out, [] {
      if (!HasSelection()) return host::Beep();
      LocalClipboard = CopySelection();
      DeleteSelection();
    });
  }
  if (tok == "paste") {
    return Do(out, [] {
      if (LocalClipboard.empty()) return host::Beep();
      PasteText(LocalClipboard);
    });
  }
  // Ctrl with a grey Home or End: the main dialog moves the cursor, then
  // passes the key on, which only places the caret again.
  if (tok == "C-Home") {
    return Do(out, [] {
      CTRLCursorHome();
      ProcessKeyboard(0xE0, 0x77, 0);
    });
  }
  if (tok == "C-End") {
    return Do(out, [] {
      CTRLCursorEnd();
      ProcessKeyboard(0xE0, 0x75, 0);
    });
  }
  if (tok.size() >= 3 && tok.size() <= 4 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X')) {
    const std::string hex = tok.substr(2);
    bool ok = true;
    for (char c : hex) ok = ok && std::strchr("0123456789abcdefABCDEF", c) != nullptr;
    if (!ok) return Fail(1, "bad number '" + tok + "' in " + where());
    return Key(out, static_cast<uint8_t>(std::strtoul(hex.c_str(), nullptr, 16)), 0);
  }
  // A backslash command, as the equation window's command list runs it.
  if (tok.size() >= 2 && tok[0] == '\\') {
    const std::string name = tok.substr(1);
    const std::vector<TypedCommand> found = MatchCommands(name);
    if (found.empty() || found[0].name != name) return Fail(1, "unknown command " + where() + " in --keys");
    return Do(out, [name] { RunCommand(name); });
  }
  if (tok == "lim") return Do(out, CreateLim);
  if (tok == "sum") return Do(out, [] { CreateSumma(GlyphSumma); });
  if (tok == "prod") return Do(out, [] { CreateSumma(GlyphProduct); });
  if (tok == "root") return Do(out, SetRoot);
  if (tok == "int") return Do(out, CreateIntegral);
  // Brackets take exactly one character after the blank, '>' included.
  for (const char* name : {"paren ", "sparen "}) {
    const size_t n = std::strlen(name);
    if (tok.compare(0, n, name) == 0) {
      if (tok.size() != n + 1) return Fail(1, "bad bracket in " + where());
      const int par = static_cast<unsigned char>(tok[n]);
      if (name[0] == 'p') return Do(out, [par] { CreateParentes(par); });
      return Do(out, [par] { CreateSingleParentes(par); });
    }
  }
  const std::vector<std::string> w = Words(tok);
  if (w.empty()) return Fail(1, "unknown token " + where() + " in --keys");
  const std::string& name = w[0];
  // The numeric arguments of a token, each within its range.
  unsigned a = 0, b = 0;
  auto args = [&](unsigned lo1, unsigned hi1, unsigned lo2 = 0, unsigned hi2 = 0, bool two = false) {
    if (w.size() != (two ? 3u : 2u)) return Fail(1, "wrong number of arguments in " + where());
    return Number(w[1], lo1, hi1, where(), &a) && (!two || Number(w[2], lo2, hi2, where(), &b));
  };
  if (name == "pal") {
    // The character palettes through the interpreter; the later sign
    // palettes insert their sign as their buttons do (none there: a beep).
    if (!args(FirstPalette, LastPalette, 0, 255, true)) return false;
    if (a <= PaletteArrows) return Key(out, static_cast<uint8_t>(b), 0, a);
    return Do(out, [a, b] {
      const PaletteSign* sign = PaletteSignAt(a, b);
      if (sign)
        InsertSign(sign->font, sign->code);
      else
        RefuseBeep();
    });
  }
  if (name == "acc") {
    if (!args(AccentArrow, AccentVPhantom)) return false;
    if (!IsLineAccent(a)) return Fail(1, w[1] + " is not a line accent in " + where());
    return Do(out, [a] { CreateLineAccent(a); });
  }
  if (name == "iacc") {
    if (!args(AccentDot, AccentDoubleDot)) return false;
    return Do(out, [a] { CreateItemAccent(a); });
  }
  if (name == "matrix") {
    // Any count is passed on: the builder itself refuses sizes outside its limits.
    if (!args(0, 1000, 0, 1000, true)) return false;
    return Do(out, [a, b] { CreateRowsColumn(a, b); });
  }
  if (name == "font") {
    if (!args(FontNormal, FontGreek)) return false;
    return Do(out, [a] { SelectFont(a); });
  }
  if (name == "size") {
    if (!args(SizeLarge, SizeScript)) return false;
    return Do(out, [a] { CurrentSize = a; });
  }
  if (name == "macro") {
    if (!args(0, 17)) return false;
    return Do(out, [a] {
      Selected = a;
      ProcessSelected();
    });
  }
  if (name == "click") {
    if (!args(0, 100000, 0, 100000, true)) return false;
    return Do(out, [a, b] {
      FindCursorPos(a, b);
      PlaceCursor();
    });
  }
  return Fail(1, "unknown token " + where() + " in --keys");
}

// A whole --keys script into actions. A character beyond Latin-1 is typed
// as the equation window types it (TypeCodePoint); tokens are Latin-1.
bool Script(const std::string& utf8, std::vector<Action>& out) {
  std::u32string s;
  if (!DecodeText(utf8, "--keys", &s)) return false;
  out.reserve(out.size() + s.size());  // at most one action a character
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] > 0xFF) {
      const char32_t cp = s[i];
      Do(out, [cp] { TypeCodePoint(cp); });
      continue;
    }
    if (s[i] != '<') {
      Key(out, static_cast<uint8_t>(s[i]), 0);
      continue;
    }
    // A bracket token may hold '>' as its character: "<paren >>".
    size_t end = s.find(U'>', i + 1);
    for (const std::u32string_view name : {U"<paren ", U"<sparen "}) {
      const size_t n = name.size();
      if (s.compare(i, n, name) == 0 && i + n + 1 < s.size() && s[i + n + 1] == '>') end = i + n + 1;
    }
    std::string tok;
    if (end == std::u32string::npos) {
      if (!Latin1Part(s.substr(i), "--keys", &tok)) return false;
      return Fail(1, "unterminated token in --keys: " + tok);
    }
    if (!Latin1Part(s.substr(i + 1, end - i - 1), "--keys", &tok) || !KeyToken(tok, out)) return false;
    i = end;
  }
  return true;
}

}  // namespace

bool Latin1(const std::string& utf8, const char* what, std::string* result, std::string* error) {
  FirstError.clear();
  if (DecodeLatin1(utf8, what, result)) return true;
  if (error) *error = FirstError;
  return false;
}

bool ReadKeyScript(const std::string& utf8, std::vector<KeyAction>& out, std::string* error) {
  FirstError.clear();
  if (Script(utf8, out)) return true;
  if (error) *error = FirstError;
  return false;
}
