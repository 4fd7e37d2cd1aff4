// The LaTeX reader's environments and lines: the display wrappers, the
// matrix environments with their cells, \\ and \begin/\end; their entries in
// the command table.
#include "macros/latex/Reader.h"

#include "editor/Matrix.h"

namespace latex {

namespace {

// Environments that only wrap display math.
constexpr const char* Wrappers[] = {"equation", "equation*", "align", "align*", "aligned", "gather",
                                    "gather*", "gathered", "displaymath", "math", "multline", "multline*",
                                    "split", "eqnarray", "eqnarray*", "flalign", "flalign*"};

// Matrix environments: the signs of the bracket round them (0: none on that side).
struct MatrixEnv {
  const char* name;
  char32_t open, close;
};
constexpr MatrixEnv MatrixEnvs[] = {{"matrix", 0, 0},        {"pmatrix", '(', ')'},   {"bmatrix", '[', ']'},
                                    {"Bmatrix", '{', '}'},   {"vmatrix", '|', '|'},   {"Vmatrix", DoubleBar, DoubleBar},
                                    {"array", 0, 0},         {"smallmatrix", 0, 0},   {"cases", '{', 0},
                                    {"dcases", '{', 0},      {"rcases", 0, '}'}};

const MatrixEnv* FindMatrixEnv(std::string_view name) {
  for (const MatrixEnv& e : MatrixEnvs)
    if (name == e.name) return &e;
  return nullptr;
}

// Environments of equations in rows: a matrix whose columns stand as the
// environment sets them (right and left by turns, centred, or eqnarray's
// right, centre and left); one row is its cells side by side.
struct AlignedEnv {
  const char* name;
  unsigned mode;
};
constexpr AlignedEnv AlignedEnvs[] = {
    {"aligned", MatrixAligned},   {"align", MatrixAligned},     {"align*", MatrixAligned},
    {"alignat", MatrixAligned},   {"alignat*", MatrixAligned},  {"alignedat", MatrixAligned},
    {"split", MatrixAligned},     {"flalign", MatrixAligned},   {"flalign*", MatrixAligned},
    {"eqnarray", MatrixEqnarray}, {"eqnarray*", MatrixEqnarray}, {"gather", MatrixCentred},
    {"gather*", MatrixCentred},   {"gathered", MatrixCentred},  {"multline", MatrixCentred},
    {"multline*", MatrixCentred}};

const AlignedEnv* FindAlignedEnv(std::string_view name) {
  for (const AlignedEnv& a : AlignedEnvs)
    if (name == a.name) return &a;
  return nullptr;
}

// The alignment an array's column format asks for: centred for c columns
// only, eqnarray's for r c l by threes, else left (as the editor's matrices).
unsigned ArrayMode(const std::string& format) {
  std::string letters;
  for (char c : format)
    if (c == 'l' || c == 'c' || c == 'r') letters += c;
  if (letters.empty()) return 0;
  if (letters.find_first_not_of('c') == std::string::npos) return MatrixCentred;
  bool eqnarray = letters.size() % 3 == 0;
  for (size_t k = 0; k < letters.size() && eqnarray; ++k) eqnarray = letters[k] == "rcl"[k % 3];
  return eqnarray ? MatrixEqnarray : 0;
}

bool IsWrapper(std::string_view name) {
  for (const char* w : Wrappers)
    if (name == w) return true;
  return false;
}

}  // namespace

// The cell at row r, column c of a matrix frame (cells are kept column by
// column), or null outside the cells the matrix was made with: the lenient
// mode can go on past the rows and columns the pre-pass counted.
LineStruct* Reader::Cell(const Frame& m, unsigned r, unsigned c) {
  if (r >= m.rows || c >= m.cols) return nullptr;
  const size_t k = static_cast<size_t>(c) * m.rows + r;
  return k < m.cells.size() ? m.cells[k] : nullptr;
}

// The \tag of the row just read, at the end of its last cell.
void Reader::PutTag(Frame& m) {
  if (m.tag.empty()) return;
  LineStruct* cell = Cell(m, m.r < m.rows ? m.r : m.rows - 1, m.cols - 1);
  if (!cell) return;
  Enter(cell);
  Token t;
  t.pos = m.where;
  PutText(m.tag, t);
  m.tag.clear();
}

bool Reader::LineBreak(const Token& t) {
  if (!stack.empty() && stack.back().kind == Kind::Matrix) {
    Frame& m = stack.back();
    SkipOptional();
    PutTag(m);
    if (m.r + 1 >= m.rows) {  // the break ending the last row
      m.r = m.rows;
      return true;
    }
    LineStruct* cell = Cell(m, m.r + 1, 0);
    if (!cell) return Problem(t, "too many rows");
    m.r++;
    m.c = 0;
    Enter(cell);
    return true;
  }
  if (!NewLine(t)) return false;
  SkipOptional();
  return true;
}

// A display wrapper: transparent; the second and later ones start a new line.
bool Reader::OpenDisplay(const Token& t, const std::string& closer) {
  if (text) return Problem(t, "math inside text");
  if (!AtTop()) return Problem(t, "display math inside a structure");
  if (displays++ > 0 && !NewLine(t)) return false;
  Frame f;
  f.kind = Kind::Display;
  f.closer = closer;
  f.name = TokenText(t);
  f.where = t.pos;
  stack.push_back(std::move(f));
  return true;
}

bool Reader::CloseDisplay(const Token& t, const std::string& closer) {
  if (!stack.empty() && stack.back().kind == Kind::Display && stack.back().closer == closer) {
    stack.pop_back();
    return true;
  }
  return Problem(t, TokenText(t) + " without its opening");
}

// The name in braces after \begin or \end.
bool Reader::EnvName(const Token& t, std::string* name) {
  SkipSpace();
  if (AtEnd() || s[i] != '{') return Problem(t, "missing environment name after " + TokenText(t));
  size_t e = s.find('}', i);
  if (e == std::string::npos || e - i > 40) return Problem(t, "missing environment name after " + TokenText(t));
  *name = s.substr(i + 1, e - i - 1);
  StepTo(e + 1);
  return true;
}

bool Reader::Begin(const Token& t) {
  std::string name;
  if (!EnvName(t, &name)) return false;
  Token whole = t;
  whole.end = i;
  if (const AlignedEnv* a = FindAlignedEnv(name)) {
    if (name.compare(0, 7, "alignat") == 0 || name == "alignedat") {  // the number of pairs is counted anyway
      std::string n;
      RawGroup(&n);
      whole.end = i;
    }
    // larger than a matrix can be: the rows as lines of their own
    auto it = pre.shape.find(t.start);
    const bool table = it != pre.shape.end() && it->second.rows >= 1 && it->second.rows <= MatrixMaxRows &&
                       it->second.cols <= MatrixMaxCols;
    if (table) return AlignedEquations(whole, name, it->second, a->mode);
  }
  if (IsWrapper(name) || FindAlignedEnv(name)) {
    if (!OpenDisplay(whole, name)) return false;
    stack.back().name = name;
    return true;
  }
  const MatrixEnv* env = FindMatrixEnv(name);
  if (!env) return Problem(whole, "unknown environment " + name);
  auto it = pre.shape.find(t.start);
  if (it == pre.shape.end()) return Problem(whole, "\\begin{" + name + "} without \\end{" + name + "}");
  unsigned mode = 0;
  if (name == "array") {  // of the column format, the alignment the tree has a mode for
    SkipSpace();
    if (!AtEnd() && s[i] == '{') {
      size_t e = s.find('}', i);
      if (e == std::string::npos) return Problem(whole, "unclosed column format of array");
      mode = ArrayMode(s.substr(i + 1, e - i - 1));
      StepTo(e + 1);
    }
  }
  const unsigned rows = it->second.rows, cols = it->second.cols;
  // one row is read as its cells side by side (the tree's matrices have two
  // rows at the least)
  const bool oneRow = rows == 1;
  if (!oneRow && (rows < MatrixMinRows || rows > MatrixMaxRows || cols < MatrixMinCols || cols > MatrixMaxCols)) {
    char buf[120];
    std::snprintf(buf, sizeof buf, "a matrix needs 1 to %u rows and 1 to %u columns, not %u x %u", MatrixMaxRows,
                  MatrixMaxCols, rows, cols);
    return Problem(whole, buf);
  }
  Frame f;
  f.kind = Kind::Matrix;
  f.name = name;
  f.where = t.pos;
  f.face = face;
  f.color = CurrentColor;
  f.rows = rows;
  f.cols = cols;
  if (env->open || env->close) {
    f.outer = Brackets(whole, env->open, env->close, &f.outerHolder, &f.outerSize);
    if (!f.outer) return false;
  }
  if (oneRow) {
    stack.push_back(std::move(f));
    return true;
  }
  f.item = Structure(whole, [rows, cols] { CreateRowsColumn(rows, cols); }, &f.holder, &f.size);
  if (!f.item) {
    if (f.outer) Exit(f.outer, f.outerHolder, f.outerSize);
    return false;
  }
  f.item->Accent = mode;
  for (LineStruct* cell = f.item->ItemPtr1; cell; cell = cell->NextLine) f.cells.push_back(cell);
  if (!Cell(f, 0, 0)) {
    Exit(f.item, f.holder, f.size);
    if (f.outer) Exit(f.outer, f.outerHolder, f.outerSize);
    return NoMemory(whole);
  }
  Enter(f.cells[0]);
  stack.push_back(std::move(f));
  return true;
}

// Equations in rows: a matrix in the environment's mode (one row: its cells
// side by side); outside any display a display of their own too, as a
// wrapper is (a second one starts a line).
bool Reader::AlignedEquations(const Token& whole, const std::string& name, Shape shape, unsigned mode) {
  const bool wrapped = stack.empty();
  if (wrapped) {
    if (!OpenDisplay(whole, name)) return false;
    stack.back().name = name;
  }
  Frame f;
  f.kind = Kind::Matrix;
  f.name = name;
  f.where = whole.pos;
  f.face = face;
  f.color = CurrentColor;
  f.rows = shape.rows;
  f.cols = shape.cols;
  f.wrapped = wrapped;
  f.mode = mode;
  const unsigned rows = shape.rows, cols = shape.cols;
  if (rows == 1) {
    stack.push_back(std::move(f));
    return true;
  }
  f.item = Structure(whole, [rows, cols] { CreateRowsColumn(rows, cols); }, &f.holder, &f.size);
  if (!f.item) return false;
  f.item->Accent = mode;
  for (LineStruct* cell = f.item->ItemPtr1; cell; cell = cell->NextLine) f.cells.push_back(cell);
  if (!Cell(f, 0, 0)) {
    Exit(f.item, f.holder, f.size);
    return NoMemory(whole);
  }
  Enter(f.cells[0]);
  stack.push_back(std::move(f));
  return true;
}

bool Reader::End(const Token& t) {
  std::string name;
  if (!EnvName(t, &name)) return false;
  Token whole = t;
  whole.end = i;
  if (stack.empty()) return Problem(whole, "\\end{" + name + "} without \\begin{" + name + "}");
  Frame& f = stack.back();
  if (f.kind == Kind::Display && f.closer == name) {
    stack.pop_back();
    return true;
  }
  if (f.kind == Kind::Matrix && f.name == name) {
    PutTag(f);
    Frame m = std::move(stack.back());
    stack.pop_back();
    face = m.face;
    CurrentColor = m.color;
    if (m.item) Exit(m.item, m.holder, m.size);
    if (m.outer) Exit(m.outer, m.outerHolder, m.outerSize);
    if (m.wrapped && !stack.empty() && stack.back().kind == Kind::Display && stack.back().closer == name)
      stack.pop_back();
    return true;
  }
  if (f.kind == Kind::Matrix || f.kind == Kind::Display)
    return Problem(whole, "\\end{" + name + "} does not match \\begin{" + (f.kind == Kind::Display ? f.closer : f.name) + "}");
  return Problem(whole, "\\end{" + name + "} inside an unclosed group");
}

namespace {

bool LineBreakCmd(Reader& r, const Token& t, unsigned) { return r.LineBreak(t); }
// \[ and \( open a display; \] and \) close it (arg: 1 to close).
bool DisplayCmd(Reader& r, const Token& t, unsigned close) {
  const std::string closer = t.name == "[" || t.name == "]" ? "\\]" : "\\)";
  return close ? r.CloseDisplay(t, closer) : r.OpenDisplay(t, closer);
}
bool BeginCmd(Reader& r, const Token& t, unsigned) { return r.Begin(t); }
bool EndCmd(Reader& r, const Token& t, unsigned) { return r.End(t); }

constexpr Command Environments[] = {
    {"\\", LineBreakCmd, 0, InMath}, {"newline", LineBreakCmd, 0, InMath}, {"cr", LineBreakCmd, 0, InMath},
    {"[", DisplayCmd, 0, InMath},    {"(", DisplayCmd, 0, InMath},
    {"]", DisplayCmd, 1, InMath},    {")", DisplayCmd, 1, InMath},
    {"begin", BeginCmd, 0, InMath},  {"end", EndCmd, 0, InMath},
};

}  // namespace

CommandList EnvironmentCommands() { return {Environments, std::size(Environments)}; }

}  // namespace latex
