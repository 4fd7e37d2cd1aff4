// The batch converter vurk2-batch: replays typed keys, structure commands and
// markup through the editor's own operations on a window-less editor, then
// writes what it built (EPS, LaTeX, BMP, and a JSON dump of the tree with its
// layout). It is how a user scripts formula images and how the end-to-end
// tests drive the whole system. It reads and writes no configuration file.
//
// The whole command line is checked before anything is replayed, so that a
// bad token or number ends the run before any output exists. Exit status: 0
// success; 1 bad input (unknown token, bad number) or an output that could not
// be written; 2 an unknown option or a missing option argument.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Matrix.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "macros/Macro.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

#ifndef VURK2_VERSION
#define VURK2_VERSION "unknown"
#endif

namespace {

const char* const Program = "vurk2-batch";

// The failure of the command line or of the run: its one-line message and
// the exit status. Fail records it and returns false for the caller to pass on.
struct Failure {
  int status = 0;
  std::string message;
} failure;

bool Fail(int status, const std::string& message) {
  if (failure.status == 0) failure = {status, message};
  return false;
}

const char* const Usage =
    "Usage: vurk2-batch [options]\n"
    "Replays keys and markup through the Vurk/2 editing operations and writes the\n"
    "formula without a display.\n"
    "\n"
    "Input (replayed in the order given):\n"
    "  --keys SCRIPT        type SCRIPT; '<' starts a key token (below)\n"
    "  --markup TEXT        replay TEXT the way a chosen macro is replayed\n"
    "Settings:\n"
    "  --resolution DPI     screen resolution: 100, 150 or 300 (default 100)\n"
    "  --font FAMILY        text font family (default Times New Roman)\n"
    "  --paren              typed ( [ { build bracket structures\n"
    "Output (written after the replay, any number):\n"
    "  --dump FILE          the formula as JSON after a last layout pass; - is stdout\n"
    "  --eps FILE           Encapsulated PostScript\n"
    "  --tex FILE           a LaTeX fragment\n"
    "  --bmp FILE           a monochrome BMP file\n"
    "  --bmp-res DPI        resolution of BMP files: 100, 150 or 300 (default 300)\n"
    "  --help               print this help and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "Key tokens in SCRIPT:\n"
    "  <F1> .. <F9>         function keys (F2 subscript, F3 superscript, F4 root,\n"
    "                       F5 fraction, F6 fraction without bar, F7 parentheses,\n"
    "                       F8 integral)\n"
    "  <Left> <Right> <Up> <Down> <Home> <End> <Del>   grey cursor keys\n"
    "  <BS> <Enter>         Backspace and Enter\n"
    "  <C-Home> <C-End>     Ctrl+Home and Ctrl+End\n"
    "  <lt>                 a literal <\n"
    "  <0xNN>               the raw byte NN (hexadecimal)\n"
    "  <pal T I>            symbol I of palette T (1 lower Greek, 2 upper Greek,\n"
    "                       3 specials, 4 arrows)\n"
    "  <lim> <sum> <prod> <root> <int>   limit, sum, product, root, integral\n"
    "  <paren C> <sparen C> bracket pair opened by C; single bracket C\n"
    "  <acc N>              accent over a line: 1 arrow, 2 bar, 3 hat, 4 check\n"
    "  <iacc N>             accent over a character: 5 dot, 6 two dots\n"
    "  <matrix R C>         matrix of R rows (2-10) and C columns (1-10)\n"
    "  <font N> <size N>    font 0-4 and size 0-3 of the next characters\n"
    "  <macro N>            built-in macro N, 0 to 17\n"
    "  <click X Y>          mouse click at window coordinates (640 x 480, y up)\n"
    "\n"
    "Exit status: 0 success, 1 bad input or an output not written, 2 an unknown option\n"
    "or a missing option argument.\n";

// ---- reading the command line -------------------------------------------

// Decodes UTF-8 into bytes; characters above U+00FF cannot be typed.
bool Latin1(const std::string& utf8, const char* what, std::string* result) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      return Fail(1, std::string("invalid UTF-8 in ") + what);
    }
    if (i + len > utf8.size()) return Fail(1, std::string("invalid UTF-8 in ") + what);
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) return Fail(1, std::string("invalid UTF-8 in ") + what);
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp > 0xFF) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "character U+%04X in %s is not in Latin-1", cp, what);
      return Fail(1, buf);
    }
    out += static_cast<char>(cp);
    i += len;
  }
  *result = out;
  return true;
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
  const std::string where = "<" + tok + ">";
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
    if (!ok) return Fail(1, "bad number '" + tok + "' in " + where);
    return Key(out, static_cast<uint8_t>(std::strtoul(hex.c_str(), nullptr, 16)), 0);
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
      if (tok.size() != n + 1) return Fail(1, "bad bracket in " + where);
      const int par = static_cast<unsigned char>(tok[n]);
      if (name[0] == 'p') return Do(out, [par] { CreateParentes(par); });
      return Do(out, [par] { CreateSingleParentes(par); });
    }
  }
  const std::vector<std::string> w = Words(tok);
  if (w.empty()) return Fail(1, "unknown token " + where + " in --keys");
  const std::string& name = w[0];
  // The numeric arguments of a token, each within its range.
  unsigned a = 0, b = 0;
  auto args = [&](unsigned lo1, unsigned hi1, unsigned lo2 = 0, unsigned hi2 = 0, bool two = false) {
    if (w.size() != (two ? 3u : 2u)) return Fail(1, "wrong number of arguments in " + where);
    return Number(w[1], lo1, hi1, where, &a) && (!two || Number(w[2], lo2, hi2, where, &b));
  };
  if (name == "pal") {
    if (!args(1, 4, 0, 255, true)) return false;
    return Key(out, static_cast<uint8_t>(b), 0, a);
  }
  if (name == "acc") {
    if (!args(AccentArrow, AccentCheck)) return false;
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
    return Do(out, [a] { CurrentFont = a; });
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
  return Fail(1, "unknown token " + where + " in --keys");
}

// A whole --keys script into actions.
bool KeyScript(const std::string& utf8, std::vector<Action>& out) {
  std::string s;
  if (!Latin1(utf8, "--keys", &s)) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') {
      Key(out, static_cast<uint8_t>(s[i]), 0);
      continue;
    }
    // A bracket token may hold '>' as its character: "<paren >>".
    size_t end = s.find('>', i + 1);
    for (const char* name : {"<paren ", "<sparen "}) {
      const size_t n = std::strlen(name);
      if (s.compare(i, n, name) == 0 && i + n + 1 < s.size() && s[i + n + 1] == '>') end = i + n + 1;
    }
    if (end == std::string::npos) return Fail(1, "unterminated token in --keys: " + s.substr(i));
    if (!KeyToken(s.substr(i + 1, end - i - 1), out)) return false;
    i = end;
  }
  return true;
}

enum class Export { Eps, Tex, Bmp };
struct Output {
  Export kind;
  std::string path;
};

struct Options {
  std::vector<Action> actions;
  std::vector<Output> outputs;
  std::string dump;  // "" none, "-" stdout
  unsigned resolution = 100;
  unsigned bmpRes = 300;
  std::string font = "Times New Roman";
  bool paren = false;
  bool help = false, version = false;
};

bool ReadOptions(int argc, char** argv, Options& o) {
  std::string v;
  auto value = [&](int& i) {
    if (i + 1 >= argc) return Fail(2, std::string("option '") + argv[i] + "' needs an argument");
    v = argv[++i];
    return true;
  };
  auto path = [&](int& i, Export kind) {
    if (!value(i)) return false;
    if (v.empty()) return Fail(1, std::string("empty file name for ") + argv[i - 1]);
    if (v.size() >= static_cast<size_t>(CCHMAXPATH)) return Fail(1, "file name too long: " + v);
    o.outputs.push_back({kind, v});
    return true;
  };
  auto dpi = [&](int& i, unsigned* result) {
    if (!value(i)) return false;
    if (v != "100" && v != "150" && v != "300")
      return Fail(1, "bad number '" + v + "' for " + argv[i - 1] + " (100, 150 or 300)");
    *result = static_cast<unsigned>(std::atoi(v.c_str()));
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    bool ok = true;
    if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--keys") {
      ok = value(i) && KeyScript(v, o.actions);
    } else if (a == "--markup") {
      std::string text;
      ok = value(i) && Latin1(v, "--markup", &text);
      if (ok) o.actions.push_back([text] { ProcessMarkup(text); });
    } else if (a == "--resolution") {
      ok = dpi(i, &o.resolution);
    } else if (a == "--bmp-res") {
      ok = dpi(i, &o.bmpRes);
    } else if (a == "--font") {
      ok = value(i);
      if (ok && (v.empty() || v.size() >= sizeof FontName)) ok = Fail(1, "bad font family name for --font");
      o.font = v;
    } else if (a == "--paren") {
      o.paren = true;
    } else if (a == "--dump") {
      ok = value(i);
      if (ok && v.empty()) ok = Fail(1, "empty file name for --dump");
      o.dump = v;
    } else if (a == "--eps") {
      ok = path(i, Export::Eps);
    } else if (a == "--tex") {
      ok = path(i, Export::Tex);
    } else if (a == "--bmp") {
      ok = path(i, Export::Bmp);
    } else {
      ok = Fail(2, "unknown option '" + a + "'");
    }
    if (!ok) return false;
  }
  return true;
}

// ---- the JSON dump ------------------------------------------------------

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (!len || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// A JSON string; text that is not UTF-8 is taken as Latin-1.
std::string Quote(const std::string& s) {
  const bool utf8 = ValidUtf8(s);
  std::string out = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    char buf[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || (!utf8 && c >= 0x80)) {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

void DumpLine(const LineStruct* line, std::string& out);

void DumpSub(const LineStruct* line, std::string& out) {
  if (line)
    DumpLine(line, out);
  else
    out += "null";
}

void DumpItem(const ItemStruct* it, std::string& out) {
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "{\"type\":%u,\"font\":%u,\"size\":%d,\"value\":%u,\"accent\":%u,\"parentes\":%u,"
                "\"xpos\":%d,\"ypos\":%d,\"width\":%d,\"height\":%d,\"current\":%s,",
                it->Type, it->Font, it->Size, it->Value, it->Accent, it->Parentes, it->Xpos, it->Ypos, it->Width,
                it->Height, it == CurrentItem ? "true" : "false");
  out += buf;
  if (it->Type == TypeMatrix) {
    out += "\"cells\":[";
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) {
      if (c != it->ItemPtr1) out += ',';
      DumpLine(c, out);
    }
    out += "]";
  } else {
    out += "\"ptr1\":";
    DumpSub(it->ItemPtr1, out);
    out += ",\"ptr2\":";
    DumpSub(it->ItemPtr2, out);
  }
  out += ",\"ptr3\":";
  DumpSub(it->ItemPtr3, out);
  out += "}";
}

void DumpLine(const LineStruct* line, std::string& out) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "{\"xpos\":%d,\"ypos\":%d,\"ytop\":%d,\"ymin\":%d,\"width\":%d,\"height\":%d,\"nrOfItems\":%u,"
                "\"current\":%s,\"items\":[",
                line->Xpos, line->Ypos, line->Ytop, line->Ymin, line->Width, line->Height, line->NrOfItems,
                line == CurrentLine ? "true" : "false");
  out += buf;
  const ItemStruct* it = line->FirstItem;
  for (unsigned n = 0; n < line->NrOfItems && it; ++n, it = it->NextItem) {
    if (n) out += ',';
    DumpItem(it, out);
  }
  out += "]}";
}

std::string Dump(unsigned long beeps) {
  CalcFormular();
  std::string out;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "{\"resolution\":%u,\"formelSize\":{\"cx\":%ld,\"cy\":%ld},\"currentFont\":%u,\"currentSize\":%u,"
                "\"accent\":%u,\"beeps\":%lu,\"messages\":[",
                Resolution, static_cast<long>(FormelSize.cx), static_cast<long>(FormelSize.cy), CurrentFont,
                CurrentSize, Accent, beeps);
  out += buf;
  for (size_t i = 0; i < headless::Boxes.size(); ++i) {
    if (i) out += ',';
    out += "{\"title\":" + Quote(headless::Boxes[i].title) + ",\"text\":" + Quote(headless::Boxes[i].text) + "}";
  }
  out += "],\"lines\":[";
  const LineStruct* line = Formel->FirstLine;
  for (unsigned n = 0; n < Formel->NrOfLines && line; ++n, line = line->NextLine) {
    if (n) out += ',';
    DumpLine(line, out);
  }
  out += "]}\n";
  return out;
}

// Writes the text to a temporary file beside the target and renames it over
// the target, so that a failed write leaves no partial file.
bool WriteWhole(const std::string& path, const std::string& text) {
  if (path == "-") {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      return Fail(1, "cannot write the dump to standard output");
    return true;
  }
  std::string tmp = path + ".tmpXXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return Fail(1, "cannot write " + path + ": " + std::strerror(errno));
  // The temporary file is private; the dump gets the usual mode of a new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* f = fdopen(fd, "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = f && std::fclose(f) == 0 && ok;
  if (!f) close(fd);
  int err = errno;
  if (ok && std::rename(name.data(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::remove(name.data());
    return Fail(1, "cannot write " + path + ": " + std::strerror(err));
  }
  return true;
}

// ---- the run ------------------------------------------------------------

// "title: text"; a title that ends in a colon already ("Save Error:") gets no second one.
void PrintBox(const headless::Box& box) {
  const bool colon = !box.title.empty() && box.title.back() == ':';
  std::fprintf(stderr, "%s%s %s\n", box.title.c_str(), colon ? "" : ":", box.text.c_str());
}

// Without windows the online-keys window and the popup menu open and close
// invisibly, so that F1 and F9 show nothing.
HWND NoDialog(HWND, HWND, PFNWP, HMODULE, ULONG, void*) { return 1; }
BOOL NoDismiss(HWND, ULONG) { return TRUE; }
BOOL NoMenu(HWND, HWND, HWND, LONG, LONG, LONG, ULONG) { return TRUE; }

// Runs one export through its file dialog, answered with the path; a
// "Save Error:" box means the file was not written.
bool RunExport(const Output& out) {
  const size_t boxes = headless::Boxes.size();
  headless::FileAnswers.assign(1, out.path);
  switch (out.kind) {
    case Export::Eps: SaveAsEPS(); break;
    case Export::Tex: SaveAsTEX(); break;
    case Export::Bmp: SaveAsBitmap(); break;
  }
  const bool asked = headless::FileAnswers.empty();
  headless::FileAnswers.clear();
  for (size_t i = boxes; i < headless::Boxes.size(); ++i)
    if (headless::Boxes[i].title == "Save Error:") return Fail(1, out.path + " was not written");
  if (!asked) return Fail(1, out.path + " was not written");
  return true;
}

bool Run(const Options& o) {
  std::snprintf(FontName, sizeof FontName, "%s", o.font.c_str());
  Resolution = o.resolution;
  SaveRes = o.bmpRes;
  Paren = o.paren ? 1 : 0;
  Ruler = 0;

  headless::Reset();
  headless::OnMessageBox = PrintBox;
  WinBackend backend{};
  backend.LoadDlg = NoDialog;
  backend.DismissDlg = NoDismiss;
  backend.PopupMenu = NoMenu;
  WinSetBackend(&backend);
  const unsigned long beeps0 = platform::BeepCount;

  if (!StartHeadless()) return Fail(1, "the empty formula could not be made");
  // As the editor starts: a space and a Backspace set the fonts up and lay out
  // the empty formula.
  FirstTime = 1;
  ProcessKeyboard(0x20, 0, 0);
  ProcessKeyboard(8, 0, 0);
  // A text family that cannot be loaded (its box is printed) fails the run.
  for (const headless::Box& box : headless::Boxes)
    if (box.title == "Unable to load current font:") return Fail(1, "the font family '" + o.font + "' cannot be loaded");

  for (const Action& a : o.actions) a();
  for (const Output& out : o.outputs)
    if (!RunExport(out)) return false;
  return o.dump.empty() || WriteWhole(o.dump, Dump(platform::BeepCount - beeps0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    // Nothing to do: how to use it, as for any other command-line mistake.
    std::fputs(Usage, stderr);
    return 2;
  }
  Options o;
  bool ok = ReadOptions(argc, argv, o);
  if (ok && o.help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (ok && o.version) {
    std::printf("%s %s\n", Program, VURK2_VERSION);
    return 0;
  }
  if (ok) ok = Run(o);
  WinSetBackend(nullptr);
  ReleaseFormula();
  if (ok) return 0;
  std::fprintf(stderr, "%s: %s\n", Program, failure.message.c_str());
  if (failure.status == 2) std::fprintf(stderr, "Try '%s --help' for more information.\n", Program);
  return failure.status;
}
