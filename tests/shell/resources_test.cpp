// The resources: every template present, the palette faces equal to the
// symbols the interpreter inserts for them, the ruler scales and the menu.
#include <cmath>

#include <QString>

#include "editor/Palettes.h"
#include "formula/Formula.h"
#include "formula/Symbols.h"
#include "platform/pmres.h"
#include "shell/Shell.h"
#include <gtest/gtest.h>

namespace {
const DlgControl* Control(const DlgTemplate* t, ULONG id) {
  for (const DlgControl& c : t->controls)
    if (c.id == id) return &c;
  return nullptr;
}
}  // namespace

TEST(ShellResources, TemplatesAndPaletteFaces) {
  for (ULONG id = 1; id <= 18; ++id) EXPECT_NE(FindDialogTemplate(id), nullptr) << id;
  for (ULONG id = DlgAllArrows; id <= DlgAlphabets; ++id) EXPECT_NE(FindDialogTemplate(id), nullptr) << id;
  EXPECT_EQ(FindDialogTemplate(19), nullptr);
  // The glyph on a character palette's button is the one its press inserts,
  // its tooltip the sign's name in the symbol table.
  struct Row { ULONG tmpl; unsigned kind; size_t n; };
  const Row rows[] = {{DlgGreek1, PaletteLowerGreek, 24}, {DlgGreek2, PaletteUpperGreek, 24},
                      {DlgSpecial, PaletteSpecials, 27}, {DlgArrow, PaletteArrows, 21}};
  for (const Row& r : rows) {
    const DlgTemplate* t = FindDialogTemplate(r.tmpl);
    ASSERT_EQ(t->controls.size(), r.n);
    ASSERT_EQ(PaletteSize(r.kind), r.n);
    for (size_t i = 0; i < r.n; ++i) {
      const DlgControl* c = Control(t, ULONG(900 + i));
      ASSERT_NE(c, nullptr);
      const PaletteSign* sign = PaletteSignAt(r.kind, i);
      EXPECT_EQ(sign->font, FontGreek);
      EXPECT_EQ(uint8_t(c->text[0]), sign->code) << r.tmpl << " " << i;
      EXPECT_TRUE(c->style & CS_SYMBOL);
      ASSERT_NE(c->tip, nullptr) << r.tmpl << " " << i;
      EXPECT_STREQ(c->tip, SymbolForItem(FontGreek, sign->code)->name);
    }
  }
  // The later sign palettes: one button a sign, its face the sign's
  // character, its tooltip the sign's name.
  const std::pair<ULONG, unsigned> later[] = {{DlgAllArrows, PaletteAllArrows}, {DlgRelations, PaletteRelations},
                                              {DlgSetsLogic, PaletteSetsLogic}, {DlgAlphabets, PaletteAlphabets}};
  for (const auto& [tmpl, kind] : later) {
    const DlgTemplate* t = FindDialogTemplate(tmpl);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->title, PaletteTitle(kind));
    ASSERT_GE(PaletteSize(kind), 20u) << tmpl;
    ASSERT_EQ(t->controls.size(), PaletteSize(kind));
    for (size_t i = 0; i < PaletteSize(kind); ++i) {
      const DlgControl* c = Control(t, ULONG(900 + i));
      ASSERT_NE(c, nullptr);
      const PaletteSign* sign = PaletteSignAt(kind, i);
      const char32_t cp = sign->cp;
      EXPECT_EQ(std::string(c->text), QString::fromUcs4(&cp, 1).toStdString()) << tmpl << " " << i;
      ASSERT_NE(c->tip, nullptr);
      EXPECT_STREQ(c->tip, sign->name);
    }
  }
  const DlgTemplate* main = FindDialogTemplate(DlgMain);
  EXPECT_FALSE(Control(main, 105)->style & CS_DISABLED);  // Load works
  EXPECT_EQ(std::string(Control(main, 144)->text), "MacroList");
  // About names the build's version and the year of its release.
  EXPECT_EQ(std::string(Control(FindDialogTemplate(DlgAbout), 15)->text),
            std::string("Version ") + VURK2_VERSION + ", " + VURK2_YEAR);
}

// Ruler scales: 640 x 10, a two-pixel line along the bottom, the 7-pixel
// ticks at every whole unit (Resolution / 2.54 or Resolution pixels).
TEST(ShellResources, RulerScales) {
  struct Row { ULONG id; double unit; };
  for (Row r : {Row{111, 100 / 2.54}, Row{112, 150 / 2.54}, Row{113, 300 / 2.54}, Row{114, 100}, Row{115, 150},
                Row{116, 300}}) {
    SCOPED_TRACE(r.id);
    const BitmapResource* b = FindBitmapResource(r.id);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->width, 640);
    ASSERT_EQ(b->height, 10);
    auto dark = [&](int x, int yUp) { return (b->pixels[(9 - yUp) * 640 + x] & 0xFF) < 0x80; };
    for (int x = 0; x < 640; ++x) EXPECT_TRUE(dark(x, 0) && dark(x, 1));
    int tall = 0;
    for (int x = 0; x < 640; ++x)
      if (dark(x, 8)) {
        EXPECT_NEAR(std::fmod(x + r.unit / 2, r.unit), r.unit / 2, 0.51) << x;
        ++tall;
      }
    EXPECT_EQ(tall, int(std::floor(639 / r.unit)) + 1);
  }
  EXPECT_EQ(FindBitmapResource(BmpAbout)->width, 160);
  EXPECT_EQ(FindBitmapResource(BmpAbout)->height, 120);
  EXPECT_NE(FindBitmapResource(IconProgram), nullptr);
}

TEST(ShellResources, PopupMenu) {
  const MenuTemplate* m = FindMenuTemplate(MenuPopUp);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->entries.size(), 10u);
  EXPECT_EQ(m->entries[1].sub.back().id, 3007u);
  EXPECT_STREQ(m->entries[1].sub.back().text, "Copy to ClipBoard");
  // Settings, with the two typesetting entries and "Show ~empty places"
  // before the bar
  ASSERT_EQ(m->entries[3].sub.size(), 9u);
  EXPECT_EQ(m->entries[3].sub[3].id, 5004u);
  EXPECT_STREQ(m->entries[3].sub[3].text, "S~mooth display");
  EXPECT_EQ(m->entries[3].sub[4].id, 5005u);
  EXPECT_STREQ(m->entries[3].sub[4].text, "Typesetting: Classic");
  EXPECT_EQ(m->entries[3].sub[5].id, 5006u);
  EXPECT_STREQ(m->entries[3].sub[5].text, "Typesetting: Math");
  EXPECT_EQ(m->entries[3].sub[6].id, 5007u);
  EXPECT_STREQ(m->entries[3].sub[6].text, "Show ~empty places");
  ASSERT_EQ(m->entries[4].sub.size(), 4u);  // the later palettes
  EXPECT_EQ(m->entries[4].sub[0].id, 150u);
  EXPECT_EQ(m->entries[9].id, 1007u);
  EXPECT_STREQ(m->entries[9].text, "~Online keys\tF1");
  // The entries with keys show them.
  EXPECT_STREQ(m->entries[0].sub[0].text, "New Formular\tCtrl+N");
  EXPECT_STREQ(m->entries[1].sub[0].text, "Undo\tCtrl+Z");
}
