// The LaTeX reader's signs: every command and Unicode character of the
// symbol table (formula/Symbols.h), stored as the table says (a code of the
// five faces, or FontUnicode and the code point), the table's function
// names set upright, and the well-known commands the tree has nothing for;
// their entries in the command table.
#include "macros/latex/Reader.h"

#include "formula/Symbols.h"

namespace latex {

namespace {

// Well-known commands the tree has nothing for (reported as such rather than
// as unknown).
constexpr const char* NotInTree[] = {"sideset", "cancel", "intertext"};

// The sign commands also read inside \text: LaTeX's escapes of its special
// characters and the text-mode signs.
constexpr const char* TextModeSigns[] = {"#", "$", "%", "&", "_", "{", "}", "lbrace", "rbrace", "backslash",
                                         "textbackslash", "textasciicircum", "textasciitilde", "copyright",
                                         "texttrademark", "textregistered"};

bool TextModeSign(std::string_view name) {
  for (const char* n : TextModeSigns)
    if (name == n) return true;
  return false;
}

// A sign of the table (the entry's index as the number).
bool TableSign(Reader& r, const Token& t, unsigned index) {
  size_t n;
  return r.PutSign(AllSymbols(&n)[index], t);
}

// An operator name: its letters upright (or in the face of the moment).
bool Function(Reader& r, const Token& t, unsigned) {
  for (char c : t.name)
    if (!r.Put(static_cast<unsigned char>(c), r.face >= FaceDefault ? FontNormal : r.face, t)) return false;
  return true;
}

bool Unrepresentable(Reader& r, const Token& t, unsigned) {
  return r.Problem(t, "\\" + t.name + " cannot be represented");
}

std::vector<Command> MakeSignCommands() {
  std::vector<Command> c;
  // The function names are read as their letters in the normal face; \lim
  // is a structure of its own (Structures.cpp).
  size_t nf;
  const FunctionName* functions = AllFunctionNames(&nf);
  for (size_t k = 0; k < nf; ++k)
    if (std::string_view(functions[k].name) != "lim") c.push_back({functions[k].name, Function, 0, InMath});
  size_t n;
  const SymbolEntry* all = AllSymbols(&n);
  for (size_t k = 0; k < n; ++k) {
    std::string_view names = all[k].latex;
    while (!names.empty()) {
      const size_t blank = names.find(' ');
      const std::string_view name = names.substr(0, blank);
      names = blank == std::string_view::npos ? std::string_view() : names.substr(blank + 1);
      if (name.empty()) continue;
      // the name views into the table's own string, as the map's key does
      c.push_back({name, TableSign, static_cast<unsigned>(k), TextModeSign(name) ? InBoth : InMath, true});
    }
  }
  return c;
}

}  // namespace

const SymbolEntry* SignOfChar(char32_t cp) {
  switch (cp) {
    case 0xB7: return SymbolForCommand("cdot");  // the middle dot as the dot operator
    case 0x2329: return SymbolForCommand("langle");
    case 0x232A: return SymbolForCommand("rangle");
    default: break;
  }
  if (cp <= 0xFF) {
    // Latin-1 stays text, but for the signs that are math operators outside it
    if (cp != 0xD7 && cp != 0xF7 && cp != 0xB1 && cp != 0xAC && cp != 0xB0) return nullptr;
  }
  return SymbolForCodePoint(cp);
}

bool IsRelation(const SymbolEntry* e) { return e && e->cls == AtomClass::Rel; }

bool Reader::PutSign(const SymbolEntry& e, const Token& t) {
  if (e.font == FontGreek || e.font == FontUnicode) return Put(e.code, e.font, t);
  return Put(e.code, FontFor(e.code), t);  // a text-face sign in the face of the moment
}

CommandList SignCommands() {
  static const std::vector<Command> c = MakeSignCommands();
  return {c.data(), c.size()};
}

CommandList UnrepresentableCommands() {
  static const std::vector<Command> c = [] {
    std::vector<Command> v;
    for (const char* n : NotInTree) v.push_back({n, Unrepresentable, 0, InMath});
    return v;
  }();
  return {c.data(), c.size()};
}

}  // namespace latex
