// The palettes' signs (see Palettes.h), made once from the symbol table.
#include "editor/Palettes.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "formula/Formula.h"
#include "formula/Symbols.h"

namespace {

// The character palettes' buttons in their order, as the symbol face's codes
// (index 20 of the small letters is the open phi, 0x6A).
constexpr uint8_t LowerGreekCodes[] = {0x61, 0x62, 0x67, 0x64, 0x65, 0x7A, 0x68, 0x71, 0x69, 0x6B, 0x6C, 0x6D,
                                       0x6E, 0x78, 0x6F, 0x70, 0x72, 0x73, 0x74, 0x75, 0x6A, 0x63, 0x79, 0x77};
// The position is the button index, so reordering changes what a button inserts. Each code is the
// small letter's minus 0x20, except index 20, which has 0x46 beside 0x6A.
constexpr uint8_t UpperGreekCodes[] = {0x41, 0x42, 0x47, 0x44, 0x45, 0x5A, 0x48, 0x51, 0x49, 0x4B, 0x4C, 0x4D,
                                       0x4E, 0x58, 0x4F, 0x50, 0x52, 0x53, 0x54, 0x55, 0x46, 0x43, 0x59, 0x57};
constexpr uint8_t SpecialsCodes[] = {0x3C, 0x3E, 0x3D, 0x40, 0xBA, 0xBB, 0xB9, 0xB1, 0xA3, 0xB3, 0xC9, 0xCA, 0xCB, 0xCC,
                                     0xCD, 0xA5, 0xC7, 0xC8, 0xD1, 0xCE, 0xCF, 0xD0, 0xBC, 0xB4, 0x22, 0x24, 0x5C};
constexpr uint8_t ArrowsCodes[] = {0xAB, 0xAC, 0xAE, 0xAD, 0xAF, 0xDB, 0xDC, 0xDE, 0xDD, 0xDF, 0xD9,
                                   0xDA, 0xE1, 0xE0, 0xD3, 0xD7, 0xC0, 0xC2, 0xC1, 0xC3, 0xB6};

// The alphabets of the alphabets palette, with the word their letters' names start with.
struct AlphabetRow {
  MathAlphabet alphabet;
  const char* word;
  char first;  // 'A' capitals, 'a' small letters
};
constexpr AlphabetRow AlphabetRows[] = {
    {MathAlphabet::Script, "script", 'A'},
    {MathAlphabet::Fraktur, "fraktur", 'A'},
    {MathAlphabet::DoubleStruck, "double-struck", 'A'},
    {MathAlphabet::Fraktur, "fraktur", 'a'},
};

// The signs are indexed by palette kind, and slot 0 stays empty. Alphabet signs point into the
// strings of this same object, so a copy would still refer to the original's names.
struct Palettes {
  std::vector<PaletteSign> signs[LastPalette + 1];
  std::vector<std::string> names;  // the alphabet letters' names, kept for the signs' pointers

  // A code the symbol table lacks still gets an entry, with code point 0 and a null name, so that
  // the buttons after it keep their indexes.
  void FromCodes(unsigned kind, const uint8_t* codes, size_t n) {
    for (size_t i = 0; i < n; i++) {
      const SymbolEntry* e = SymbolForItem(FontGreek, codes[i]);
      signs[kind].push_back(PaletteSign{FontGreek, codes[i], e ? e->cp : 0, e ? e->name : nullptr});
    }
  }
  // The palette name must match exactly, case included: "Sets and logic" here, although the window
  // title reads "Sets and Logic".
  void FromTable(unsigned kind, const char* palette) {
    size_t n = 0;
    const SymbolEntry* all = AllSymbols(&n);
    for (size_t i = 0; i < n; i++)
      if (std::string(all[i].palette) == palette)
        signs[kind].push_back(PaletteSign{all[i].font, all[i].code, all[i].cp, all[i].name});
  }
  Palettes() {
    // The sizeof is the element count only because the codes are single bytes.
    FromCodes(PaletteLowerGreek, LowerGreekCodes, sizeof LowerGreekCodes);
    FromCodes(PaletteUpperGreek, UpperGreekCodes, sizeof UpperGreekCodes);
    FromCodes(PaletteSpecials, SpecialsCodes, sizeof SpecialsCodes);
    FromCodes(PaletteArrows, ArrowsCodes, sizeof ArrowsCodes);
    FromTable(PaletteAllArrows, "Arrows");
    FromTable(PaletteRelations, "Relations");
    FromTable(PaletteSetsLogic, "Sets and logic");
    // Room for all 4 x 26 = 104 names is reserved first: a reallocation while filling would move
    // the strings and leave the signs' name pointers dangling. A further row is covered by the
    // size expression.
    names.reserve(std::size(AlphabetRows) * 26);
    for (const AlphabetRow& row : AlphabetRows)
      for (char c = row.first; c < row.first + 26; c++) {
        const char32_t cp = AlphabetCodePoint(row.alphabet, c);
        // A letter without a code point gets no button, and the following ones move up.
        if (!cp) continue;
        names.push_back(std::string(row.word) + (row.first == 'A' ? " capital " : " small ") + c);
        signs[PaletteAlphabets].push_back(PaletteSign{FontUnicode, cp, cp, names.back().c_str()});
      }
  }
};

// Built on the first call and kept until the program ends, so sign and name pointers handed out
// stay valid.
const Palettes& All() {
  static const Palettes palettes;
  return palettes;
}

}  // namespace

size_t PaletteSize(unsigned kind) { return kind >= FirstPalette && kind <= LastPalette ? All().signs[kind].size() : 0; }

// An unknown kind has size 0, which no index is below, so this one test covers both arguments.
const PaletteSign* PaletteSignAt(unsigned kind, size_t index) {
  return index < PaletteSize(kind) ? &All().signs[kind][index] : nullptr;
}

const char* PaletteTitle(unsigned kind) {
  static const char* const titles[LastPalette + 1] = {"",         "Lower Greek",       "Upper Greek",    "Specials", "Arrows",
                                                       "Arrows and Harpoons", "Relations", "Sets and Logic", "Alphabets"};
  return kind <= LastPalette ? titles[kind] : "";
}
