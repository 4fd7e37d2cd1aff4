// The resources: every template present, the palette faces equal to the
// symbols the interpreter inserts for them, the ruler scales and the menu.
#include <cmath>

#include "editor/Process.h"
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
  for (ULONG id = 1; id <= 17; ++id) EXPECT_NE(FindDialogTemplate(id), nullptr) << id;
  EXPECT_EQ(FindDialogTemplate(18), nullptr);
  // The glyph on a character palette's button is the one its press inserts.
  struct Row { ULONG tmpl; const uint8_t* codes; size_t n; };
  const Row rows[] = {{DlgGreek1, LowerChars.data(), LowerChars.size()},
                      {DlgGreek2, UpperChars.data(), UpperChars.size()},
                      {DlgSpecial, SpecChars.data(), SpecChars.size()},
                      {DlgArrow, ArrowChars.data(), ArrowChars.size()}};
  for (const Row& r : rows) {
    const DlgTemplate* t = FindDialogTemplate(r.tmpl);
    ASSERT_EQ(t->controls.size(), r.n);
    for (size_t i = 0; i < r.n; ++i) {
      const DlgControl* c = Control(t, ULONG(900 + i));
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(uint8_t(c->text[0]), r.codes[i]) << r.tmpl << " " << i;
      EXPECT_TRUE(c->style & CS_SYMBOL);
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
  ASSERT_EQ(m->entries.size(), 8u);
  EXPECT_EQ(m->entries[1].sub.back().id, 3007u);
  EXPECT_STREQ(m->entries[1].sub.back().text, "Copy to ClipBoard");
  ASSERT_EQ(m->entries[3].sub.size(), 8u);  // Settings, with the two typesetting entries before the bar
  EXPECT_EQ(m->entries[3].sub[3].id, 5004u);
  EXPECT_STREQ(m->entries[3].sub[3].text, "S~mooth display");
  EXPECT_EQ(m->entries[3].sub[4].id, 5005u);
  EXPECT_STREQ(m->entries[3].sub[4].text, "Typesetting: Classic");
  EXPECT_EQ(m->entries[3].sub[5].id, 5006u);
  EXPECT_STREQ(m->entries[3].sub[5].text, "Typesetting: Math");
  EXPECT_EQ(m->entries[7].id, 1007u);
}
