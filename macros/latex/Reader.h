// The LaTeX reader's inside, shared by its files: the tokens, the stack of
// open groups, the reader itself and the table of command handlers. The
// reader's own files define the handlers by kind (Signs.cpp, Structures.cpp,
// Fonts.cpp, Spaces.cpp, Environments.cpp); Reader.cpp holds the scanning and
// the main loop, macros/LaTeXIn.cpp the scratch formula and the splice.
//
// Parsing is a loop over tokens with an explicit stack of open groups, so that
// deep input cannot exhaust the machine stack; the tree depth is checked
// against MaxDepth before every builder call. One pre-pass over the text finds
// the delimiter closing every \left and the rows and columns of every matrix
// environment, which the builders need up front.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/Commands.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "macros/LaTeXIn.h"
#include "macros/latex/Macros.h"

struct SymbolEntry;

namespace latex {

// A face: a text font, or the math default (letters italic, the rest upright),
// or a math alphabet (FaceAlphabet + its MathAlphabet): its letters and digits
// read as their Mathematical Alphanumeric Symbols, the rest as in the default.
constexpr unsigned FaceDefault = 99;
constexpr unsigned FaceAlphabet = 100;

struct Pos {
  unsigned line = 1, column = 1;
  size_t offset = 0;  // in the text read (tokens only)
};

struct Token {
  enum Type { End, Char, Command, Open, Close, Sup, Sub, Amp, Tilde, Dollar, Space, Bad } type = End;
  unsigned cp = 0;     // Char: the code point; Bad: the byte
  std::string name;    // Command: the name without its backslash
  Pos pos;
  size_t start = 0, end = 0;  // byte range in the text
};

enum class Kind : unsigned char {
  Group,    // { } within the same line; restores face and mode
  Arg,      // an argument: a builder's sub-line, a face or text group, an accented character
  Index,    // the [ ] index of \sqrt
  Limits,   // after \int \sum \prod \lim: waits for _ ^ and the body
  Left,     // \left .. \right
  Matrix,   // \begin{matrix} .. \end{matrix}
  Display,  // $ .. $, \[ .. \], \( .. \), \begin{equation} .. \end{equation}
};

enum class Build : unsigned char { None, Fraction, Root, Script, Operator, Lim, LineAccent, DotAccent, Face, Text, Skip };

struct Frame {
  Kind kind = Kind::Group;
  Build build = Build::None;
  bool pending = false;  // Arg: waits for its { or its one token
  bool braced = false;
  bool body = false;     // Arg: the body of an operator or limit
  bool openEnded = false;  // Arg: an unbraced body, ended by EndsBody
  bool gotSub = false, gotSup = false;
  int step = 0;
  unsigned face = FaceDefault;  // face before the frame
  unsigned color = 0;           // CurrentColor before the frame
  bool text = false;            // text mode before the frame
  ItemStruct* item = nullptr;
  LineStruct* holder = nullptr;
  unsigned size = 0;  // CurrentSize in the holder
  unsigned accent = 0, count = 0;
  // An outer bracket (binomial, pmatrix): closed after the structure.
  ItemStruct* outer = nullptr;
  LineStruct* outerHolder = nullptr;
  unsigned outerSize = 0;
  std::string name;    // the command or environment, for messages and matching
  std::string closer;  // Left: the closing delimiter; Display: the closing text
  bool ownsCloser = false;  // Left: the bracket item holds the closing delimiter too
  bool barPair = false;     // Left: opened by \lvert or \lVert, closed by its partner
  bool wrapped = false;  // aligned equations in a display frame of their own
  unsigned mode = 0;     // Matrix: the alignment (a matrix item's Accent)
  std::string tag;       // Matrix: the \tag of the row being read, put at its end
  Pos where;
  Pos cmd;  // Arg: where its command stands
  std::vector<LineStruct*> cells;
  unsigned rows = 0, cols = 0, r = 0, c = 0;
};

// Rows and columns of a matrix environment, from its \begin.
struct Shape {
  unsigned rows = 0, cols = 0;
};

// The closing delimiter of every \left (by the byte offset of its backslash),
// the partner of every \lvert and \lVert that has one in the same group
// ("\rvert", "\rVert") and the shape of every environment body (by the
// offset of its \begin).
struct PrePass {
  std::unordered_map<size_t, std::string> closer;
  std::unordered_map<size_t, Shape> shape;
  void Run(const std::string& s);
};

// The text of a command at pos (just after its backslash): letters, or one character.
size_t CommandEnd(const std::string& s, size_t pos);
size_t SkipBlanks(const std::string& s, size_t pos);
// The delimiter after \left or \right at pos: its text ("(", "\{", ".") and its end.
std::string DelimiterAt(const std::string& s, size_t pos, size_t* end);
// Past the {name} after \begin or \end.
size_t SkipEnvName(const std::string& s, size_t pos);

bool IsLetter(unsigned c);

// The bracket sign a delimiter stands for ("(", "\lfloor", "\|", "⟨"): its
// code point, or 0 when it is none (".", "/", unknown ones).
char32_t DelimiterSign(const std::string& d);

// Signs (Signs.cpp): the symbol-table entry a Unicode character of the text
// reads as (null: none; Latin-1 characters stay text but for the math
// operators among them), and whether an entry is a relation (an unbraced
// operator body ends there).
const SymbolEntry* SignOfChar(char32_t cp);
bool IsRelation(const SymbolEntry* e);

struct Reader {
  const std::string& s;
  bool lenient;
  LaTeXReport* report;
  size_t i = 0;
  Pos at;
  std::vector<Frame> stack;
  unsigned face = FaceDefault;
  bool text = false;
  unsigned baseDepth = 0;
  unsigned displays = 0;
  ItemStruct* lastScript = nullptr;
  // \\limits or \\nolimits after an operator sign: the placement and the sign,
  // for the script item that follows it.
  unsigned limitsMark = 0;
  const ItemStruct* limitsSign = nullptr;
  bool failed = false;
  bool outOfMemory = false;
  PrePass pre;
  // When s is not the text written (macros expanded, infix fractions
  // rewritten): that text and the ways back to it, for the places of problems.
  const std::string* written = nullptr;
  const SourceMap* map = nullptr;       // the expansion of the macros, when there was one
  const SourceMap* infixMap = nullptr;  // the rewritten infix fractions, when there were any
  PosCursor cursor;

  Reader(const std::string& text, bool rwyc, LaTeXReport* r) : s(text), lenient(rwyc), report(r) {}

  // A place in s as a place in the text written.
  Pos Written(Pos p) {
    if (!written) return p;
    size_t o = p.offset;
    if (infixMap) o = infixMap->Original(o);
    if (map) o = map->Original(o);
    cursor.MoveTo(*written, o);
    p.line = cursor.line;
    p.column = cursor.column;
    return p;
  }

  // ---- scanning (Reader.cpp) ----
  // Advances over one byte, keeping line and column (UTF-8 continuation bytes
  // do not count as columns).
  void Step() {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c == '\n') {
      at.line++;
      at.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      at.column++;
    }
  }
  void StepTo(size_t e) {
    while (i < e) Step();
  }
  bool AtEnd() const { return i >= s.size(); }
  void SkipSpace();
  Token Read();
  Token Peek();

  // ---- problems ----
  // A problem at pos: fails the read, or in the lenient mode is listed and
  // false is returned for the caller to read the token as plain text.
  bool Problem(Pos pos, const std::string& command, const std::string& message);
  bool Problem(const Token& t, const std::string& message) { return Problem(t.pos, TokenText(t), message); }
  bool NoMemory(const Token& t) {
    outOfMemory = true;
    return Problem(t, "not enough memory");
  }
  std::string TokenText(const Token& t) const { return s.substr(t.start, t.end - t.start); }

  // ---- building ----
  unsigned FontFor(unsigned code) const;
  Frame* DotFrame();
  // Appends one character at the caret (the end of the line being filled).
  bool Put(unsigned code, unsigned font, const Token& t);
  bool PutText(const std::string& text, const Token& t);
  bool AsText(const Token& t);
  // A sign of the symbol table, stored as the table says.
  bool PutSign(const SymbolEntry& e, const Token& t);
  void Enter(LineStruct* line) {
    CurrentLine = line;
    CurrentItem = line->FirstItem;
    while (CurrentItem->NextItem) CurrentItem = CurrentItem->NextItem;
    CurrentSize = static_cast<unsigned>(CurrentItem->Size);
  }
  void Exit(ItemStruct* item, LineStruct* holder, unsigned size) {
    CurrentLine = holder;
    CurrentItem = item->NextItem;
    CurrentSize = size;
  }

  // Runs a builder at the caret after checking the nesting limit; the new
  // structure item, or null (the problem reported).
  template <typename F>
  ItemStruct* Structure(const Token& t, F build, LineStruct** holder, unsigned* size) {
    if (!stack.empty() && stack.back().build == Build::DotAccent) {
      Problem(t, stack.back().name + " takes one character");
      return nullptr;
    }
    if (baseDepth + LineDepth(CurrentLine) + 1 > MaxDepth) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "nesting deeper than %u levels", MaxDepth);
      Problem(t, buf);
      return nullptr;
    }
    *holder = CurrentLine;
    *size = CurrentSize;
    CurrentFont = FontFor('(');  // the structure item and its sub-lines take the face's upright font
    build();
    if (CurrentLine == *holder) {
      NoMemory(t);
      return nullptr;
    }
    return CurrentLine->ParentMItem ? CurrentLine->ParentMItem : CurrentLine->ParentItem;
  }
  Frame& PushFrame(Kind kind, Build b, const Token& t, ItemStruct* item, LineStruct* holder, unsigned size);
  Frame& PushArg(Build b, const Token& t, ItemStruct* item, LineStruct* holder, unsigned size);

  // ---- the steps (Reader.cpp) ----
  bool Run();
  bool OpenArg();
  void CloseArg();
  void LimitsStep();
  Frame& EnterBody(const Frame& l, const Token& t);
  bool EndsBody(const Token& t) const;
  void Finish();
  bool AtTop() const;
  bool NewLine(const Token& t);
  bool Atom(const Token& t, ItemStruct* ls);
  bool CharToken(const Token& t);
  bool CloseToken(const Token& t);
  bool ScriptToken(const Token& t, ItemStruct* ls);
  bool Degree();
  bool AmpToken(const Token& t);
  bool DollarToken(const Token& t);
  bool CommandToken(const Token& t);

  // ---- structures (Structures.cpp) ----
  bool Not(const Token& t);
  bool Fraction(const Token& t, char paren, bool bar);
  bool Genfrac(const Token& t);
  bool RawGroup(std::string* content);
  bool Root(const Token& t);
  bool Operator(const Token& t);
  bool MathAccent(const Token& t);
  bool LineAccent(const Token& t, unsigned accent);
  // A brace's label: ^ after an overbrace, _ after an underbrace, whose
  // label is still empty; false when t is no such script.
  bool BraceLabel(const Token& t);
  bool DotAccent(const Token& t, unsigned accent);
  ItemStruct* Brackets(const Token& t, char32_t open, char32_t close, LineStruct** holder, unsigned* size);
  bool PlainFence(const std::string& d, const Token& t);
  bool BarPair(const Token& t, char32_t sign, bool closing);
  bool BigFence(const Token& t, unsigned big);
  bool Left(const Token& t);
  bool Right(const Token& t);

  // ---- faces (Fonts.cpp) ----
  bool Face(const Token& t, unsigned font, bool textMode);
  // A character in a math alphabet face: its code point, or 0 (read as usual).
  char32_t AlphabetChar(unsigned cp) const;
  // The colour of \color or \textcolor ([model]{value}); false when it cannot be read.
  bool ColorSpec(const Token& t, unsigned* color);

  // ---- blanks and skipped commands (Spaces.cpp) ----
  bool SkipGroup(const Token& t);
  bool Tag(const Token& t);
  bool SkipLength(const Token& t);
  void SkipOptional();

  // ---- environments and lines (Environments.cpp) ----
  static LineStruct* Cell(const Frame& m, unsigned r, unsigned c);
  bool LineBreak(const Token& t);
  bool OpenDisplay(const Token& t, const std::string& closer);
  bool CloseDisplay(const Token& t, const std::string& closer);
  bool EnvName(const Token& t, std::string* name);
  bool Begin(const Token& t);
  bool AlignedEquations(const Token& whole, const std::string& name, Shape shape, unsigned mode);
  void PutTag(Frame& m);
  bool End(const Token& t);
};

// ---- the command table ----
// A command's handler, with the number its entry gives (a sign's code, a
// face, an accent) so that one handler serves a family of commands.
using Handler = bool (*)(Reader& r, const Token& t, unsigned arg);

// Where a command is read: in math, in text (\text{..}), or both.
enum Mode : unsigned char { InMath = 1, InText = 2, InBoth = 3 };

struct Command {
  std::string_view name;  // without its backslash
  Handler handler;
  unsigned arg;
  Mode mode;
  bool single = false;  // one sign: it may stand for an argument without braces
};

// The entries of each kind, defined in the file of that kind.
struct CommandList {
  const Command* entries;
  size_t count;
};
CommandList SignCommands();
CommandList StructureCommands();
CommandList FontCommands();
CommandList SpaceCommands();
CommandList EnvironmentCommands();
// Well-known commands the tree has nothing for: reported as such rather than
// as unknown (Signs.cpp).
CommandList UnrepresentableCommands();

// The entry for a command in math or text mode, or null.
const Command* FindCommand(std::string_view name, bool inText);

}  // namespace latex
