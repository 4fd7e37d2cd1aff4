// The program's resources as data: the sixteen dialog templates with their
// controls (ids, texts, fonts, colours and rectangles in dialog units, origin
// at the lower left, y upward), the popup menu 2000, the six ruler scales, the
// About picture and the program icon.
//
// The window layer builds its windows from these (FindDialogTemplate,
// FindMenuTemplate, FindBitmapResource); the shell's tests read them too. The
// pictures are drawn here in code at first use.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <deque>
#include <map>
#include <string>

#include "editor/Palettes.h"
#include "formula/Formula.h"
#include "formula/Symbols.h"
#include "platform/pmres.h"
#include "shell/Shell.h"

#ifndef VURK2_VERSION
// This value is used when the build defines no version of its own. It has to be a string literal,
// quotes included, because the templates join it to other text with std::string.
#define VURK2_VERSION "0.0"
#endif

const KeyCardRow KeysCard[10] = {
    {"F1", "This Window"},     {"F2", "SubScript"},   {"F3", "SuperScript"}, {"F4", "Square Root"},
    {"F5", "Fraction"},        {"F6", "Fraction n/line"}, {"F7", "Parenthesis"}, {"F8", "Integral"},
    {"F9", "PopUp Menu"},      {"F10", "System Menu"},
};

namespace {

// The colours from here to Black are shared by the template builders below. Where a builder passes
// RGBNONE instead, the control names no colour of its own.
constexpr uint32_t DlgGrey = RGBCOLOR(0xC8, 0xC8, 0xC8);   // dialog background
constexpr uint32_t ButtonGrey = RGBCOLOR(0xAF, 0xAF, 0xAF);  // tool and palette buttons
constexpr uint32_t Blue = RGBCOLOR(0, 0, 0xC0);
constexpr uint32_t Green = RGBCOLOR(0, 100, 0);
constexpr uint32_t Black = RGBCOLOR(0, 0, 0);

// Texts made at run time (single Symbol bytes, versioned titles) live here so
// that the templates can point at them for the program's whole life.
std::deque<std::string>& TextStore() {
  // A deque keeps its elements in place when more are pushed at the end, so pointers handed out
  // earlier stay valid. A vector would move its strings when it grows, and short texts stored
  // inside the string objects would leave dangling pointers in the templates.
  static std::deque<std::string> store;
  return store;
}
// Each call adds a new entry, even for an equal text, and nothing is ever removed. It therefore
// belongs in code that runs once, such as the template builders, and not in a lookup that runs
// again and again. The pointer returned is owned by the store; callers must not free it.
const char* Keep(std::string s) {
  TextStore().push_back(std::move(s));
  return TextStore().back().c_str();
}
// The text is one raw byte and not UTF-8: codes above 0x7F would be invalid when read that way.
// Such a text must go with CS_SYMBOL, which SymbolButton adds. A code of 0 would give an empty
// text.
const char* SymbolText(uint8_t code) { return Keep(std::string(1, char(code))); }

DlgControl Button(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text, const char* font,
                  uint32_t style = 0) {
  return DlgControl{Ctl::Button, id, x, y, cx, cy, text, font, style | CS_NOFOCUS, RGBNONE, ButtonGrey};
}
// A push button of a modal dialog: it takes the focus, so that Enter and
// Space press it.
DlgControl DialogButton(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text, const char* font) {
  DlgControl b = Button(id, x, y, cx, cy, text, font);
  b.style &= ~CS_NOFOCUS;
  return b;
}
// The readable name of a symbol-face glyph, as the symbol table gives it:
// the button's tooltip and accessible name.
const char* SymbolName(uint8_t code) {
  const SymbolEntry* e = SymbolForItem(FontGreek, code);
  return e ? e->name : nullptr;
}

DlgControl SymbolButton(ULONG id, LONG x, LONG y, LONG cx, LONG cy, uint8_t code, const char* font,
                        uint32_t style = 0) {
  // The one code serves twice: as the face, turned into a one-byte text, and as the key for the
  // name. Callers can still replace the name by wrapping the result in Tip.
  DlgControl b = Button(id, x, y, cx, cy, SymbolText(code), font, style | CS_SYMBOL);
  b.tip = SymbolName(code);
  return b;
}
// The control with its tooltip and accessible name.
DlgControl Tip(DlgControl c, const char* tip) {
  // The control comes in by value and the changed copy goes out, so calls can be nested inside
  // push_back. An existing tip is overwritten: the sign 0xD9 is "logical and" by the table, but on
  // the accents palette Tip makes it "wide hat accent". Only the pointer is stored, so the text
  // must outlive the template; the callers pass literals.
  c.tip = tip;
  return c;
}
DlgControl Text(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text, const char* font = nullptr,
                uint32_t fg = RGBNONE, uint32_t style = 0) {
  // The background is always left open here, unlike a button's. With the defaults the control
  // names neither font nor colour, as the "Rows" and "Columns" labels of the matrix dialog do.
  return DlgControl{Ctl::Text, id, x, y, cx, cy, text, font, style, fg, RGBNONE};
}
DlgControl Group(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text = "", const char* font = nullptr) {
  return DlgControl{Ctl::GroupBox, id, x, y, cx, cy, text, font, 0, RGBNONE, RGBNONE};
}
DlgControl Radio(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text, uint32_t style = 0) {
  // The caller decides on CS_GROUP: the first choice pushed of each set carries it and the
  // following ones do not, for example 18 with it and 19 without. A new first choice must take the
  // flag over from the old one.
  return DlgControl{Ctl::Radio, id, x, y, cx, cy, text, nullptr, style, RGBNONE, RGBNONE};
}
DlgControl Toggle(ULONG id, LONG x, LONG y, LONG cx, LONG cy, const char* text) {
  // Each toggle starts a group of its own, because it is switched independently of its neighbours,
  // whereas the choices of a radio set belong together.
  return DlgControl{Ctl::Toggle, id, x, y, cx, cy, text, nullptr, CS_GROUP, RGBNONE, RGBNONE};
}

// Template 1: the main dialog with its tool buttons.
DlgTemplate MainTemplate() {
  // The title is joined at run time, and the template holds only a pointer to it, hence Keep. The
  // numbers after it are position and size, then come the frame flags, the default font, the
  // background and the control list, filled below.
  DlgTemplate t{DlgMain, Keep(std::string("Vurk/2  -  WYSIWYG formula editor by the Vurk/2 project  -  version ") + VURK2_VERSION +
                     " beta"),
                0, 0, 266, 77, FCF_TITLEBAR | FCF_SYSMENU | FCF_ICON, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(102, 4, 0, 119, 27, "Vurk/2", "36.Tms Rmn Bold Italic", Green, CS_CENTER));
  c.push_back(Text(117, 124, 16, 62, 7, "Vurk/2 project", "10.Courier Bold"));
  c.push_back(Text(103, 123, 5, 63, 8, Keep(std::string("Ver. ") + VURK2_VERSION + " beta"), "10.Courier Bold"));
  c.push_back(Group(107, 6, 30, 175, 26));
  c.push_back(Button(104, 11, 34, 35, 14, "About", "10.Helv"));
  c.push_back(Button(108, 52, 34, 46, 14, "Save As", "10.Helv"));
  c.push_back(Button(105, 104, 34, 33, 14, "Load", "10.Helv"));
  c.push_back(Button(106, 143, 34, 32, 14, "Quit", "10.Helv"));
  c.push_back(Tip(SymbolButton(101, 5, 54, 24, 18, 0x77, "24.Symbol Set"), "Lower Greek palette"));
  c.push_back(Tip(SymbolButton(112, 35, 54, 24, 18, 0x57, "24.Symbol Set"), "Upper Greek palette"));
  // The face is ordinary text, one character written as its two UTF-8 bytes, so Button makes it.
  // SymbolButton could not, as it takes a single symbol-font code.
  c.push_back(Tip(Button(109, 65, 54, 26, 18, "\xC3\xA2", "18.Helv"), "Accents palette"));
  c.push_back(Tip(SymbolButton(113, 97, 54, 24, 18, 0xF2, "14.Symbol Set"), "Integrals palette"));
  c.push_back(Tip(SymbolButton(115, 127, 54, 24, 18, 0xDB, "24.Symbol Set"), "Arrows palette"));
  c.push_back(Tip(SymbolButton(119, 157, 54, 24, 18, 0xB9, "24.Symbol Set"), "Specials palette"));
  c.push_back(Text(114, 190, 64, 48, 8, "Font Styles:", "10.Helv"));
  c.push_back(Group(130, 187, 51, 72, 26));
  // The ids of the font buttons here and of the size buttons 126 to 129 below are also the ids of
  // the entries in the "Styles" menu of PopUpMenu. A button and its menu entry thus name the same
  // command, and changing an id on one side alone would part them.
  c.push_back(Tip(Button(110, 190, 53, 15, 9, "A", "10.Helv"), "Normal font"));
  c.push_back(Tip(Button(116, 207, 53, 15, 9, "A", "10.Helv Bold"), "Bold font"));
  c.push_back(Tip(Button(121, 223, 53, 15, 9, "A", "10.Helv Italic"), "Italic font"));
  c.push_back(Tip(Button(123, 240, 53, 15, 9, "A", "10.Helv Bold Italic"), "Bold italic font"));
  c.push_back(Tip(SymbolButton(122, 240, 63, 15, 9, 0x57, "10.Symbol Set"), "Greek font"));
  c.push_back(Text(124, 189, 43, 24, 8, "Sizes:", "10.Helv"));
  c.push_back(Group(125, 187, 30, 72, 26));
  c.push_back(Tip(Button(126, 190, 32, 12, 9, "A", "6.Helv"), "Script size"));
  c.push_back(Tip(Button(127, 204, 32, 14, 11, "A", "10.Helv"), "Small size"));
  c.push_back(Tip(Button(128, 220, 32, 16, 13, "A", "12.Helv"), "Normal size"));
  c.push_back(Tip(Button(129, 238, 32, 17, 15, "A", "14.Helv"), "Large size"));
  c.push_back(Group(118, 187, 4, 72, 31));
  c.push_back(Text(120, 189, 22, 33, 8, "Macros:", "10.Helv"));
  c.push_back(Button(144, 197, 6, 58, 14, "MacroList", "10.Helv"));
  return t;
}

// The family look of the six palettes: title bar only, grey, System VIO.
DlgTemplate PaletteFrame(ULONG id, const char* title, LONG cx, LONG cy) {
  // The position is left at 0, 0 and the control list empty; each palette builder gives just its
  // size and pushes its buttons afterwards.
  return DlgTemplate{id, title, 0, 0, cx, cy, FCF_TITLEBAR, "10.System VIO", DlgGrey, {}};
}

// A palette's buttons take no focus from a click, but Tab reaches them when
// the palette holds the keyboard.
DlgTemplate TabReachable(DlgTemplate t) {
  // The flag is added beside CS_NOFOCUS, not in its place, and group boxes are passed over. It
  // reaches only controls already in the list, so this has to wrap a finished template, as
  // Templates does.
  for (DlgControl& c : t.controls)
    if (c.kind == Ctl::Button) c.style |= CS_TABFOCUS;
  return t;
}

// A character palette's button: the sign of its index on the palette.
DlgControl PaletteButton(unsigned kind, int i, LONG x, LONG y, const char* font) {
  const PaletteSign* sign = PaletteSignAt(kind, size_t(i));
  return SymbolButton(900 + i, x, y, 18, 12, uint8_t(sign->code), font);
}

// Templates 2 and 3: three columns of eight letters, ids running down each column.
DlgTemplate GreekTemplate(ULONG id, unsigned kind) {
  DlgTemplate t = PaletteFrame(id, PaletteTitle(kind), 62, 100);
  for (int i = 0; i < 24; ++i)
    t.controls.push_back(PaletteButton(kind, i, 3 + 19 * (i / 8), 86 - 12 * (i % 8), "12.Symbol Set"));
  return t;
}

// Template 5: three columns of eight signs and a bottom row of three.
DlgTemplate SpecialTemplate() {
  DlgTemplate t = PaletteFrame(DlgSpecial, PaletteTitle(PaletteSpecials), 62, 111);
  for (int i = 0; i < 27; ++i) {
    int col = i < 24 ? i / 8 : i - 24, row = i < 24 ? i % 8 : 8;
    t.controls.push_back(PaletteButton(PaletteSpecials, i, 3 + 19 * col, 97 - 12 * row, "12.Symbol Set"));
  }
  return t;
}

// Template 6: three columns of five arrows and two rows of three signs.
DlgTemplate ArrowTemplate() {
  DlgTemplate t = PaletteFrame(DlgArrow, PaletteTitle(PaletteArrows), 62, 88);
  for (int i = 0; i < 21; ++i) {
    int col = i < 15 ? i / 5 : (i - 15) % 3, row = i < 15 ? i % 5 : 5 + (i - 15) / 3;
    const char* font = (i == 3 || i == 8) ? "10.Symbol Set" : "12.Symbol Set";
    t.controls.push_back(PaletteButton(PaletteArrows, i, 3 + 19 * col, 74 - 12 * row, font));
  }
  return t;
}

// The later sign palettes: rows of `columns` buttons, ids 900 on in the
// palette's order, each showing its sign as a character of the math face.
DlgTemplate SignTemplate(ULONG id, unsigned kind, int columns) {
  const int n = int(PaletteSize(kind)), rows = (n + columns - 1) / columns;
  DlgTemplate t = PaletteFrame(id, PaletteTitle(kind), LONG(4 + 19 * columns), LONG(4 + 13 * rows));
  for (int i = 0; i < n; ++i) {
    const PaletteSign* sign = PaletteSignAt(kind, size_t(i));
    const char32_t cp = sign->cp;
    DlgControl b = Button(900 + ULONG(i), 3 + 19 * (i % columns), 2 + 13 * (rows - 1 - i / columns), 18, 12,
                          Keep(QString::fromUcs4(&cp, 1).toStdString()), "14.TeX Gyre Termes Math");
    b.tip = sign->name;
    t.controls.push_back(b);
  }
  return t;
}

// Template 4: limits, brackets and the matrix above; sums, products, root and
// integrals below.
DlgTemplate IntegralTemplate() {
  DlgTemplate t = PaletteFrame(DlgIntegral, "Integrals", 142, 28);
  // Columns count from 1 and are 20 units apart: x(1) is 2 and x(7) is 122. An 18-unit button in
  // column 7 ends at 140, inside the width of 142.
  auto x = [](int col) { return LONG(2 + 20 * (col - 1)); };
  auto& c = t.controls;
  // The ids in this palette are given one by one and do not follow the position, unlike the 900 +
  // i of the letter and sign palettes. A button can therefore be moved without changing its id.
  c.push_back(Tip(Button(912, x(1), 15, 18, 12, "lim", "10.Helv"), "limit"));
  c.push_back(Tip(Button(902, x(2), 15, 18, 12, "(", "12.Helv"), "single round bracket"));
  c.push_back(Tip(Button(907, x(3), 15, 18, 12, "[", "12.Helv"), "single square bracket"));
  c.push_back(Tip(Button(904, x(4), 15, 18, 12, "{", "12.Helv"), "single curly bracket"));
  c.push_back(Tip(Button(913, x(5), 15, 18, 12, "[ ]", "12.Helv"), "square brackets"));
  c.push_back(Tip(Button(905, x(6), 15, 18, 12, "{}", "12.Helv"), "curly brackets"));
  c.push_back(Tip(Button(906, x(7), 15, 18, 12, "( )", "12.Helv"), "round brackets"));
  // This button is 38 units wide and takes the place of columns 1 and 2: it ends at 40, and the
  // next one starts at x(3) = 42.
  c.push_back(Button(914, x(1), 2, 38, 12, "Matrix", "10.System VIO"));
  // The signs of this row get their tips from SymbolName, so they need no Tip around them, unlike
  // the plain-text brackets above.
  c.push_back(SymbolButton(909, x(3), 2, 18, 12, 0xE5, "12.Symbol Set"));
  c.push_back(SymbolButton(910, x(4), 2, 18, 12, 0xD5, "12.Symbol Set"));
  c.push_back(SymbolButton(918, x(5), 2, 18, 12, 0xD6, "12.Symbol Set"));
  c.push_back(SymbolButton(900, x(6), 2, 18, 12, 0xF2, "10.Symbol Set"));
  c.push_back(SymbolButton(901, x(7), 2, 18, 12, 0xF2, "10.Symbol Set", CS_DISABLED));
  return t;
}

// Template 7: accents over a sub-line ("Wide") and over one character ("Single").
DlgTemplate VectorTemplate() {
  DlgTemplate t = PaletteFrame(DlgVector, "Accents", 116, 37);
  auto& c = t.controls;
  c.push_back(Group(10, 2, 0, 46, 37, "Wide", "10.Helv"));
  // The accents borrow signs that mean something else in the symbol font, so Tip replaces the name
  // from the table with what the button puts over the formula.
  c.push_back(Tip(SymbolButton(900, 5, 16, 18, 12, 0xD9, "10.Symbol Set"), "wide hat accent"));
  c.push_back(Tip(SymbolButton(908, 25, 16, 18, 12, 0xAE, "12.Symbol Set"), "arrow accent"));
  c.push_back(Tip(SymbolButton(905, 5, 3, 18, 12, 0xDA, "12.Symbol Set"), "wide check accent"));
  // The bar accent: the horizontal arrow extender of the symbol font is a plain bar.
  c.push_back(Tip(SymbolButton(903, 25, 3, 18, 12, 0xBE, "12.Symbol Set"), "bar accent"));
  c.push_back(Group(11, 50, 0, 64, 37, "Single", "10.Helv"));
  c.push_back(SymbolButton(901, 53, 16, 18, 12, 0xC8, "10.Symbol Set", CS_DISABLED));
  c.push_back(SymbolButton(902, 73, 16, 18, 12, 0xA2, "12.Symbol Set", CS_DISABLED));
  c.push_back(Tip(SymbolButton(904, 93, 16, 18, 12, 0xD7, "12.Symbol Set"), "dot accent"));
  c.push_back(SymbolButton(906, 53, 3, 18, 12, 0xA2, "12.Symbol Set", CS_DISABLED));
  c.push_back(Button(907, 73, 3, 18, 12, "~", "12.Helv", CS_DISABLED));
  // The face has two signs while SymbolButton takes one code, so the button is made by Button with
  // CS_SYMBOL passed by hand. Without that flag the two bytes would not be marked as symbol-font
  // codes.
  c.push_back(Tip(Button(909, 93, 3, 18, 12, Keep("\xD7\xD7"), "12.Symbol Set", CS_SYMBOL), "two dots accent"));
  return t;
}

// Template 8: the About dialog.
DlgTemplate AboutTemplate() {
  DlgTemplate t{DlgAbout, "About Vurk/2", 0, 0, 266, 123, FCF_TITLEBAR, "10.Helv", RGBCOLOR(202, 202, 202), {}};
  auto& c = t.controls;
  c.push_back(Group(10, 4, 72, 124, 48));
  c.push_back(Text(11, 8, 76, 116, 40, "Vurk/2", "46.Tms Rmn Bold Italic", RGBCOLOR(25, 150, 25), CS_CENTER));
  c.push_back(Text(12, 6, 58, 122, 10, "Credits:", "12.Tms Rmn Bold"));
  c.push_back(Text(13, 10, 49, 118, 8, "The Vurk/2 project", "10.Courier"));
  c.push_back(Text(14, 10, 41, 118, 8, "and its contributors", "10.Courier"));
  c.push_back(Text(15, 10, 31, 118, 10, Keep(std::string("Version ") + VURK2_VERSION + ", " + VURK2_YEAR), "12.Tms Rmn Bold"));
  c.push_back(Text(16, 136, 110, 126, 8, "Contact:", "10.Helv Bold"));
  c.push_back(Text(17, 140, 101, 122, 8, "The Vurk/2 project", "10.System VIO", Blue));
  c.push_back(Text(18, 140, 93, 122, 8, "Report faults and", "10.System VIO", Blue));
  c.push_back(Text(19, 140, 85, 122, 8, "wishes to the project", "10.System VIO", Blue));
  DlgControl pic{Ctl::Bitmap, 20, 160, 4, 80, 60, "", nullptr, 0, RGBNONE, RGBNONE, BmpAbout};
  c.push_back(pic);
  c.push_back(Group(21, 4, 2, 124, 24));
  c.push_back(DialogButton(100, 14, 6, 104, 15, "Return To Vurk/2", "10.Helv"));
  return t;
}

// Template 9: the reference card of the function keys.
DlgTemplate OnLineTemplate() {
  DlgTemplate t{DlgOnLine, "OnLine Keys in Vurk/2", 0, 0, 210, 56, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(10, 4, 44, 80, 11, "F-Keys:", "18.Tms Rmn", Green));
  for (int i = 0; i < 10; ++i) {
    LONG x = i < 5 ? 6 : 106, y = 35 - 8 * (i % 5);
    c.push_back(Text(20 + i, x, y, 24, 8, Keep(std::string(KeysCard[i].key) + " - "), "10.Helv", Black));
    c.push_back(Text(40 + i, x + 24, y, 74, 8, KeysCard[i].meaning, "10.System VIO", Blue));
  }
  return t;
}

// Template 10: the macro list.
DlgTemplate MacroTemplate() {
  DlgTemplate t{DlgMacro, "Macro List", 0, 0, 150, 132, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Group(11, 4, 21, 142, 108));
  // The list box is written out in full because no helper makes this kind. It lies 4 units inside
  // the frame on each side, and the template gives it no rows.
  c.push_back(DlgControl{Ctl::ListBox, 15, 8, 25, 134, 100, "", "10.Helv", 0, RGBNONE, RGBNONE});
  c.push_back(DialogButton(101, 55, 3, 40, 14, "Cancel", "10.Helv"));
  return t;
}

// Template 11: the equation window, white with a grey border, no title bar.
DlgTemplate EqTemplate() {
  DlgTemplate t{DlgEq, "Eq-Window", 0, 0, 227, 62, FCF_BORDER | FCF_SIZEBORDER, "10.Helv", RGBCOLOR(255, 255, 255), {}};
  // The border colour is not part of the initialiser above, which ends with the empty control
  // list, so it is set on its own.
  t.border = RGBCOLOR(0x96, 0x96, 0x96);
  return t;
}

// Template 12: the start-up notice.
DlgTemplate StartTemplate() {
  DlgTemplate t{DlgStart, "Vurk/2", 0, 0, 232, 106, FCF_BORDER, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(10, 6, 84, 90, 18, "Vurk/2", "24.Times New Roman Bold Italic", Green));
  c.push_back(Text(11, 110, 95, 118, 7, "The Vurk/2 project", "8.Helv", RGBNONE, CS_RIGHT));
  c.push_back(Text(12, 110, 87, 118, 7, Keep(std::string("Version ") + VURK2_VERSION + " beta"), "8.Helv", RGBNONE,
                   CS_RIGHT));
  c.push_back(Text(20, 4, 70, 224, 8, "This is a BETA-testers version of this", "10.System VIO", Blue, CS_CENTER));
  c.push_back(Text(21, 4, 62, 224, 8, "program. Please distribute is as you ", "10.System VIO", Blue, CS_CENTER));
  c.push_back(Text(22, 4, 54, 224, 8, "like, but keep in mind that the author", "10.System VIO", Blue, CS_CENTER));
  c.push_back(Text(23, 4, 46, 224, 8, "is releasing new versions all the time.", "10.System VIO", Blue, CS_CENTER));
  c.push_back(Text(24, 4, 35, 224, 10, "If you use this version, please report!!", "12.System VIO", RGBNONE,
                   CS_CENTER));
  c.push_back(Group(25, 58, 3, 116, 29));
  c.push_back(DialogButton(14, 74, 8, 84, 19, "I Agree", "14.Helv Bold Italic"));
  return t;
}

// The part templates 13 and 14 share: the frame of the choices, the
// resolution choices with their "DPI" sign, "Save", and the frame with "OK !!"
// and "Cancel" whose bottom lies at frameY.
void AddPrefsCommon(std::vector<DlgControl>& c, LONG frameY, LONG frameHeight = 72) {
  // The controls are appended to the caller's list, after its own. The default height fits the
  // window of template 13: 30 + 72 = 102, its full height. Template 14 passes 112 and reaches its
  // 142 in the same way.
  c.push_back(Group(25, 5, 30, 200, frameHeight));
  c.push_back(Text(22, 13, 55, 45, 8, "Resolution", "10.Helv", Blue));
  // The ids fall as the choices rise: 17 is the lowest row and 15 the highest. ResolutionChoice
  // and OpenPrefsDialog tie 15, 16 and 17 to 300, 150 and 100, so texts and ids must stay paired.
  // CS_GROUP here separates the resolutions from the radio set the caller pushed before.
  c.push_back(Radio(17, 69, 34, 53, 10, "100 x 100", CS_GROUP));
  c.push_back(Radio(16, 69, 44, 53, 10, "150 x 150"));
  c.push_back(Radio(15, 69, 54, 54, 10, "300 x 300"));
  c.push_back(Text(20, 125, 36, 61, 24, "DPI", "40.Times New Roman Bold", Green, CS_CENTER));
  // The ids 12, 100 and 101 are the commands that pref_func and save_func both handle as save,
  // accept and cancel. This is why the two dialogs can share these buttons.
  c.push_back(DialogButton(12, 8, 32, 30, 11, "Save", "10.System VIO"));
  c.push_back(Group(27, 5, frameY, 200, 28));
  c.push_back(DialogButton(100, 12, frameY + 4, 84, 16, "OK !!", "10.Helv"));
  c.push_back(DialogButton(101, 114, frameY + 4, 84, 16, "Cancel", "10.Helv"));
}

// Template 13: the working preferences.
DlgTemplate PrefsTemplate() {
  DlgTemplate t{DlgPrefs, "Working Preferences Window", 0, 0, 210, 102, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(11, 13, 87, 45, 8, "Misc", "10.Helv", Blue));
  // The ids 14, 10 and 23 are the ones pref_func fetches on opening and flips on a click; a toggle
  // added here has no effect until it is handled there.
  c.push_back(Toggle(14, 69, 86, 81, 10, "({[ as in window"));
  c.push_back(Toggle(10, 153, 86, 50, 10, "Rulers"));
  c.push_back(Toggle(23, 69, 76, 132, 10, "Remember window positions"));
  c.push_back(Text(21, 13, 66, 45, 8, "Units", "10.Helv", Blue));
  c.push_back(Radio(18, 69, 65, 50, 10, "Inch", CS_GROUP));
  c.push_back(Radio(19, 153, 65, 44, 10, "Metric"));
  AddPrefsCommon(c, 4);
  return t;
}

// Template 14: the export preferences. The four later formats take four more
// rows under the first three, so the window and its frame are 40 units taller
// and the first three choices stand that much higher.
DlgTemplate SavePrefsTemplate() {
  DlgTemplate t{DlgSavePrefs, "Save Preferences Window", 0, 0, 209, 142, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(11, 13, 126, 45, 8, "Format", "10.Helv", Blue));
  // The ids are 30 plus the value of Format: save_func stores id - 30, so choice 34 gives format
  // 4, and on opening it marks choice 30 + Format. The ids must therefore run without gaps in the
  // order of the formats, whatever the order on the screen.
  c.push_back(Radio(30, 69, 126, 113, 10, "Bitmap(.bmp)", CS_GROUP));
  c.push_back(Radio(31, 69, 116, 128, 10, "Encapsulated PS(.eps)"));
  c.push_back(Radio(32, 69, 107, 128, 10, "Latex(.tex)"));
  c.push_back(Radio(33, 69, 97, 128, 10, "PNG picture(.png)"));
  c.push_back(Radio(34, 69, 87, 128, 10, "SVG picture(.svg)"));
  c.push_back(Radio(35, 69, 77, 128, 10, "PDF document(.pdf)"));
  c.push_back(Radio(36, 69, 67, 128, 10, "MathML(.mml)"));
  AddPrefsCommon(c, 3, 112);
  return t;
}

// Template 15: the matrix size. The Cancel button shares id 101 with the rows
// field; only the button sends commands, and messages to id 101 address the
// field, which therefore comes after the button.
DlgTemplate MatrixTemplate() {
  DlgTemplate t{DlgMatrix, "Choose Size", 19, 11, 100, 60, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Group(17, 5, 18, 90, 40, "Size"));
  DlgControl ok = DialogButton(20, 8, 2, 40, 14, "OK !", "10.Helv");
  ok.style |= CS_DEFAULT;  // Enter in a size field builds the matrix
  c.push_back(ok);
  c.push_back(DialogButton(101, 52, 2, 40, 14, "Cancel", "10.Helv"));
  // Both size fields start with the text "2", so the dialog opens proposing a 2 by 2 matrix.
  c.push_back(DlgControl{Ctl::Spin, 101, 10, 34, 41, 12, "2", nullptr, 0, RGBNONE, RGBNONE});
  c.push_back(DlgControl{Ctl::Spin, 16, 10, 21, 41, 12, "2", nullptr, 0, RGBNONE, RGBNONE});
  c.push_back(Text(18, 55, 36, 25, 8, "Rows"));
  c.push_back(Text(19, 55, 23, 37, 8, "Columns"));
  return t;
}

// Template 16: LaTeX math typed or pasted, inserted at the caret.
DlgTemplate LaTeXTemplate() {
  DlgTemplate t{DlgLaTeX, "LaTeX", 0, 0, 240, 130, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(10, 6, 116, 228, 9, "Type or paste LaTeX math; Insert puts it in at the caret."));
  c.push_back(DlgControl{Ctl::Entry, 30, 6, 38, 228, 76, "", "10.Courier", 0, RGBNONE, RGBNONE});
  c.push_back(Toggle(31, 6, 24, 228, 10, "Read what you can (the rest as plain text)"));
  // The buttons here are 20 and 21, not the 100 and 101 of the preference dialogs, so the
  // procedure of this dialog has to test for these ids.
  c.push_back(DialogButton(20, 6, 4, 50, 14, "Insert", "10.Helv"));
  c.push_back(DialogButton(21, 62, 4, 50, 14, "Cancel", "10.Helv"));
  return t;
}

// Template 17: the Export dialog (shell/ExportDlg.cpp).
DlgTemplate ExportTemplate() {
  DlgTemplate t{DlgExport, "Export", 0, 0, 226, 174, FCF_TITLEBAR, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(Text(11, 8, 158, 58, 8, "Format", "10.Helv", Blue));
  const char* const formats[] = {"Bitmap(.bmp)", "Encapsulated PS(.eps)", "Latex(.tex)", "PNG picture(.png)",
                                 "SVG picture(.svg)", "PDF document(.pdf)", "MathML(.mml)"};
  for (int i = 0; i < 7; ++i) c.push_back(Radio(ULONG(30 + i), 70, 157 - 10 * i, 140, 10, formats[i], i ? 0 : CS_GROUP));
  c.push_back(Text(12, 8, 86, 58, 8, "Resolution", "10.Helv", Blue));
  c.push_back(DlgControl{Ctl::Spin, 40, 70, 84, 50, 12, "300", nullptr, 0, RGBNONE, RGBNONE});
  c.push_back(Text(13, 124, 86, 96, 8, "dpi (72 to 2400)"));
  c.push_back(Text(14, 8, 70, 58, 8, "Style", "10.Helv", Blue));
  c.push_back(Radio(50, 70, 69, 60, 10, "Classic", CS_GROUP));
  c.push_back(Radio(51, 134, 69, 60, 10, "Math"));
  c.push_back(Text(15, 8, 56, 58, 8, "Point size", "10.Helv", Blue));
  c.push_back(DlgControl{Ctl::Spin, 41, 70, 54, 50, 12, "10", nullptr, 0, RGBNONE, RGBNONE});
  c.push_back(Text(16, 124, 56, 96, 8, "pt (Math style)"));
  c.push_back(Text(17, 8, 40, 58, 8, "PNG background", "10.Helv", Blue));
  c.push_back(Radio(60, 70, 39, 70, 10, "Transparent", CS_GROUP));
  c.push_back(Radio(61, 144, 39, 60, 10, "White"));
  DlgControl go = DialogButton(20, 8, 6, 70, 16, "Export…", "10.Helv");
  go.style |= CS_DEFAULT;
  c.push_back(go);
  c.push_back(DialogButton(21, 84, 6, 70, 16, "Cancel", "10.Helv"));
  return t;
}

// Template 18: the help window, its text made by HelpText (Help.cpp).
DlgTemplate HelpTemplate() {
  DlgTemplate t{DlgHelp, "Vurk/2 Help", 0, 0, 300, 230, FCF_TITLEBAR | FCF_SYSMENU, "10.Helv", DlgGrey, {}};
  auto& c = t.controls;
  c.push_back(DlgControl{Ctl::Entry, 30, 4, 22, 292, 204, "", "10.Courier", CS_READONLY, RGBNONE, RGBNONE});
  c.push_back(DialogButton(20, 118, 3, 64, 15, "Close", "10.Helv"));
  return t;
}

const std::map<ULONG, DlgTemplate>& Templates() {
  static const std::map<ULONG, DlgTemplate> all = [] {
    std::map<ULONG, DlgTemplate> m;
    for (DlgTemplate t : {MainTemplate(), TabReachable(GreekTemplate(DlgGreek1, PaletteLowerGreek)),
                          TabReachable(GreekTemplate(DlgGreek2, PaletteUpperGreek)),
                          TabReachable(IntegralTemplate()), TabReachable(SpecialTemplate()),
                          TabReachable(ArrowTemplate()), TabReachable(VectorTemplate()), AboutTemplate(), OnLineTemplate(), MacroTemplate(),
                          EqTemplate(), StartTemplate(), PrefsTemplate(), SavePrefsTemplate(), MatrixTemplate(),
                          LaTeXTemplate(), ExportTemplate(), HelpTemplate(), TabReachable(SignTemplate(DlgAllArrows, PaletteAllArrows, 10)),
                          TabReachable(SignTemplate(DlgRelations, PaletteRelations, 10)),
                          TabReachable(SignTemplate(DlgSetsLogic, PaletteSetsLogic, 10)),
                          TabReachable(SignTemplate(DlgAlphabets, PaletteAlphabets, 13))})
      m.emplace(t.id, t);
    return m;
  }();
  return all;
}

// Menu 2000: the popup menu of the main dialog and the equation window; an
// entry's key follows its text after a tab, shown in the menu's key column.
const MenuTemplate& PopUpMenu() {
  static const MenuTemplate menu{
      MenuPopUp,
      {{"~Files", 1001, {{"New Formular\tCtrl+N", 2004, {}}, {"Load\tCtrl+O", 2000, {}}, {"Save\tCtrl+S", 2005, {}}, {"Save As", 2002, {}}, {"Export…\tCtrl+E", 2006, {}}, {nullptr, 0, {}},
                         // the recent files, named as the menu opens (Recent.cpp)
                         {"~1", MenuRecentFirst, {}}, {"~2", MenuRecentFirst + 1, {}}, {"~3", MenuRecentFirst + 2, {}},
                         {"~4", MenuRecentFirst + 3, {}}, {"~5", MenuRecentFirst + 4, {}}, {nullptr, 0, {}},
                         {"Quit\tCtrl+Q", 2003, {}}}},
       {"~Edit", 1002, {{"Undo\tCtrl+Z", 3009, {}}, {"Redo\tCtrl+Y", 3010, {}}, {nullptr, 0, {}},
                        {"Cut\tCtrl+X", 3000, {}}, {"Copy\tCtrl+C", 3001, {}}, {"Paste\tCtrl+V", 3002, {}}, {"~LaTeX…", 3008, {}},
                        {nullptr, 0, {}},
                        {"SuperScript\tF3", 3003, {}}, {"SubScript\tF2", 3004, {}}, {"Fraction\tF5", 3005, {}},
                        {"Root\tF4", 3006, {}}, {nullptr, 0, {}}, {"Copy to ClipBoard", 3007, {}}}},
       {"~Styles", 1003, {{"Large", 129, {}}, {"Normalsize", 128, {}}, {"Small", 127, {}},
                          {"Scriptsize", 126, {}}, {nullptr, 0, {}}, {"Normal Font", 110, {}},
                          {"Bold Font", 116, {}}, {"Italic Font", 121, {}}, {"BoldItalic Font", 123, {}},
                          {"Greek Font", 122, {}}}},
       {"~Settings", 1004, {{"~Work Prefernces", 5000, {}}, {"~Save Prefernces", 5001, {}},
                            {"~Choose non-symbol font", 5002, {}}, {"S~mooth display", 5004, {}},
                            {"Typesetting: Classic", 5005, {}}, {"Typesetting: Math", 5006, {}},
                            {"Show ~empty places", 5007, {}},
                            {nullptr, 0, {}}, {"~Update preference file", 5003, {}}}},
       {"~Palettes", 1008, {{"Arrows and Harpoons", 150, {}}, {"Relations", 151, {}}, {"Sets and Logic", 152, {}},
                            {"Alphabets", 153, {}}}},
       {"~Zoom", 1009, {{"Zoom ~in\tCtrl++", 5010, {}}, {"Zoom ~out\tCtrl+-", 5011, {}},
                        {"~Actual size\tCtrl+0", 5012, {}}}},
       {nullptr, 0, {}},
       {"~Help", 1005, {}},
       {"~About Vurk/2", 1006, {}},
       {"~Online keys\tF1", 1007, {}}}};
  return menu;
}

// ---- pictures ----------------------------------------------------------------

constexpr uint32_t RulerInk = RGBCOLOR(0x40, 0x40, 0x40);
constexpr uint32_t White = RGBCOLOR(0xFF, 0xFF, 0xFF);

// A ruler scale 640 x 10: a two-pixel line along the bottom and ticks rising
// from it, 7 pixels at every whole unit (unit pixels apart), 5 at the halves
// and 3 at the tenths (centimetres) or eighths (inches).
BitmapResource DrawRuler(ULONG id, double unit, int parts) {
  // The pixels are stored row by row from the top, 640 to a row, and start out white.
  BitmapResource r{id, 640, 10, std::vector<uint32_t>(640 * 10, White)};
  auto set = [&](int x, int yUp) {
    // The caller counts y upward and the rows are stored downward, hence 9 - yUp: y = 0 lands in
    // row 9, at offset 5760. Points outside are dropped, which matters because the tick loop tests
    // the unrounded position: a tick at 639.6 would pass and then round to 640, the start of the
    // next row.
    if (x >= 0 && x < 640 && yUp >= 0 && yUp < 10) r.pixels[(9 - yUp) * 640 + x] = RulerInk;
  };
  for (int x = 0; x < 640; ++x) set(x, 0), set(x, 1);
  for (int k = 0; k * unit / parts < 640; ++k) {
    // Each position is computed from k afresh, so rounding errors do not add up. At 100 dots per
    // inch a centimetre is 39.37 pixels: the first three whole ticks fall at 39, 79 and 118.
    // Adding a rounded tenth of 4 pixels would put them at 40, 80 and 120.
    int x = int(std::lround(k * unit / parts));
    // Whole units are tested first because they pass the test for halves too. With 8 parts, k = 8
    // gives 7 pixels, k = 4 gives 5 and k = 2, a quarter, gives 3. Doubling k keeps the test for
    // halves in whole numbers.
    int height = k % parts == 0 ? 7 : (2 * k) % parts == 0 ? 5 : 3;
    // Ticks start at y = 2, on top of the two-pixel line. The tallest reaches y = 8 and leaves the
    // top row white.
    for (int y = 2; y < 2 + height; ++y) set(x, y);
  }
  return r;
}

BitmapResource FromImage(ULONG id, const QImage& img) {
  // After the conversion each pixel has the same layout whatever the source format. The mask below
  // then removes the alpha byte and leaves 0xRRGGBB. Transparency is lost here, so pictures should
  // come in opaque.
  QImage rgb = img.convertToFormat(QImage::Format_RGB32);
  BitmapResource r{id, rgb.width(), rgb.height(), {}};
  r.pixels.reserve(size_t(rgb.width()) * rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) r.pixels.push_back(rgb.pixel(x, y) & 0xFFFFFF);
  return r;
}

// The About picture, 160 x 120 in sixteen colours: a blackboard with an
// integral over a fraction under a root, drawn as strokes.
QImage DrawAboutPicture() {
  QImage img(160, 120, QImage::Format_RGB32);
  img.fill(QColor(0, 0, 128));
  QPainter p(&img);
  // With smoothing on, the edges would be blended into in-between shades, and the picture would no
  // longer keep to its few flat colours.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(192, 192, 192), 3));
  p.setBrush(QColor(0, 128, 0));
  p.drawRect(6, 6, 147, 107);
  // From here on only outlines are wanted. With the green brush still set, drawPath would fill the
  // integral sign and the "2", and the ellipses would be filled too.
  p.setBrush(Qt::NoBrush);
  QPen chalk(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(chalk);
  // The integral sign.
  QPainterPath integral;
  integral.moveTo(36, 22);
  integral.cubicTo(30, 14, 24, 20, 26, 34);
  integral.lineTo(24, 86);
  integral.cubicTo(22, 100, 16, 104, 10, 96);
  p.drawPath(integral);
  // The root over the fraction.
  p.setPen(QPen(QColor(255, 255, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygon({QPoint(38, 62), QPoint(44, 58), QPoint(52, 92), QPoint(62, 24), QPoint(146, 24)}));
  // Numerator: an "x" and a small "2"; denominator: "a b".
  p.setPen(chalk);
  p.drawLine(80, 34, 96, 52);
  p.drawLine(96, 34, 80, 52);
  p.setPen(QPen(QColor(0, 255, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath two;
  two.moveTo(101, 31);
  two.cubicTo(103, 24, 112, 25, 110, 32);
  two.lineTo(101, 40);
  two.lineTo(112, 40);
  p.drawPath(two);
  p.setPen(QPen(QColor(255, 255, 255), 3));
  p.drawLine(68, 62, 140, 62);  // the fraction bar
  p.setPen(chalk);
  // The two letters are the same 14-pixel circle with a stem: on its right edge, x = 88, for the
  // "a", and on its left edge, x = 104, and taller, for the "b".
  p.drawEllipse(QRect(74, 74, 14, 14));
  p.drawLine(88, 74, 88, 89);
  p.drawLine(104, 66, 104, 89);
  p.drawEllipse(QRect(104, 75, 14, 14));
  p.setPen(QPen(QColor(255, 0, 255), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(124, 82, 136, 82);
  p.drawLine(130, 76, 130, 88);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.drawLine(40, 102, 60, 102);  // a "dx" tail
  p.drawLine(66, 96, 76, 106);
  p.drawLine(76, 96, 66, 106);
  // Painting is ended before the image is handed back, so that no painter is still active on it.
  p.end();
  return img;
}

}  // namespace

// The program icon: a blue tile with a white root sign over a yellow x. The
// same drawing is kept as shell/icons/vurk2.svg.
QImage DrawProgramIcon(int px, bool opaque) {
  QImage img(px, px, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it has to be filled first. The opaque form uses the
  // blue of the tile, which makes the corners outside the rounded tile merge with it into a full
  // square.
  img.fill(opaque ? QColor(0x1F, 0x4E, 0xA8) : QColor(Qt::transparent));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // All coordinates below are on a grid of 256 by 256 and are scaled to the wanted size. For px =
  // 64 the factor is 0.25: the tile becomes 60 pixels wide and the 18-unit strokes 4.5.
  p.scale(px / 256.0, px / 256.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x4E, 0xA8));
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(40, 140), QPointF(66, 124), QPointF(100, 204), QPointF(140, 56), QPointF(220, 56)}));
  p.setPen(QPen(QColor(0xFF, 0xD2, 0x3C), 18, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(150, 100), QPointF(206, 180));
  p.drawLine(QPointF(206, 100), QPointF(150, 180));
  p.end();
  return img;
}

const DlgTemplate* FindDialogTemplate(ULONG id) {
  // An unknown id gives null. Otherwise the pointer leads into the shared set, which the caller
  // neither owns nor may change.
  auto& all = Templates();
  auto it = all.find(id);
  return it == all.end() ? nullptr : &it->second;
}

const MenuTemplate* FindMenuTemplate(ULONG id) { return id == MenuPopUp ? &PopUpMenu() : nullptr; }

const BitmapResource* FindBitmapResource(ULONG id) {
  // Finished pictures are kept here by id, so each is drawn once. A map does not move its entries
  // when others are added, so pointers returned earlier stay valid. It is filled without a lock,
  // so calls belong on one thread.
  static std::map<ULONG, BitmapResource> made;
  auto it = made.find(id);
  if (it != made.end()) return &it->second;
  BitmapResource r;
  switch (id) {
    // The unit is the number of pixels in a centimetre or an inch at 100, 150 and 300 dots per
    // inch. At 150, for instance, a centimetre is 150 / 2.54 = 59.06 pixels. Ids 111 to 113 are
    // the metric scales in tenths, 114 to 116 the inch scales in eighths.
    case 111: r = DrawRuler(id, 100 / 2.54, 10); break;
    case 112: r = DrawRuler(id, 150 / 2.54, 10); break;
    case 113: r = DrawRuler(id, 300 / 2.54, 10); break;
    case 114: r = DrawRuler(id, 100, 8); break;
    case 115: r = DrawRuler(id, 150, 8); break;
    case 116: r = DrawRuler(id, 300, 8); break;
    case BmpAbout: r = FromImage(id, DrawAboutPicture()); break;
    // The opaque form is needed because FromImage drops the alpha byte; transparent corners would
    // come out black.
    case IconProgram: r = FromImage(id, DrawProgramIcon(64, true)); break;
    // Leaving here, before the emplace below, keeps unknown ids from being stored as empty
    // pictures that a later call would take for found ones.
    default: return nullptr;
  }
  return &made.emplace(id, std::move(r)).first->second;
}
