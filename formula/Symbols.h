// The symbol table: every sign of a formula described once. A sign is a
// Unicode code point with the font and code it is stored as (one of the five
// faces and its byte where that face has it, else FontUnicode and the code
// point), its LaTeX commands and package, its atom class for spacing, the
// palette it appears on and its readable name. The LaTeX reader and writer,
// the MathML writer, the palettes and the layout read it.
//
// The math alphabets (\mathcal, \mathbb, \mathfrak, ...) are Unicode's
// Mathematical Alphanumeric Symbols; AlphabetCodePoint and AlphabetOf map
// between an alphabet's letter and its code point, holes included.
#pragma once

#include <cstddef>
#include <string_view>

struct ItemStruct;

enum class AtomClass : unsigned char { Ord, Op, Bin, Rel, Open, Close, Punct, Inner };

struct SymbolEntry {
  char32_t cp;          // Unicode code point
  unsigned font, code;  // how the sign is stored: one of the five fonts and its code, or FontUnicode and cp
  const char* latex;    // command names without backslash, blank-separated; the first is the one written
  const char* package;  // LaTeX package the command needs ("" none; "amssymb", "amsmath", "mathrsfs", ...)
  AtomClass cls;
  const char* palette;  // palette name it appears on ("" none)
  const char* name;     // tooltip / readable name
  const char* written;  // null, or the LaTeX written for the sign instead of "\first " (a sign
                        // with no command of its own: "A" for the capital Alpha, "^{\circ} ")
};

// The sign a LaTeX command names ("mapsto", no backslash), null if none.
const SymbolEntry* SymbolForCommand(std::string_view name);
// The sign of a code point, null if the table has none.
const SymbolEntry* SymbolForCodePoint(char32_t cp);
// The sign a character item holds (its Font and Value), null if none: the
// symbol face's codes, FontUnicode code points, and the text faces' signs
// (any of the four text faces; letters and digits are no signs).
const SymbolEntry* SymbolForItem(unsigned font, unsigned value);
// The whole table in code point order.
const SymbolEntry* AllSymbols(size_t* count);

// The first command of an entry (up to the first blank) as a view into its
// latex string; empty when it has none.
std::string_view FirstCommand(const SymbolEntry& e);

// The negated relation Unicode has for a relation (≤ → ≰, ∈ → ∉), 0 if none:
// what \not before the relation stands for.
char32_t NegatedCodePoint(char32_t cp);

// True for a Unicode scalar value (at most 0x10FFFF, no surrogate).
inline bool IsUnicodeScalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The math alphabets of Unicode's Mathematical Alphanumeric Symbols block.
enum class MathAlphabet : unsigned char {
  None,
  Bold,          // \mathbf (stored in the bold face for Latin letters and digits)
  Italic,        // \mathit
  BoldItalic,    // \boldsymbol
  Script,        // \mathcal, \mathscr
  Fraktur,       // \mathfrak
  DoubleStruck,  // \mathbb
  SansSerif,     // \mathsf
  Monospace,     // \mathtt
};
// The alphabet a command selects ("mathcal" -> Script), None if none.
MathAlphabet AlphabetForCommand(std::string_view name);
// The command written for an alphabet ("mathcal") and the package it needs.
const char* AlphabetCommand(MathAlphabet a);
const char* AlphabetPackage(MathAlphabet a);
// The code point of ASCII letter or digit c in alphabet a, Unicode's holes
// filled by their Letterlike Symbols (script B is U+212C); 0 when the
// alphabet has no such character (script digits).
char32_t AlphabetCodePoint(MathAlphabet a, char c);
// The reverse: alphabet and ASCII character of a code point; false (and
// nothing written) for a code point that is no alphabet's character.
bool AlphabetOf(char32_t cp, MathAlphabet* a, char* c);

// The standard function names LaTeX sets upright as operators (\sin, \max),
// those taking their scripts as limits in display style marked. The LaTeX
// writer writes a run of normal-face letters that spells one as its command,
// the reader reads the command as those letters (\lim has a structure of its
// own), and the Math style sets them as operators.
struct FunctionName {
  const char* name;
  unsigned char length;
  bool limits;
};
const FunctionName* AllFunctionNames(size_t* count);
// The function a run of letters spells exactly, null if none.
const FunctionName* FunctionNamed(std::string_view run);
// The longest function name spelt by the normal-face letters without accent
// from `it` on (an item chain), null if none.
const FunctionName* FunctionNameAt(const ItemStruct* it);
