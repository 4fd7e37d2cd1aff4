// The signs of the symbol palettes: which sign each button of a palette
// inserts, with its readable name, all read from the symbol table
// (formula/Symbols.h). The keyboard interpreter maps the four character
// palettes' button indexes through it (ProcessKeyboard's types 1 to 4), the
// shell's resources make the buttons' faces and tooltips from it, and the
// later palettes insert their signs through InsertSign.
#pragma once

#include <cstddef>

// The palettes of signs. The first four are the character palettes of
// ProcessKeyboard's types 1 to 4, their buttons in their fixed order; the
// others hold the table's signs of one palette name in table order, and the
// capitals of the script, fraktur and double-struck alphabets with the small
// fraktur letters.
enum PaletteKind : unsigned {
  PaletteLowerGreek = 1,
  PaletteUpperGreek = 2,
  PaletteSpecials = 3,
  PaletteArrows = 4,
  PaletteAllArrows = 5,
  PaletteRelations = 6,
  PaletteSetsLogic = 7,
  PaletteAlphabets = 8,
};
constexpr unsigned FirstPalette = PaletteLowerGreek, LastPalette = PaletteAlphabets;

// One button's sign: how it is stored in an item, its code point and name.
struct PaletteSign {
  unsigned font, code;
  char32_t cp;
  const char* name;
};

// The number of signs on a palette; 0 for a kind that is none.
size_t PaletteSize(unsigned kind);
// The sign of button `index` (0 first); null past the end or for no palette.
const PaletteSign* PaletteSignAt(unsigned kind, size_t index);
// The palette's window title.
const char* PaletteTitle(unsigned kind);
