// The user's own macros: reading their definitions and expanding their uses
// (see Macros.h).
#include "macros/latex/Macros.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace latex {

size_t SourceMap::Original(size_t offset) const {
  if (runs.empty()) return offset;
  auto it = std::upper_bound(runs.begin(), runs.end(), offset, [](size_t o, const Run& r) { return o < r.out; });
  if (it == runs.begin()) return offset;
  --it;
  return it->copied ? it->orig + (offset - it->out) : it->orig;
}

void PosCursor::MoveTo(const std::string& s, size_t target) {
  if (target < offset) *this = PosCursor{};
  target = std::min(target, s.size());
  for (; offset < target; ++offset) {
    const unsigned char c = static_cast<unsigned char>(s[offset]);
    if (c == '\n') {
      line++;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      column++;
    }
  }
}

MacroTable& GlobalMacros() {
  static MacroTable table;
  return table;
}

// Commands the reader takes as the LaTeX they stand for: amsmath's modulo
// forms, and the stacked constructs the tree has no structure for, as their
// nearest (a sign with a script over or under it, a matrix of the lines).
const MacroTable& BuiltinMacros() {
  static const MacroTable table = [] {
    MacroTable t;
    auto def = [&](const char* name, unsigned args, const char* body) {
      MacroDef m;
      m.args = args;
      m.body = body;
      t[name] = m;
    };
    def("pmod", 1, "\\quad(\\mathrm{mod}\\,#1)");
    def("bmod", 0, "\\,\\mathrm{mod}\\,");
    def("mod", 1, "\\quad\\mathrm{mod}\\,#1");
    def("pod", 1, "\\quad(#1)");
    def("stackrel", 2, "{#2}^{#1}");
    def("overset", 2, "{#2}^{#1}");
    def("underset", 2, "{#2}_{#1}");
    def("substack", 1, "\\begin{matrix}#1\\end{matrix}");
    return t;
  }();
  return table;
}

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The commands that define a macro.
enum class Definer { None, NewCommand, RenewCommand, ProvideCommand, Def, Let, MathOperator, PairedDelimiter };

Definer DefinerOf(std::string_view n) {
  if (n == "newcommand" || n == "DeclareRobustCommand") return Definer::NewCommand;
  if (n == "renewcommand") return Definer::RenewCommand;
  if (n == "providecommand") return Definer::ProvideCommand;
  if (n == "def" || n == "gdef" || n == "edef" || n == "xdef") return Definer::Def;
  if (n == "let") return Definer::Let;
  if (n == "DeclareMathOperator") return Definer::MathOperator;
  if (n == "DeclarePairedDelimiter") return Definer::PairedDelimiter;
  return Definer::None;
}

// Puts the arguments into a body: #n for argument n, ## for #. An argument
// that ends in a control word is kept apart from a letter after it.
std::string Substitute(const MacroDef& m, const std::vector<std::string>& args) {
  std::string r;
  r.reserve(m.body.size() + 16);
  const std::string& b = m.body;
  for (size_t k = 0; k < b.size(); ++k) {
    if (b[k] == '#' && k + 1 < b.size()) {
      const char d = b[k + 1];
      if (d == '#') {
        r += '#';
        ++k;
        continue;
      }
      if (d >= '1' && d <= '9' && unsigned(d - '1') < args.size()) {
        const std::string& a = args[d - '1'];
        r += a;
        ++k;
        if (k + 1 < b.size() && IsAsciiLetter(b[k + 1])) {
          size_t e = a.size();
          while (e > 0 && IsAsciiLetter(a[e - 1])) --e;
          if (e > 0 && e < a.size() && a[e - 1] == '\\') r += ' ';
        }
        continue;
      }
    }
    r += b[k];
  }
  return r;
}

// The expander: the text and the stack of expansions over it.
class Expander {
 public:
  Expander(const std::string& text, MacroTable* local, bool preamble, bool lenient, LaTeXReport* report)
      : src_(text), local_(local), preamble_(preamble), lenient_(lenient), report_(report) {}

  std::string out;
  SourceMap map;
  unsigned defined = 0;

  bool Run() {
    while (!failed_ && !stopped_ && Fill()) {
      const char c = Cur();
      if (c == '%') {
        Comment();
        continue;
      }
      if (c != '\\') {
        if (!preamble_) Emit(c, Origin());
        Adv();
        continue;
      }
      const size_t at = Origin();
      const size_t depth = frames_.size();
      std::string name;
      const bool word = CommandName(&name);
      if (preamble_ && name == "begin" && AtText("{document}")) break;
      const Definer d = DefinerOf(name);
      if (d != Definer::None) {
        Define(d, name, at);
        continue;
      }
      if (const MacroDef* m = preamble_ ? nullptr : Find(name)) {
        Use(*m, name, at, word, depth);
        continue;
      }
      if (!preamble_) {
        // the command as it stands, each byte mapped to its own place
        const bool copied = frames_.empty();
        Emit('\\', at);
        for (size_t k = 0; k < name.size(); ++k) Emit(name[k], copied ? at + 1 + k : at);
        lastWord_ = word && !name.empty();
      }
    }
    return !failed_;
  }

 private:
  struct Input {
    std::string text;
    size_t pos = 0;
  };
  const std::string& src_;
  size_t pos0_ = 0;
  std::vector<Input> frames_;
  size_t useAt_ = 0;  // offset in src_ of the outermost use being expanded
  MacroTable* local_;
  bool preamble_, lenient_;
  LaTeXReport* report_;
  bool failed_ = false;
  bool stopped_ = false;  // the output reached its limit
  bool lastWord_ = false;  // the output ends in a control word
  unsigned long expansions_ = 0;
  PosCursor cursor_;

  // ---- reading from the top input ----
  // Drops the expansions read to their end; false at the end of everything.
  bool Fill() {
    while (!frames_.empty() && frames_.back().pos >= frames_.back().text.size()) frames_.pop_back();
    return !frames_.empty() || pos0_ < src_.size();
  }
  // The top input has more (without going down to the one below).
  bool MoreHere() const { return frames_.empty() ? pos0_ < src_.size() : frames_.back().pos < frames_.back().text.size(); }
  char Cur() const { return frames_.empty() ? src_[pos0_] : frames_.back().text[frames_.back().pos]; }
  void Adv() {
    if (frames_.empty())
      ++pos0_;
    else
      ++frames_.back().pos;
  }
  size_t Origin() const { return frames_.empty() ? pos0_ : useAt_; }
  // Whether the top input goes on with t.
  bool AtText(std::string_view t) const {
    const std::string& s = frames_.empty() ? src_ : frames_.back().text;
    const size_t p = frames_.empty() ? pos0_ : frames_.back().pos;
    return s.compare(p, t.size(), t) == 0;
  }

  // A comment runs to the end of its line, read as it is.
  void Comment() {
    while (MoreHere() && Cur() != '\n') {
      if (!preamble_) Emit(Cur(), Origin());
      Adv();
    }
  }

  // The name after a backslash (at Cur()): letters within the same input, or
  // one character; true for letters (a control word).
  bool CommandName(std::string* name) {
    Adv();
    name->clear();
    while (MoreHere() && (IsAsciiLetter(Cur()) || (preamble_ && Cur() == '@'))) {
      *name += Cur();
      Adv();
    }
    if (!name->empty()) return true;
    if (MoreHere()) {
      *name += Cur();
      Adv();
    }
    return false;
  }

  void SkipBlanks() {
    while (Fill() && IsBlank(Cur())) Adv();
  }

  // After a backslash in a group: the backslash and the character it escapes.
  void TakeEscaped(std::string* content) {
    *content += '\\';
    if (Fill()) {
      *content += Cur();
      Adv();
    }
  }

  // A group in braces at the next non-blank: its content, braces balanced
  // (escaped braces and comments do not count).
  bool Group(std::string* content) {
    SkipBlanks();
    if (!Fill() || Cur() != '{') return false;
    Adv();
    unsigned depth = 1;
    content->clear();
    while (Fill()) {
      const char c = Cur();
      Adv();
      if (c == '\\') {
        TakeEscaped(content);
        continue;
      }
      if (c == '%') {
        *content += c;
        while (Fill() && Cur() != '\n') {
          *content += Cur();
          Adv();
        }
        continue;
      }
      if (c == '{') depth++;
      if (c == '}' && --depth == 0) return true;
      *content += c;
    }
    return false;
  }

  // An optional [..] at the next non-blank: false when there is none; its
  // content runs to the ] outside braces.
  bool Optional(std::string* content, bool* bad) {
    SkipBlanks();
    *bad = false;
    if (!Fill() || Cur() != '[') return false;
    Adv();
    unsigned depth = 0;
    content->clear();
    while (Fill()) {
      const char c = Cur();
      Adv();
      if (c == '\\') {
        TakeEscaped(content);
        continue;
      }
      if (c == '{') depth++;
      if (c == '}' && depth) depth--;
      if (c == ']' && depth == 0) return true;
      *content += c;
    }
    *bad = true;
    return false;
  }

  // One argument: a group's content, a command or one character.
  // An argument ended by delimiter d at brace level 0 (in the top input):
  // the text before it, less one pair of braces around all of it.
  bool Delimited(const std::string& d, std::string* a) {
    a->clear();
    unsigned depth = 0;
    while (MoreHere()) {
      if (depth == 0 && AtText(d)) {
        for (size_t n = d.size(); n > 0; --n) Adv();
        if (a->size() >= 2 && (*a)[0] == '{' && a->back() == '}') {
          unsigned level = 0;
          bool whole = true;
          for (size_t k = 0; k + 1 < a->size() && whole; ++k) {
            if ((*a)[k] == '{') ++level;
            if ((*a)[k] == '}' && --level == 0) whole = false;
          }
          if (whole) *a = a->substr(1, a->size() - 2);
        }
        return true;
      }
      const char c = Cur();
      if (c == '{') ++depth;
      if (c == '}') {
        if (depth == 0) return false;
        --depth;
      }
      *a += c;
      Adv();
      if (c == '\\' && MoreHere()) {
        *a += Cur();
        Adv();
      }
    }
    return false;
  }

  bool Argument(std::string* a) {
    SkipBlanks();
    if (!Fill()) return false;
    if (Cur() == '{') return Group(a);
    a->clear();
    if (Cur() == '\\') {
      std::string name;
      CommandName(&name);
      *a = "\\" + name;
      return true;
    }
    // one UTF-8 character
    *a += Cur();
    Adv();
    while (MoreHere() && (static_cast<unsigned char>(Cur()) & 0xC0) == 0x80) {
      *a += Cur();
      Adv();
    }
    return true;
  }

  // The macro name of a definition: \name or {\name}.
  bool DefinedName(std::string* name) {
    SkipBlanks();
    if (!Fill()) return false;
    bool braced = false;
    if (Cur() == '{') {
      braced = true;
      Adv();
      SkipBlanks();
      if (!Fill()) return false;
    }
    if (Cur() != '\\') return false;
    CommandName(name);
    if (name->empty()) return false;
    if (braced) {
      SkipBlanks();
      if (!Fill() || Cur() != '}') return false;
      Adv();
    }
    return true;
  }

  // ---- output ----
  // One byte of output that stands for the byte at orig of the text written
  // (or the use at orig when an expansion is being read).
  void Emit(char c, size_t orig) {
    if (lastWord_ && IsAsciiLetter(c)) Put(' ', orig);
    lastWord_ = false;
    Put(c, orig);
  }
  void Put(char c, size_t orig) {
    const bool copied = frames_.empty();
    const SourceMap::Run* last = map.runs.empty() ? nullptr : &map.runs.back();
    if (!last || last->copied != copied || (copied ? last->orig + (out.size() - last->out) != orig : last->orig != orig))
      map.runs.push_back({out.size(), orig, copied});
    out += c;
    if (out.size() > LaTeXMaxBytes) {
      // the rest is left out: in the lenient mode what came before is read
      char buf[80];
      std::snprintf(buf, sizeof buf, "macro expansion longer than %zu bytes", LaTeXMaxBytes);
      Problem(Origin(), "", buf);
      out.resize(LaTeXMaxBytes);
      stopped_ = true;
    }
  }

  // ---- problems ----
  void Problem(size_t orig, const std::string& command, const std::string& message) {
    if (preamble_) {
      // a preamble's definitions are taken where they can be; the rest is passed over
      frames_.clear();
      return;
    }
    cursor_.MoveTo(src_, orig);
    if (lenient_) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "line %u, column %u: ", cursor_.line, cursor_.column);
      if (report_) report_->skipped.push_back(buf + message);
      frames_.clear();  // what the expansion still held is left out
      return;
    }
    if (report_ && !failed_) {
      report_->ok = false;
      report_->line = cursor_.line;
      report_->column = cursor_.column;
      report_->command = command;
      report_->message = message;
    }
    failed_ = true;
  }

  // ---- definitions ----
  // The user's definition of a name (the text's own, then the preamble's),
  // else the reader's built-in one.
  const MacroDef* Find(const std::string& name) const {
    auto it = local_->find(name);
    if (it != local_->end()) return &it->second;
    if (local_ != &GlobalMacros()) {
      const MacroTable& g = GlobalMacros();
      auto jt = g.find(name);
      if (jt != g.end()) return &jt->second;
    }
    if (preamble_) return nullptr;
    const MacroTable& b = BuiltinMacros();
    auto kt = b.find(name);
    return kt == b.end() ? nullptr : &kt->second;
  }

  void Store(const std::string& name, MacroDef m, Definer d) {
    if (d == Definer::ProvideCommand && Find(name)) return;
    if (preamble_ && name.find('@') != std::string::npos) return;  // a package's inside, unusable in math
    (*local_)[name] = std::move(m);
    ++defined;
  }

  void Define(Definer d, const std::string& cmd, size_t at) {
    const std::string bad = "\\" + cmd;
    auto fail = [&](const std::string& what) { Problem(at, bad, bad + " " + what); };
    std::string name;
    MacroDef m;
    if (d == Definer::Let) {
      if (!DefinedName(&name)) return fail("needs a command name");
      SkipBlanks();
      if (Fill() && Cur() == '=') Adv();
      std::string target;
      if (!Argument(&target) || target.empty()) return fail("needs a command to stand for");
      if (target[0] == '\\') {
        if (const MacroDef* t = Find(target.substr(1))) {
          m = *t;
          return Store(name, m, d);
        }
      }
      m.body = target;
      return Store(name, m, d);
    }
    if (d == Definer::Def) {
      SkipBlanks();
      if (!Fill() || Cur() != '\\') return fail("needs a command name");
      CommandName(&name);
      if (name.empty()) return fail("needs a command name");
      // the parameter text: #1 to #9 in order, each possibly followed by the
      // text that ends its argument (\def\foo#1.#2\par{..}), text before #1
      // the text the name must be followed by
      m.delims.assign(1, "");
      while (Fill() && Cur() != '{') {
        if (Cur() != '#') {
          m.delims.back() += Cur();
          Adv();
          continue;
        }
        Adv();
        if (m.args == 9 || !Fill() || Cur() != char('1' + m.args)) return fail("takes only the parameters #1 to #9 in order");
        Adv();
        m.args++;
        m.delims.emplace_back();
      }
      bool delimited = false;
      for (const std::string& d : m.delims) delimited = delimited || !d.empty();
      if (!delimited) m.delims.clear();
      if (!Group(&m.body)) return fail("needs its body in braces");
      return Store(name, m, d);
    }
    SkipBlanks();
    if (Fill() && Cur() == '*') Adv();
    if (!DefinedName(&name)) return fail("needs a command name");
    if (d == Definer::MathOperator) {
      std::string text;
      if (!Group(&text)) return fail("needs the operator's name in braces");
      m.body = "\\operatorname{" + text + "}";
      return Store(name, m, d);
    }
    if (d == Definer::PairedDelimiter) {
      std::string l, r;
      if (!Group(&l) || !Group(&r)) return fail("needs its two delimiters in braces");
      m.args = 1;
      m.paired = true;
      m.body = "\\left" + l + " #1\\right" + r + " ";
      return Store(name, m, d);
    }
    std::string n;
    bool badOpt = false;
    if (Optional(&n, &badOpt)) {
      if (n.size() != 1 || n[0] < '0' || n[0] > '9') return fail("takes 0 to 9 arguments");
      m.args = unsigned(n[0] - '0');
      if (Optional(&m.def, &badOpt)) {
        if (m.args == 0) return fail("has a default for no argument");
        m.hasDefault = true;
      }
    }
    if (badOpt) return fail("has an unclosed [");
    if (!Group(&m.body)) return fail("needs its body in braces");
    Store(name, m, d);
  }

  // ---- uses ----
  void Use(const MacroDef& def, const std::string& name, size_t at, bool word, size_t depth) {
    const MacroDef m = def;  // a definition in the body may replace it
    const std::string cmd = "\\" + name;
    if (++expansions_ > MacroMaxExpansions) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "more than %lu macro expansions", MacroMaxExpansions);
      return Problem(at, cmd, buf);
    }
    if (depth == 0) useAt_ = at;
    std::vector<std::string> args;
    if (m.paired) {
      SkipBlanks();
      if (Fill() && Cur() == '*') Adv();
      std::string size;
      bool bad;
      Optional(&size, &bad);
    }
    if (m.args == 0 && word) {
      while (MoreHere() && IsBlank(Cur())) Adv();  // blanks after a control word are no text
    }
    if (!m.delims.empty() && !AtText(m.delims[0])) return Problem(at, cmd, cmd + " is not followed by " + m.delims[0]);
    for (size_t n = m.delims.empty() ? 0 : m.delims[0].size(); n > 0; --n) Adv();
    for (unsigned k = 0; k < m.args; ++k) {
      std::string a;
      if (k + 1 < m.delims.size() && !m.delims[k + 1].empty()) {
        if (!Delimited(m.delims[k + 1], &a)) return Problem(at, cmd, "missing " + m.delims[k + 1] + " after the argument of " + cmd);
      } else if (k == 0 && m.hasDefault) {
        bool bad = false;
        if (!Optional(&a, &bad)) {
          if (bad) return Problem(at, cmd, "unclosed [ of " + cmd);
          a = m.def;
        }
      } else if (!Argument(&a)) {
        return Problem(at, cmd, "missing argument of " + cmd);
      }
      args.push_back(std::move(a));
    }
    std::string body = Substitute(m, args);
    if (body.size() > LaTeXMaxBytes) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "macro expansion longer than %zu bytes", LaTeXMaxBytes);
      return Problem(at, cmd, buf);
    }
    if (body.empty()) return;
    // an expansion read to its end is no level (a macro that ends by calling
    // itself runs into the count of expansions instead)
    while (!frames_.empty() && frames_.back().pos >= frames_.back().text.size()) frames_.pop_back();
    if (frames_.size() >= MacroMaxDepth) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "macro %s nested deeper than %u levels", cmd.c_str(), MacroMaxDepth);
      return Problem(at, cmd, buf);
    }
    frames_.push_back({std::move(body), 0});
  }
};

}  // namespace

unsigned ReadDefinitions(const std::string& text, MacroTable* table) {
  Expander e(text, table, true, true, nullptr);
  e.Run();
  return e.defined;
}

bool NeedsExpansion(const std::string& text) {
  const MacroTable& g = GlobalMacros();
  for (size_t k = text.find('\\'); k != std::string::npos; k = text.find('\\', k + 1)) {
    size_t e = k + 1;
    while (e < text.size() && IsAsciiLetter(text[e])) ++e;
    if (e == k + 1) {
      ++k;  // \\ or \{: the next backslash is no command's
      continue;
    }
    const std::string_view name(text.data() + k + 1, e - k - 1);
    if (DefinerOf(name) != Definer::None) return true;
    const std::string n(name);
    if ((!g.empty() && g.count(n)) || BuiltinMacros().count(n)) return true;
  }
  return false;
}

bool Expand(const std::string& text, bool lenient, std::string* out, SourceMap* map, LaTeXReport* report) {
  MacroTable local;
  Expander e(text, &local, false, lenient, report);
  const bool ok = e.Run();
  *out = std::move(e.out);
  *map = std::move(e.map);
  return ok;
}

namespace {

// The infix commands and what their two sides become.
const char* InfixOpening(std::string_view n) {
  if (n == "over" || n == "above") return "\\frac{";
  if (n == "choose") return "\\binom{";
  if (n == "atop") return "\\genfrac{}{}{0pt}{}{";
  return nullptr;
}

bool StartsInfix(const std::string& s, size_t k, size_t* end, std::string_view* name) {
  size_t e = k + 1;
  while (e < s.size() && IsAsciiLetter(s[e])) ++e;
  *name = std::string_view(s).substr(k + 1, e - k - 1);
  *end = e;
  return InfixOpening(*name) != nullptr;
}

// Past the delimiter after \left or \right at k.
size_t DelimiterEnd(const std::string& s, size_t k) {
  while (k < s.size() && IsBlank(s[k])) ++k;
  if (k >= s.size()) return k;
  if (s[k] == '\\') {
    size_t e = k + 1;
    while (e < s.size() && IsAsciiLetter(s[e])) ++e;
    return e == k + 1 ? std::min(s.size(), k + 2) : e;
  }
  ++k;
  while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) ++k;
  return k;
}

// Past the {name} after \begin or \end at k (k itself when there is none).
size_t EnvNameEnd(const std::string& s, size_t k) {
  size_t b = k;
  while (b < s.size() && IsBlank(s[b])) ++b;
  if (b >= s.size() || s[b] != '{') return k;
  const size_t e = s.find('}', b);
  return e == std::string::npos ? k : e + 1;
}

}  // namespace

bool HasInfix(const std::string& text) {
  for (size_t k = text.find('\\'); k != std::string::npos; k = text.find('\\', k + 1)) {
    size_t e;
    std::string_view n;
    if (StartsInfix(text, k, &e, &n)) return true;
    if (e == k + 1) ++k;  // \\: the next backslash is no command's
  }
  return false;
}

// One pass with a stack of groups: braces, \left..\right, environments and
// the cells and lines in them, and the text itself. A group that holds an
// infix command is rewritten when it closes: what stood before the command
// and what after become the two arguments. Each output byte keeps the offset
// of the input byte it came from (the infix's for the text put in).
void RewriteInfix(const std::string& in, std::string* out, SourceMap* map) {
  struct Group {
    size_t start;            // output offset of the group's content
    size_t split = std::string::npos, rest = 0;  // output offsets of the infix and of what follows it
    const char* opening = nullptr;
    size_t at = 0;           // input offset of the infix
  };
  constexpr size_t MaxGroups = 200;  // deeper groups are left as they are
  std::string o;
  std::vector<size_t> from;
  o.reserve(in.size() + 64);
  from.reserve(in.size() + 64);
  std::vector<Group> groups{{0}};
  unsigned overflow = 0;  // groups opened beyond MaxGroups
  auto put = [&](const std::string& t, size_t orig) {
    o += t;
    from.insert(from.end(), t.size(), orig);
  };
  auto copy = [&](size_t a, size_t b) {
    o.append(in, a, b - a);
    for (size_t k = a; k < b; ++k) from.push_back(k);
  };
  // Closes the innermost group's content at the output's end.
  auto close = [&](Group& g) {
    if (g.split == std::string::npos) return;
    const std::string num = o.substr(g.start, g.split - g.start), den = o.substr(g.rest);
    const std::vector<size_t> fnum(from.begin() + g.start, from.begin() + g.split), fden(from.begin() + g.rest, from.end());
    o.resize(g.start);
    from.resize(g.start);
    put(g.opening, g.at);
    o += num;
    from.insert(from.end(), fnum.begin(), fnum.end());
    put("}{", g.at);
    o += den;
    from.insert(from.end(), fden.begin(), fden.end());
    put("}", g.at);
    g.split = std::string::npos;
  };
  auto open = [&]() {
    if (overflow || groups.size() >= MaxGroups)
      ++overflow;
    else
      groups.push_back({o.size()});
  };
  auto shut = [&]() {
    if (overflow) {
      --overflow;
      return;
    }
    if (groups.size() > 1) {
      close(groups.back());
      groups.pop_back();
    }
  };
  // A cell or line ends and the next begins within the same group.
  auto separate = [&](size_t a, size_t b) {
    if (!overflow) close(groups.back());
    copy(a, b);
    if (!overflow) groups.back() = {o.size()};
  };
  for (size_t k = 0; k < in.size();) {
    const char c = in[k];
    if (c == '%') {
      size_t e = in.find('\n', k);
      e = e == std::string::npos ? in.size() : e;
      copy(k, e);
      k = e;
      continue;
    }
    if (c == '{') {
      copy(k, k + 1);
      open();
      ++k;
      continue;
    }
    if (c == '}') {
      shut();
      copy(k, k + 1);
      ++k;
      continue;
    }
    if (c == '&' || c == '$') {
      separate(k, k + 1);
      ++k;
      continue;
    }
    if (c != '\\') {
      copy(k, k + 1);
      ++k;
      continue;
    }
    size_t e;
    std::string_view n;
    if (StartsInfix(in, k, &e, &n)) {
      Group& g = groups.back();
      if (!overflow && g.split == std::string::npos) {
        g.split = o.size();
        g.opening = InfixOpening(n);
        g.at = k;
        if (n == "above") {  // its rule's thickness is not kept
          while (e < in.size() && (in[e] == ' ' || in[e] == '\t' || in[e] == '\n')) ++e;
          while (e < in.size() && (std::isdigit(static_cast<unsigned char>(in[e])) || in[e] == '.' || in[e] == '-')) ++e;
          if (e + 1 < in.size() && IsAsciiLetter(in[e]) && IsAsciiLetter(in[e + 1])) e += 2;
        }
        g.rest = o.size();
        k = e;
        continue;
      }
      copy(k, e);  // a second infix in one group: left for the reader to refuse
      k = e;
      continue;
    }
    if (e == k + 1) e = std::min(in.size(), k + 2);  // one-character command: \\, \{, \&, \$ ...
    const std::string_view name = std::string_view(in).substr(k + 1, e - k - 1);
    if (name == "\\" || name == "cr" || name == "[" || name == "]" || name == "(" || name == ")") {
      separate(k, e);
    } else if (name == "left" || name == "begin") {
      e = name == "left" ? DelimiterEnd(in, e) : EnvNameEnd(in, e);
      copy(k, e);
      open();
    } else if (name == "right" || name == "end") {
      shut();
      e = name == "right" ? DelimiterEnd(in, e) : EnvNameEnd(in, e);
      copy(k, e);
    } else {
      copy(k, e);
    }
    k = e;
  }
  while (groups.size() > 1) {
    close(groups.back());
    groups.pop_back();
  }
  close(groups.back());
  // the offsets as runs
  map->runs.clear();
  for (size_t k = 0; k < from.size(); ++k) {
    const SourceMap::Run* last = map->runs.empty() ? nullptr : &map->runs.back();
    if (!last || !last->copied || last->orig + (k - last->out) != from[k]) map->runs.push_back({k, from[k], true});
  }
  *out = std::move(o);
}

}  // namespace latex
