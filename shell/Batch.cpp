// The batch converter vurk2-batch: replays typed keys, structure commands and
// markup through the editor's own operations on a window-less editor, then
// writes what it built (EPS, LaTeX, BMP, and a JSON dump of the tree with its
// layout). It is how a user scripts formula images and how the end-to-end
// tests drive the whole system. It reads and writes no configuration file.
//
// The whole command line is checked before anything is replayed, so that a
// bad token or number ends the run before any output exists. Exit status: 0
// success; 1 bad input (unknown token, bad number) or an output that could not
// be written, or input nesting structures deeper than the limit of the formula
// model (MaxDepth); 2 an unknown option or a missing option argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "export/OutFile.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "macros/Macro.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "shell/KeyScript.h"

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
    "Output (written after the replay, any number; FILE - is standard output):\n"
    "  --dump FILE          the formula as JSON after a last layout pass\n"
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
    "Exit status: 0 success, 1 bad input (nesting deeper than 100 levels included) or an\n"
    "output not written, 2 an unknown option or a missing option argument.\n";

// ---- reading the command line -------------------------------------------

enum class Export { Eps, Tex, Bmp };
struct Output {
  Export kind;
  std::string path;
};

using Action = KeyAction;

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
      std::string error;
      ok = value(i) && (ReadKeyScript(v, o.actions, &error) || Fail(1, error));
    } else if (a == "--markup") {
      std::string text, error;
      ok = value(i) && (Latin1(v, "--markup", &text, &error) || Fail(1, error));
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

// Writes the dump through the exports' output path, so that it treats its
// target by kind the same way ("-" standard output, a device written in place,
// a regular file replaced atomically with its mode kept).
bool WriteWhole(const std::string& path, const std::string& text) {
  if (!OpenExportFile(path.c_str())) return Fail(1, "cannot write " + ExportFailure());
  OutBytes(text.data(), text.size());
  if (!CloseExportFile()) return Fail(1, "cannot write " + ExportFailure());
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
  SyncExportFiles = false;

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

  const unsigned long depthRefusals0 = DepthRefusals;
  for (const Action& a : o.actions) a();
  // A structure refused at the nesting limit leaves the rest of the input at
  // the wrong level: the run fails before any output exists.
  if (DepthRefusals != depthRefusals0) {
    char buf[160];
    const unsigned long n = DepthRefusals - depthRefusals0;
    std::snprintf(buf, sizeof buf, "nesting deeper than %u levels refused (%lu time%s); nothing written", MaxDepth, n,
                  n == 1 ? "" : "s");
    return Fail(1, buf);
  }
  for (const Output& out : o.outputs)
    if (!RunExport(out)) return false;
  return o.dump.empty() || WriteWhole(o.dump, Dump(platform::BeepCount - beeps0));
}

}  // namespace

int main(int argc, char** argv) {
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
  // No exception leaves the converter: memory that runs out where the core
  // does not check it ends the run with a message and no further output.
  try {
    if (ok) ok = Run(o);
  } catch (const std::bad_alloc&) {
    AbandonExportFile();
    ok = Fail(1, "out of memory");
  } catch (const std::exception& e) {
    AbandonExportFile();
    ok = Fail(1, std::string("internal error: ") + e.what());
  }
  WinSetBackend(nullptr);
  ReleaseFormula();
  if (ok) return 0;
  std::fprintf(stderr, "%s: %s\n", Program, failure.message.c_str());
  if (failure.status == 2) std::fprintf(stderr, "Try '%s --help' for more information.\n", Program);
  return failure.status;
}
