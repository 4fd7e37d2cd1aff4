// The batch converter vurk2-batch: replays typed keys, structure commands,
// markup, LaTeX and loaded files through the editor's own operations on a
// window-less editor, then writes what it built (EPS, LaTeX, MathML, BMP,
// PNG, SVG, PDF, the .vurk file, and a JSON dump of the tree with its
// layout). It is how a user scripts formula images and how the end-to-end
// tests drive the whole system. It reads and writes no configuration file.
//
// The whole command line is checked before anything is replayed, so that a
// bad token or number ends the run before any output exists. Exit status: 0
// success; 1 bad input (unknown token, bad number) or an output that could not
// be written, or input nesting structures deeper than the limit of the formula
// model (MaxDepth); 2 an unknown option or a missing option argument.
//
// With --list FILE every line of FILE is one formula, replayed from an empty
// formula, and every output name is a pattern numbered by the line (out%04d.bmp):
// a thousand formulas cost one start-up. A bad line is reported with its line
// number and skipped; the exit status is then 1.
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/DisplayList.h"
#include "display/Globals.h"
#include "display/MathFont.h"
#include "display/MathLayout.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Matrix.h"
#include "editor/Host.h"
#include "editor/Process.h"
#include "editor/Select.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "formula/Utf8.h"
#include "export/FormulaFile.h"
#include "export/OutFile.h"
#include "export/Cairo.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "export/WriteMathML.h"
#include "macros/LaTeXIn.h"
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
    "  --load FILE          replace the formula by the one in FILE (a .vurk file, or\n"
    "                       an EPS, LaTeX, PNG, SVG or PDF export carrying it)\n"
    "  --list FILE          one formula a line of FILE, each from an empty formula;\n"
    "                       every output name then holds one %d (with flags and\n"
    "                       width, e.g. out/f%04d.bmp), numbered by the line from 1;\n"
    "                       %% is a literal %\n"
    "  --list-kind KIND     how the lines of --list are read: keys (default), markup\n"
    "                       or latex\n"
    "  --latex TEXT         insert LaTeX math TEXT (UTF-8) at the caret\n"
    "  --latex-file FILE    insert the LaTeX math in FILE at the caret\n"
    "  --latex-preamble FILE  the user's macros for every LaTeX read: the\n"
    "                       definitions in FILE, e.g. a document's preamble\n"
    "                       (\\newcommand, \\def, \\DeclareMathOperator ...; the rest\n"
    "                       is passed over)\n"
    "  --latex-lenient      read what can be read of the LaTeX, the rest as plain\n"
    "                       text, and list what was read so on stderr\n"
    "Settings:\n"
    "  --resolution DPI     screen resolution: 100, 150 or 300 (default 100)\n"
    "  --font FAMILY        text font family (default Times New Roman)\n"
    "  --paren              typed ( [ { build bracket structures\n"
    "Output (written after the replay, any number; FILE - is standard output):\n"
    "  --dump FILE          the formula as JSON after a last layout pass\n"
    "  --eps FILE           Encapsulated PostScript\n"
    "  --tex FILE           a LaTeX fragment\n"
    "  --mathml FILE        presentation MathML (UTF-8 XML)\n"
    "  --png FILE           an antialiased PNG file\n"
    "  --png-res DPI        resolution of PNG files: 72 to 2400 (default 300)\n"
    "  --png-background B   transparent (default) or white\n"
    "  --svg FILE           an SVG file, glyphs as outlines\n"
    "  --pdf FILE           a one-page PDF file, fonts embedded\n"
    "  --bmp FILE           a monochrome BMP file\n"
    "  --save FILE          the formula as a .vurk file, to be loaded again\n"
    "  --bmp-res DPI        resolution of BMP files: 100, 150 or 300 (default 300)\n"
    "  --style S            typeset the formula in style classic or math (default:\n"
    "                       the formula's own, classic for a new one)\n"
    "  --math-font NAME     the math style's OpenType math font (default Latin\n"
    "                       Modern Math; TeX Gyre Termes, Pagella, Bonum, Schola\n"
    "                       or DejaVu Math)\n"
    "  --point-size PT      the font size in points: the math style's (default 10),\n"
    "                       the classic style's largest size (default 24)\n"
    "  --inline             set the math style's formulas in text style\n"
    "  --help               print this help and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "Key tokens in SCRIPT (other characters are typed, any Unicode one included):\n"
    "  <F1> .. <F9>         function keys (F2 subscript, F3 superscript, F4 root,\n"
    "                       F5 fraction, F6 fraction without bar, F7 parentheses,\n"
    "                       F8 integral)\n"
    "  <Left> <Right> <Up> <Down> <Home> <End> <Del>   grey cursor keys\n"
    "  <BS> <Enter>         Backspace and Enter\n"
    "  <C-Home> <C-End>     Ctrl+Home and Ctrl+End\n"
    "  <lt>                 a literal <\n"
    "  <0xNN>               the raw byte NN (hexadecimal)\n"
    "  <pal T I>            symbol I of palette T (1 lower Greek, 2 upper Greek,\n"
    "                       3 specials, 4 arrows, 5 arrows and harpoons,\n"
    "                       6 relations, 7 sets and logic, 8 alphabets)\n"
    "  <\\NAME>              backslash command NAME: a sign (<\\alpha>) or a\n"
    "                       structure (<\\frac>), as the equation window types it\n"
    "  <lim> <sum> <prod> <root> <int>   limit, sum, product, root, integral\n"
    "  <paren C> <sparen C> bracket pair opened by C; single bracket C\n"
    "  <acc N>              accent over a line: 1 arrow, 2 bar, 3 hat, 4 check,\n"
    "                       7 tilde, 8 wide tilde, 9 breve, 10 acute, 11 grave,\n"
    "                       12 ring, 13 left arrow, 14 left-right arrow, 15 underline,\n"
    "                       16 overbrace, 17 underbrace (content, then label),\n"
    "                       18 frame, 19 phantom, 20 hphantom, 21 vphantom\n"
    "  <iacc N>             accent over a character: 5 dot, 6 two dots\n"
    "  <matrix R C>         matrix of R rows (2-50) and C columns (1-50)\n"
    "  <font N> <size N>    font 0-4 and size 0-3 of the next characters\n"
    "  <macro N>            built-in macro N, 0 to 17\n"
    "  <click X Y>          mouse click at window coordinates (640 x 480, y up)\n"
    "  <undo> <redo>        undo the last step (each token, --markup or --load is\n"
    "                       one), redo the last undone one\n"
    "  <S-Left> <S-Right> <S-Home> <S-End>   select items on the caret's line\n"
    "  <cut> <copy> <paste> the run's own clipboard (copy with nothing selected:\n"
    "                       the whole formula)\n"
    "\n"
    "Exit status: 0 success, 1 bad input (nesting deeper than 100 levels included) or an\n"
    "output not written (with --list: some line failed), 2 an unknown option, a missing\n"
    "option argument or --list together with --keys or --markup.\n";

// ---- reading the command line -------------------------------------------

using Action = KeyAction;

// --load: the file's formula replaces the one built so far; a file that is
// refused ends the run (nothing is written), warnings go to stderr. Once the
// run has failed, later actions do nothing.
void LoadAction(const std::string& path) {
  if (failure.status != 0) return;
  std::string error;
  std::vector<std::string> warnings;
  if (!LoadFormulaFile(path, &error, &warnings)) {
    Fail(1, error);
    return;
  }
  for (const std::string& w : warnings) std::fprintf(stderr, "%s: warning: %s\n", Program, w.c_str());
}

// ---- formula lists -------------------------------------------------------

// One line of a --list file into actions, by the kind of the list.
bool KeysLine(const std::string& utf8, std::vector<Action>& out) {
  std::string error;
  return ReadKeyScript(utf8, out, &error) || Fail(1, error);
}

bool MarkupLine(const std::string& utf8, std::vector<Action>& out) {
  std::string text, error;
  if (!Latin1(utf8, "--markup", &text, &error)) return Fail(1, error);
  out.push_back([text] { ProcessMarkup(text); });
  return true;
}

bool LaTeXInput(const std::string& option, const std::string& arg, std::vector<Action>& out);
bool LatexLine(const std::string& utf8, std::vector<Action>& out) { return LaTeXInput("--latex", utf8, out); }

// The kinds --list-kind names; a kind without a reader is known but refused.
// A new kind is a new row.
struct ListKind {
  const char* name;
  bool (*read)(const std::string& utf8, std::vector<Action>& out);
};
constexpr ListKind ListKinds[] = {
    {"keys", KeysLine},
    {"markup", MarkupLine},
    {"latex", LatexLine},
};

// An output name pattern of a --list run: literal text around one integer
// conversion, which is formatted here by printf's rules for a positive number
// (the user's text is never a format string).
struct NamePattern {
  std::string prefix, suffix;  // %% already made %
  bool left = false, zero = false, plus = false, space = false;
  unsigned width = 0;
  int precision = -1;  // -1: none
};

// Writer threads of a --list run: one core is left for the layout. Past
// eight, the file system's work on one directory of new files hardly scales
// (the directory is locked while a name goes in); a run writing PNG files
// takes up to twelve, since its writers also draw and compress the pictures
// (more only contend for the directory).
// The cores counted are those of the process's CPU set (taskset, a
// container's cpuset), not the machine's: threads beyond it only take turns.
unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned WriteBehindThreads(bool drawing) {
  const unsigned cores = UsableCores();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, drawing ? 12u : 8u);
}

constexpr unsigned MaxPatternField = 64;  // the largest width or precision

// Reads PATTERN: exactly one %d or %i with flags - 0 + blank, a width and a
// precision of at most MaxPatternField; %% is a %; any other % is refused.
bool ReadPattern(const std::string& text, const std::string& option, NamePattern* p) {
  const std::string bad = "bad name pattern '" + text + "' for " + option + ": ";
  NamePattern r;
  bool seen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string& lit = seen ? r.suffix : r.prefix;
    if (text[i] != '%') {
      lit += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      lit += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (; j < text.size() && std::strchr("-0+ ", text[j]); ++j) {
      r.left |= text[j] == '-';
      r.zero |= text[j] == '0';
      r.plus |= text[j] == '+';
      r.space |= text[j] == ' ';
    }
    auto field = [&](unsigned* v) {
      size_t k = j;
      unsigned long n = 0;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - k < 4) n = n * 10 + (text[j++] - '0');
      *v = static_cast<unsigned>(n);
      return n <= MaxPatternField && !(j < text.size() && text[j] >= '0' && text[j] <= '9');
    };
    if (!field(&r.width)) return Fail(1, bad + "width or precision above " + std::to_string(MaxPatternField));
    if (j < text.size() && text[j] == '.') {
      ++j;
      unsigned prec = 0;
      if (!field(&prec)) return Fail(1, bad + "width or precision above " + std::to_string(MaxPatternField));
      r.precision = static_cast<int>(prec);
    }
    if (j >= text.size() || (text[j] != 'd' && text[j] != 'i'))
      return Fail(1, bad + "only %d (with flags, width and precision) and %% may follow a %");
    if (seen) return Fail(1, bad + "it must hold exactly one %d");
    seen = true;
    i = j;
  }
  if (!seen) return Fail(1, bad + "it must hold exactly one %d");
  *p = r;
  return true;
}

// The name of formula n (from 1): printf's %d of the pattern for n >= 0.
std::string Expand(const NamePattern& p, unsigned long n) {
  std::string digits = std::to_string(n);
  if (p.precision >= 0 && digits.size() < static_cast<size_t>(p.precision))
    digits.insert(0, static_cast<size_t>(p.precision) - digits.size(), '0');
  if (p.precision == 0 && n == 0) digits.clear();
  const std::string sign = p.plus ? "+" : p.space ? " " : "";
  std::string field = sign + digits;
  if (field.size() < p.width) {
    const size_t pad = p.width - field.size();
    if (p.left)
      field.append(pad, ' ');
    else if (p.zero && p.precision < 0)
      field.insert(sign.size(), pad, '0');
    else
      field.insert(0, pad, ' ');
  }
  return p.prefix + field + p.suffix;
}

enum class Export { Eps, Tex, Bmp, MathML, Vurk, Png, Svg, Pdf };
struct Output {
  Export kind;
  std::string path;
  const char* option;  // "--eps" ...
  NamePattern pattern;  // with --list
};


struct Options {
  std::vector<Action> actions;
  std::vector<Output> outputs;
  std::string dump;  // "" none, "-" stdout
  NamePattern dumpPattern;  // with --list
  unsigned resolution = 100;
  unsigned bmpRes = 300;
  unsigned pngRes = 300;
  bool pngWhite = false;
  std::string font = "Times New Roman";
  bool paren = false;
  int style = -1;  // --style: StyleClassic or StyleMath; -1 the formula's own
  bool help = false, version = false;
  std::string list;  // "" none
  const ListKind* listKind = &ListKinds[0];
  bool replays = false;  // --keys, --markup or --load given
};

// --latex-lenient: LaTeX is read as the dialog's read-what-you-can reads it.
bool LaTeXLenient = false;

// The text of a LaTeX file, up to a byte more than the reader takes (so that
// the reader refuses a longer one itself).
bool ReadLaTeXFile(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Fail(1, "cannot read " + path + ": " + std::strerror(errno));
  text->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text->size() <= LaTeXMaxBytes) text->append(buf, n);
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return Fail(1, "cannot read " + path);
  return true;
}

// A --latex text or the contents of a --latex-file, inserted at the caret
// when its turn comes; a text that cannot be read ends the run before any
// output is written. With --latex-lenient what was read as plain text is
// listed on stderr, one line each.
bool LaTeXInput(const std::string& option, const std::string& arg, std::vector<Action>& out) {
  std::string text = arg;
  if (option == "--latex-file" && !ReadLaTeXFile(arg, &text)) return false;
  out.push_back([option, text] {
    LaTeXReport report;
    if (!InsertLaTeX(text, LaTeXLenient, &report)) {
      Fail(1, option + ": " + report.Text());
      return;
    }
    for (const std::string& k : report.skipped)
      std::fprintf(stderr, "%s: %s: read as plain text: %s\n", Program, option.c_str(), k.c_str());
  });
  return true;
}

// ---- the option table ----------------------------------------------------

// One row per option: its name, whether it takes an argument, and the handler
// that checks the argument and records it in the options. A handler returns
// false after Fail. A new option is a new row and its handler.
struct OptionRow {
  const char* name;
  bool takesValue;
  bool (*handle)(Options& o, const char* name, const std::string& v);
};

// An output file option: a non-empty name shorter than CCHMAXPATH.
template <Export kind>
bool OutputOption(Options& o, const char* name, const std::string& v) {
  if (v.empty()) return Fail(1, std::string("empty file name for ") + name);
  if (v.size() >= static_cast<size_t>(CCHMAXPATH)) return Fail(1, "file name too long: " + v);
  o.outputs.push_back({kind, v, name, {}});
  return true;
}

// A screen or bitmap resolution: one of the three the fonts are made for.
template <unsigned Options::*field>
bool DpiOption(Options& o, const char* name, const std::string& v) {
  if (v != "100" && v != "150" && v != "300")
    return Fail(1, "bad number '" + v + "' for " + name + " (100, 150 or 300)");
  o.*field = static_cast<unsigned>(std::atoi(v.c_str()));
  return true;
}

// A file name that may not be empty (--load, --list, --dump).
bool NonEmptyName(const char* name, const std::string& v) {
  return !v.empty() || Fail(1, std::string("empty file name for ") + name);
}

const OptionRow OptionTable[] = {
    {"--help", false, [](Options& o, const char*, const std::string&) { return o.help = true; }},
    {"--version", false, [](Options& o, const char*, const std::string&) { return o.version = true; }},
    {"--keys", true,
     [](Options& o, const char*, const std::string& v) {
       o.replays = true;
       std::string error;
       return ReadKeyScript(v, o.actions, &error) || Fail(1, error);
     }},
    {"--markup", true,
     [](Options& o, const char*, const std::string& v) {
       o.replays = true;
       std::string text, error;
       if (!Latin1(v, "--markup", &text, &error)) return Fail(1, error);
       o.actions.push_back([text] { ProcessMarkup(text); });
       return true;
     }},
    {"--load", true,
     [](Options& o, const char* name, const std::string& v) {
       o.replays = true;
       if (!NonEmptyName(name, v)) return false;
       o.actions.push_back([path = v] { LoadAction(path); });
       return true;
     }},
    {"--save", true, OutputOption<Export::Vurk>},
    {"--list", true,
     [](Options& o, const char* name, const std::string& v) {
       o.list = v;
       return NonEmptyName(name, v);
     }},
    {"--list-kind", true,
     [](Options& o, const char*, const std::string& v) {
       const ListKind* kind = nullptr;
       for (const ListKind& k : ListKinds)
         if (v == k.name) kind = &k;
       if (!kind) return Fail(1, "unknown list kind '" + v + "' for --list-kind (keys, markup or latex)");
       if (!kind->read) return Fail(1, "--list-kind " + v + " is not supported yet");
       o.listKind = kind;
       return true;
     }},
    {"--latex", true,
     [](Options& o, const char* name, const std::string& v) {
       o.replays = true;
       return LaTeXInput(name, v, o.actions);
     }},
    {"--latex-file", true,
     [](Options& o, const char* name, const std::string& v) {
       o.replays = true;
       return LaTeXInput(name, v, o.actions);
     }},
    {"--latex-preamble", true,
     [](Options&, const char*, const std::string& v) {
       std::string text;
       if (!ReadLaTeXFile(v, &text)) return false;
       SetLaTeXMacros(text);
       return true;
     }},
    {"--latex-lenient", false, [](Options&, const char*, const std::string&) { return LaTeXLenient = true; }},
    {"--png-res", true,
     [](Options& o, const char*, const std::string& v) {
       char* end = nullptr;
       const long n = std::strtol(v.c_str(), &end, 10);
       if (v.empty() || *end || !std::isdigit((unsigned char)v[0]) || n < (long)MinPngRes || n > (long)MaxPngRes)
         return Fail(1, "bad number '" + v + "' for --png-res (72 to 2400)");
       o.pngRes = (unsigned)n;
       return true;
     }},
    {"--png-background", true,
     [](Options& o, const char*, const std::string& v) {
       if (v != "white" && v != "transparent")
         return Fail(1, "bad value '" + v + "' for --png-background (white or transparent)");
       o.pngWhite = v == "white";
       return true;
     }},
    {"--png", true, OutputOption<Export::Png>},
    {"--svg", true, OutputOption<Export::Svg>},
    {"--pdf", true, OutputOption<Export::Pdf>},
    {"--resolution", true, DpiOption<&Options::resolution>},
    {"--bmp-res", true, DpiOption<&Options::bmpRes>},
    {"--font", true,
     [](Options& o, const char*, const std::string& v) {
       if (v.empty() || v.size() >= sizeof FontName) return Fail(1, "bad font family name for --font");
       o.font = v;
       return true;
     }},
    {"--paren", false, [](Options& o, const char*, const std::string&) { return o.paren = true; }},
    {"--dump", true,
     [](Options& o, const char* name, const std::string& v) {
       o.dump = v;
       return NonEmptyName(name, v);
     }},
    {"--eps", true, OutputOption<Export::Eps>},
    {"--tex", true, OutputOption<Export::Tex>},
    {"--mathml", true, OutputOption<Export::MathML>},
    {"--bmp", true, OutputOption<Export::Bmp>},
    {"--style", true,
     [](Options& o, const char*, const std::string& v) {
       if (v != "classic" && v != "math") return Fail(1, "bad value '" + v + "' for --style (classic or math)");
       o.style = v == "math" ? StyleMath : StyleClassic;
       return true;
     }},
    {"--math-font", true,
     [](Options&, const char*, const std::string& v) {
       if (!MathFont::Get(v)) return Fail(1, "the math font '" + v + "' cannot be found");
       CurrentMathSettings.font = v;
       return true;
     }},
    {"--point-size", true,
     [](Options&, const char*, const std::string& v) {
       // Digits with at most one decimal point.
       const bool plain = !v.empty() && v.find_first_not_of("0123456789.") == std::string::npos &&
                          std::count(v.begin(), v.end(), '.') <= 1 && std::isdigit((unsigned char)v[0]);
       const double pt = plain ? std::strtod(v.c_str(), nullptr) : 0;
       if (!plain || !(pt >= 4 && pt <= 100))
         return Fail(1, "bad number '" + v + "' for --point-size (4 to 100)");
       CurrentMathSettings.pointSize = pt;
       ClassicPointSize = pt;
       return true;
     }},
    {"--inline", false,
     [](Options&, const char*, const std::string&) { return CurrentMathSettings.inlineStyle = true; }},
};

// Reads the command line through the option table; a list run's output names
// are then checked as patterns.
bool ReadOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const OptionRow* row = nullptr;
    for (const OptionRow& r : OptionTable)
      if (a == r.name) row = &r;
    if (!row) return Fail(2, "unknown option '" + a + "'");
    std::string v;
    if (row->takesValue) {
      if (i + 1 >= argc) return Fail(2, "option '" + a + "' needs an argument");
      v = argv[++i];
    }
    if (!row->handle(o, row->name, v)) return false;
  }
  if (o.list.empty()) return true;
  // A list run: every output name is a pattern, checked before any line runs.
  if (o.replays) return Fail(2, "--list cannot be combined with --keys, --markup, --latex or --load");
  for (Output& out : o.outputs)
    if (!ReadPattern(out.path, out.option, &out.pattern)) return false;
  return o.dump.empty() || ReadPattern(o.dump, "--dump", &o.dumpPattern);
}

// ---- the JSON dump ------------------------------------------------------

// A JSON string; text that is not UTF-8 is taken as Latin-1.
std::string Quote(const std::string& s) {
  const bool utf8 = IsUtf8(s);
  std::string out = "\"";
  static constexpr char hex[] = "0123456789abcdef";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || (!utf8 && c >= 0x80)) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// The dump goes out through a buffer of its own, handed to the output 64 KB
// at a time: a 2,000-term formula's dump is 2.5 MB, and building it whole in
// a string cost more than everything else of such a run.
class DumpOut {
 public:
  explicit DumpOut(OutStream& out) : out_(out) {}
  ~DumpOut() { Flush(); }

  // A constant piece of text.
  template <size_t N>
  void Lit(const char (&text)[N]) {
    Put(text, N - 1);
  }
  void Put(const char* text, size_t n) {
    if (n > sizeof buf_ - used_) {
      Flush();
      if (n > sizeof buf_) {
        out_.Put(text, n);
        return;
      }
    }
    std::memcpy(buf_ + used_, text, n);
    used_ += n;
  }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  void Flush() {
    if (used_) out_.Put(buf_, used_);
    used_ = 0;
  }

 private:
  OutStream& out_;
  char buf_[65536];
  size_t used_ = 0;
};

// A record's fixed part is put together in a local buffer, where the compiler
// keeps the write position in a register, and handed on in one piece. A
// number is written in decimal as %d, %u, %ld or %lu print it (the caller
// passes the type the field has in the dump).
template <size_t N>
char* Lit(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}
template <typename T>
char* Num(char* p, T v) {
  return std::to_chars(p, p + 24, v).ptr;
}

void DumpLine(const LineStruct* line, DumpOut& out);

void DumpSub(const LineStruct* line, DumpOut& out) {
  if (line)
    DumpLine(line, out);
  else
    out.Lit("null");
}

void DumpItem(const ItemStruct* it, DumpOut& out) {
  char rec[400];  // ten keys (under 120 bytes), ten numbers of at most 11 characters, the flag
  char* p = Num(Lit(rec, "{\"type\":"), static_cast<unsigned>(it->Type));
  p = Num(Lit(p, ",\"font\":"), static_cast<unsigned>(it->Font));
  p = Num(Lit(p, ",\"size\":"), static_cast<int>(it->Size));
  p = Num(Lit(p, ",\"value\":"), static_cast<unsigned>(it->Value));
  p = Num(Lit(p, ",\"accent\":"), static_cast<unsigned>(it->Accent));
  p = Num(Lit(p, ",\"parentes\":"), static_cast<unsigned>(it->Parentes));
  p = Num(Lit(p, ",\"xpos\":"), static_cast<int>(it->Xpos));
  p = Num(Lit(p, ",\"ypos\":"), static_cast<int>(it->Ypos));
  p = Num(Lit(p, ",\"width\":"), static_cast<int>(it->Width));
  p = Num(Lit(p, ",\"height\":"), static_cast<int>(it->Height));
  p = it == CurrentItem ? Lit(p, ",\"current\":true,") : Lit(p, ",\"current\":false,");
  if (it->Type == TypeMatrix) {
    p = Lit(p, "\"cells\":[");
    out.Put(rec, static_cast<size_t>(p - rec));
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) {
      if (c != it->ItemPtr1) out.Lit(",");
      DumpLine(c, out);
    }
    out.Lit("]");
  } else if (!it->ItemPtr1 && !it->ItemPtr2 && !it->ItemPtr3) {  // most items: no sub-lines
    p = Lit(p, "\"ptr1\":null,\"ptr2\":null,\"ptr3\":null}");
    out.Put(rec, static_cast<size_t>(p - rec));
    return;
  } else {
    p = Lit(p, "\"ptr1\":");
    out.Put(rec, static_cast<size_t>(p - rec));
    DumpSub(it->ItemPtr1, out);
    out.Lit(",\"ptr2\":");
    DumpSub(it->ItemPtr2, out);
  }
  out.Lit(",\"ptr3\":");
  DumpSub(it->ItemPtr3, out);
  out.Lit("}");
}

void DumpLine(const LineStruct* line, DumpOut& out) {
  char rec[320];
  char* p = Num(Lit(rec, "{\"xpos\":"), static_cast<int>(line->Xpos));
  p = Num(Lit(p, ",\"ypos\":"), static_cast<int>(line->Ypos));
  p = Num(Lit(p, ",\"ytop\":"), static_cast<int>(line->Ytop));
  p = Num(Lit(p, ",\"ymin\":"), static_cast<int>(line->Ymin));
  p = Num(Lit(p, ",\"width\":"), static_cast<int>(line->Width));
  p = Num(Lit(p, ",\"height\":"), static_cast<int>(line->Height));
  p = Num(Lit(p, ",\"nrOfItems\":"), static_cast<unsigned>(line->NrOfItems));
  p = line == CurrentLine ? Lit(p, ",\"current\":true,\"items\":[") : Lit(p, ",\"current\":false,\"items\":[");
  out.Put(rec, static_cast<size_t>(p - rec));
  const ItemStruct* it = line->FirstItem;
  for (unsigned n = 0; n < line->NrOfItems && it; ++n, it = it->NextItem) {
    if (n) out.Lit(",");
    DumpItem(it, out);
  }
  out.Lit("]}");
}

// The window's formula as laid out at the screen's metrics, with the editing
// state and the messages of the run, as JSON to the stream. The
// replay's view work is done by now (the exports lay out copies), so the
// tree's layout is the current one.
void Dump(OutStream& stream, unsigned long beeps) {
  if (ViewPending()) FlushView();
  DumpOut out(stream);
  char head[200];
  char* p = Num(Lit(head, "{\"resolution\":"), static_cast<unsigned>(Resolution));
  p = Num(Lit(p, ",\"formelSize\":{\"cx\":"), static_cast<long>(EqView.size.cx));
  p = Num(Lit(p, ",\"cy\":"), static_cast<long>(EqView.size.cy));
  p = Num(Lit(p, "},\"currentFont\":"), static_cast<unsigned>(CurrentFont));
  p = Num(Lit(p, ",\"currentSize\":"), static_cast<unsigned>(CurrentSize));
  p = Num(Lit(p, ",\"accent\":"), static_cast<unsigned>(Accent));
  p = Num(Lit(p, ",\"beeps\":"), beeps);
  p = Lit(p, ",\"messages\":[");
  out.Put(head, static_cast<size_t>(p - head));
  for (size_t i = 0; i < headless::Boxes.size(); ++i) {
    if (i) out.Lit(",");
    out.Lit("{\"title\":");
    out.Put(Quote(headless::Boxes[i].title));
    out.Lit(",\"text\":");
    out.Put(Quote(headless::Boxes[i].text));
    out.Lit("}");
  }
  out.Lit("],\"lines\":[");
  const LineStruct* line = Formel->FirstLine;
  for (unsigned n = 0; n < Formel->NrOfLines && line; ++n, line = line->NextLine) {
    if (n) out.Lit(",");
    DumpLine(line, out);
  }
  out.Lit("]}\n");
}

// Writes the dump through the exports' output path, so that it treats its
// target by kind the same way ("-" standard output, a device written in place,
// a regular file replaced atomically with its mode kept).
bool WriteDump(const std::string& path, unsigned long beeps) {
  ExportFile out;
  if (!out.Open(path.c_str())) return Fail(1, "cannot write " + ExportFailure());
  Dump(out, beeps);
  if (!out.Close()) return Fail(1, "cannot write " + ExportFailure());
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

// Runs one export; its status says whether the file was written, and a
// failure is printed as the editor's "Save Error:" box would show it.
bool RunExport(const Output& out, const Options& o) {
  ExportStatus status;
  switch (out.kind) {
    case Export::Png: status = WritePNGFile(out.path.c_str(), o.pngRes, o.pngWhite); break;
    case Export::Svg: status = WriteSVGFile(out.path.c_str()); break;
    case Export::Pdf: status = WritePDFFile(out.path.c_str()); break;
    case Export::Eps: status = WriteEPSFile(out.path.c_str()); break;
    case Export::Bmp: status = WriteBitmapFile(out.path.c_str(), SaveRes); break;
    case Export::Tex: status = WriteTeXFile(out.path.c_str()); break;
    case Export::MathML: status = WriteMathMLFile(out.path.c_str()); break;
    case Export::Vurk: {
      std::string error;
      return SaveFormulaFile(out.path, &error) || Fail(1, error);
    }
  }
  if (!status.ok) {
    PrintBox({"Save Error:", status.message, MB_OK | MB_ERROR});
    return Fail(1, out.path + " was not written");
  }
  return true;
}

// The settings of the run and the window-less backend, once per process.
void Setup(const Options& o) {
  std::snprintf(FontName, sizeof FontName, "%s", o.font.c_str());
  Resolution = o.resolution;
  SaveRes = o.bmpRes;
  Paren = o.paren ? 1 : 0;
  Ruler = 0;
  static WinBackend backend{};
  backend.LoadDlg = NoDialog;
  backend.DismissDlg = NoDismiss;
  backend.PopupMenu = NoMenu;
  WinSetBackend(&backend);
  // Each output is whole through its temporary file and rename; a batch of
  // files is not flushed to the disk one by one.
  SyncExportFiles = false;
}

// The font set a list line's start-up made without a notice. A later line
// whose start finds the same family and heights, and no font made or
// measured since, would make the very same logical fonts again (a fifth of a
// thousand-line run's drawing thread went into that): it reselects them.
struct MadeFonts {
  bool clean = false;
  std::string family;
  std::array<unsigned char, 4> heights{};
  unsigned generation = 0;
};
MadeFonts ListFonts;

bool SameFontsMade() {
  return ListFonts.clean && ListFonts.family == FontName && ListFonts.generation == FontSetGeneration() &&
         std::equal(ListFonts.heights.begin(), ListFonts.heights.end(), Heights);
}

// One formula from the empty one, as the editor starts: the start-up pair (a
// space and a Backspace) sets the fonts up and lays out the empty formula;
// then the actions, the exports and the dump. In a list run (reuseFonts) a
// clean font set of the line before is reselected instead of made again.
bool Replay(const Options& o, const std::vector<Action>& actions, const std::vector<Output>& outputs,
            const std::string& dump, bool reuseFonts) {
  Resolution = o.resolution;
  SaveRes = o.bmpRes;
  Paren = o.paren ? 1 : 0;
  headless::Reset();
  headless::OnMessageBox = PrintBox;
  const unsigned long beeps0 = platform::BeepCount;

  LazyWidths = true;  // measure only the characters the formula uses
  if (!StartHeadless()) return Fail(1, "the empty formula could not be made");
  const bool reselect = reuseFonts && SameFontsMade();
  if (reselect) ReselectVurkFonts();
  FirstTime = reselect ? 0 : 1;
  const size_t boxes0 = headless::Boxes.size();
  ProcessKeyboard(0x20, 0, 0);
  ProcessKeyboard(8, 0, 0);
  if (!reselect) {
    ListFonts.clean = headless::Boxes.size() == boxes0;
    ListFonts.family = FontName;
    std::copy(Heights, Heights + 4, ListFonts.heights.begin());
    ListFonts.generation = FontSetGeneration();
  }

  const unsigned long depthRefusals0 = DepthRefusals;
  {
    ViewBatch replay;  // the view is brought up to date once, after the last action
    for (const Action& a : actions) {
      if (!KeyScriptUsesHistory) {
        a();
      } else {
        EditStep step;  // each action one step of the undo history
        a();
      }
      if (failure.status) return false;  // an input that cannot be read stops the run
    }
    if (o.style >= 0) Formel->Style = (unsigned)o.style;
    // The view's last work is the layout the dump reads: no caret to place
    // (and so no window list to make) without a window.
    DropCaretWork();
  }
  // A structure refused at the nesting limit leaves the rest of the input at
  // the wrong level: the run fails before any output exists.
  if (DepthRefusals != depthRefusals0) {
    char buf[160];
    const unsigned long n = DepthRefusals - depthRefusals0;
    std::snprintf(buf, sizeof buf, "nesting deeper than %u levels refused (%lu time%s); nothing written", MaxDepth, n,
                  n == 1 ? "" : "s");
    return Fail(1, buf);
  }
  if (failure.status != 0) return false;  // a refused --load
  for (const Output& out : outputs)
    if (!RunExport(out, o)) return false;
  return dump.empty() || WriteDump(dump, platform::BeepCount - beeps0);
}

// The text family named by --font could not be loaded (its box, "24.FAMILY",
// was printed): the outputs are written with the fallback face and the run
// fails with status 1.
bool FontFamilyMissing(const Options& o) {
  for (const headless::Box& box : headless::Boxes)
    if (box.title == "Unable to load current font:" && box.text.size() > o.font.size() &&
        box.text.compare(box.text.size() - o.font.size() - 1, std::string::npos, "." + o.font) == 0)
      return Fail(1, "the font family '" + o.font + "' cannot be loaded");
  return true;
}

bool Run(const Options& o) {
  Setup(o);
  return Replay(o, o.actions, o.outputs, o.dump, false) && FontFamilyMissing(o);
}

// The output names of formula n of a list, or false when one is too long.
bool ListNames(const Options& o, unsigned long n, std::vector<Output>* outputs, std::string* dump) {
  *outputs = o.outputs;
  for (Output& out : *outputs) {
    out.path = Expand(out.pattern, n);
    if (out.path.size() >= static_cast<size_t>(CCHMAXPATH)) return Fail(1, "file name too long: " + out.path);
  }
  *dump = o.dump.empty() ? "" : Expand(o.dumpPattern, n);
  return true;
}

// A --list run: each line is read, replayed and written on its own; a failed
// line is reported as FILE:LINE: message and the next line goes on. Files
// that cannot be written are reported the same way once all lines are done
// (they are written behind the run).
bool RunList(const Options& o) {
  std::string text;
  if (FILE* f = std::fopen(o.list.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) return Fail(1, "cannot read " + o.list + ": read error");
  } else {
    return Fail(1, "cannot read " + o.list + ": " + std::strerror(errno));
  }
  Setup(o);
  // The files are made by writer threads while the next lines are drawn.
  const bool drawing = std::any_of(o.outputs.begin(), o.outputs.end(), [](const Output& out) { return out.kind == Export::Png; });
  StartWriteBehind(WriteBehindThreads(drawing));
  unsigned long line = 0, failed = 0;
  std::vector<unsigned long> failedLines;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string formula = text.substr(pos, end - pos);
    pos = end + 1;
    if (!formula.empty() && formula.back() == '\r') formula.pop_back();
    ++line;
    failure = {};
    SetWriteBehindTag(line);
    std::vector<Action> actions;
    std::vector<Output> outputs;
    std::string dump;
    bool ok = o.listKind->read(formula, actions) && ListNames(o, line, &outputs, &dump) &&
              Replay(o, actions, outputs, dump, true);
    if (!ok) {
      failedLines.push_back(line);
      std::fprintf(stderr, "%s: %s:%lu: %s\n", Program, o.list.c_str(), line, failure.message.c_str());
    }
  }
  // What the writers could not write, by line; a line counts once.
  for (const WriteBehindFailure& f : FinishWriteBehind()) {
    std::fprintf(stderr, "%s: %s:%lu: cannot write %s\n", Program, o.list.c_str(), f.tag, f.failure.c_str());
    failedLines.push_back(f.tag);
  }
  std::sort(failedLines.begin(), failedLines.end());
  failed = static_cast<unsigned long>(std::unique(failedLines.begin(), failedLines.end()) - failedLines.begin());
  failure = {};
  if (failed)
    return Fail(1, std::to_string(failed) + " of " + std::to_string(line) + " formulas of " + o.list + " failed");
  return FontFamilyMissing(o);
}

}  // namespace

int main(int argc, char** argv) {
  // Memory freed stays with the process instead of going back to the system
  // at every free of a large block (the picture and compression buffers of
  // each output): a list run makes and drops them a thousand times, and each
  // return cost the system's page clearing on the next one.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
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
  // No exception leaves the converter: memory that runs out where the core
  // does not check it ends the run with a message and no further output.
  try {
    if (ok) ok = o.list.empty() ? Run(o) : RunList(o);
  } catch (const std::bad_alloc&) {  // an open output was abandoned on the way
    ok = Fail(1, "not enough memory");
  } catch (const std::exception& e) {
    ok = Fail(1, std::string("internal error: ") + e.what());
  }
  // A list run that ended early still lets its writers finish what they hold.
  for (const WriteBehindFailure& f : FinishWriteBehind()) {
    std::fprintf(stderr, "%s: cannot write %s\n", Program, f.failure.c_str());
    if (ok) ok = Fail(1, "not every file could be written");
  }
  WinSetBackend(nullptr);
  ReleaseFormula();
  if (ok) return 0;
  std::fprintf(stderr, "%s: %s\n", Program, failure.message.c_str());
  if (failure.status == 2) std::fprintf(stderr, "Try '%s --help' for more information.\n", Program);
  return failure.status;
}
