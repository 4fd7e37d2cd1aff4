// The user's own macros: definitions (\newcommand, \renewcommand,
// \providecommand, \def, \let, \DeclareMathOperator, \DeclarePairedDelimiter)
// and their expansion in the text before it is read. Called by
// macros/LaTeXIn.cpp: once for the macro set of a preamble or macro file, and
// before each read whose text defines or uses a macro.
//
// Expansion works on the text, as TeX works on tokens: a use is replaced by
// its body with the arguments put in, and the result is read again (a frame
// on a stack of inputs, so that a body may take its arguments from what
// follows it). The expanded text keeps a map back to the text the user wrote,
// so that a problem is still reported where the user can see it: in the
// user's own text at its place, in an expansion at the macro use.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "macros/LaTeXIn.h"

namespace latex {

struct MacroDef {
  unsigned args = 0;
  bool hasDefault = false;  // the first argument is optional, [default] when left out
  std::string def;
  std::string body;         // #1 .. #9 for the arguments, ## for a #
  bool paired = false;      // \DeclarePairedDelimiter: a * and a [size] may come first
  // \def's parameter text: delims[0] the text the name must be followed by,
  // delims[k] the text that ends argument k (empty: one token or group).
  std::vector<std::string> delims;
};

using MacroTable = std::unordered_map<std::string, MacroDef>;

// The limits against macros that call themselves.
constexpr unsigned MacroMaxDepth = 100;           // expansions open inside one another
constexpr unsigned long MacroMaxExpansions = 1u << 16;  // expansions in one read

// Byte offsets of the expanded text back to the text written: runs copied
// from it map one to one, expansions to the start of their outermost use.
struct SourceMap {
  struct Run {
    size_t out, orig;
    bool copied;
  };
  std::vector<Run> runs;
  size_t Original(size_t offset) const;
};

// Line and column (from 1, columns in characters) of a byte offset of s,
// going on from where the last call stood when the offset has not gone back.
struct PosCursor {
  size_t offset = 0;
  unsigned line = 1, column = 1;
  void MoveTo(const std::string& s, size_t target);
};

// The preamble's macros, known to every read (SetLaTeXMacros).
MacroTable& GlobalMacros();

// Reads the definitions of a preamble into *table; everything else is passed
// over, reading stops at \begin{document}. The number of macros defined.
unsigned ReadDefinitions(const std::string& text, MacroTable* table);

// Whether text defines a macro or uses one of the global set: only then does
// it need expanding.
bool NeedsExpansion(const std::string& text);

// Expands text into *out with *map. On a problem returns false with the
// report filled (place in text); in the lenient mode the problem is listed in
// report->skipped, the expansion it concerns left out, and true returned.
bool Expand(const std::string& text, bool lenient, std::string* out, SourceMap* map, LaTeXReport* report);

// The infix fractions of plain TeX (\over, \atop, \choose, \above): whether
// text holds one, and the text with each group that holds one rewritten as
// \frac{..}{..}, \binom or \genfrac, with the map back to the text given.
bool HasInfix(const std::string& text);
void RewriteInfix(const std::string& in, std::string* out, SourceMap* map);

}  // namespace latex
