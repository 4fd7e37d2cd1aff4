// The preference dialogs: marks from the values, the notifications, Save
// then Cancel, OK applying the changes, the font choice and the open-file
// command.
#include <fstream>
#include <iterator>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "shell/Prefs.h"
#include "tests/shell/shell_fixture.h"

namespace {
bool Checked(HWND dlg, ULONG id) { return WinSendDlgItemMsg(dlg, id, BM_QUERYCHECK, 0, 0) != 0; }

uint32_t FileInt(int offset) {
  std::ifstream in("vurk2.cfg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < size_t(offset + 4)) return 0xFFFFFFFF;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[offset + i]);
  return v;
}

// Runs the working-preferences dialog from the menu with inside(dlg).
void WorkPrefs(HWND owner, const std::function<void(HWND)>& inside) {
  ShellTest::WithModalPublic([&] { WinSendMsg(owner, WM_COMMAND, MPFROMLONG(5000), 0); }, inside);
}
}  // namespace

// Marks follow the values; each notification sets its value, the toggles
// flip value and mark; Save writes the dialog's values, Cancel restores the
// old ones in memory.
TEST_F(ShellTest, WorkingPreferencesSaveThenCancel) {
  Resolution = 150, Mesure = 0, Ruler = 1, Paren = 0, Position = 1;
  WorkPrefs(main, [&](HWND dlg) {
    EXPECT_TRUE(Checked(dlg, 16));
    EXPECT_FALSE(Checked(dlg, 15) || Checked(dlg, 17));
    EXPECT_TRUE(Checked(dlg, 18));
    EXPECT_FALSE(Checked(dlg, 19));
    EXPECT_TRUE(Checked(dlg, 10));
    EXPECT_FALSE(Checked(dlg, 14));
    EXPECT_TRUE(Checked(dlg, 23));
    platform::qt::PressControl(dlg, 15);
    EXPECT_EQ(Resolution, 300u);
    platform::qt::PressControl(dlg, 19);
    EXPECT_EQ(Mesure, 1u);
    platform::qt::PressControl(dlg, 14);
    EXPECT_EQ(Paren, 1u);
    EXPECT_TRUE(Checked(dlg, 14));
    platform::qt::PressControl(dlg, 23);
    EXPECT_EQ(Position, 0u);
    EXPECT_FALSE(Checked(dlg, 23));
    platform::qt::PressControl(dlg, 12);
    EXPECT_TRUE(platform::qt::IsVisible(dlg)) << "Save keeps the dialog open";
    platform::qt::PressControl(dlg, 101);
  });
  EXPECT_EQ(FileInt(7), 300u);
  EXPECT_EQ(FileInt(11), 1u);
  EXPECT_EQ(FileInt(19), 1u);
  EXPECT_EQ(FileInt(23), 0u);
  EXPECT_EQ(Resolution, 150u);
  EXPECT_EQ(Mesure, 0u);
  EXPECT_EQ(Paren, 0u);
  EXPECT_EQ(Position, 1u);
}

// OK applies: the ruler off gives the drawing area the full height, on takes
// the 10 pixels back; a new resolution scales and lays out again; a change of
// only the bracket or position toggle recomputes nothing.
TEST_F(ShellTest, WorkingPreferencesOk) {
  Type("x");
  LONG top = EqView.rect.yTop;
  WorkPrefs(main, [](HWND dlg) {
    platform::qt::PressControl(dlg, 10);
    platform::qt::PressControl(dlg, 100);
  });
  EXPECT_EQ(Ruler, 0u);
  EXPECT_EQ(EqView.rect.yTop, top + 10);
  WorkPrefs(EqHD, [](HWND dlg) {
    platform::qt::PressControl(dlg, 10);
    platform::qt::PressControl(dlg, 100);
  });
  EXPECT_EQ(EqView.rect.yTop, top);

  HBITMAP image = EqView.bitmap, ruler = bmpRuler;
  WorkPrefs(main, [](HWND dlg) {
    platform::qt::PressControl(dlg, 14);
    platform::qt::PressControl(dlg, 23);
    platform::qt::PressControl(dlg, 100);
  });
  EXPECT_EQ(Paren, 1u);
  EXPECT_EQ(Position, 0u);
  EXPECT_EQ(EqView.bitmap, image) << "nothing drawn anew";
  EXPECT_EQ(bmpRuler, ruler);
  EXPECT_EQ(Heights[0], 24);

  long width = Formel->FirstLine->FirstItem->Width;
  LONG height = EqView.size.cy;
  WorkPrefs(main, [](HWND dlg) {
    platform::qt::PressControl(dlg, 16);
    platform::qt::PressControl(dlg, 100);
  });
  EXPECT_EQ(Resolution, 150u);
  EXPECT_EQ(Heights[0], 48);
  EXPECT_NE(bmpRuler, ruler);
  EXPECT_GT(FontWidth[0][0]['x'], 0);
  EXPECT_GT(Formel->FirstLine->FirstItem->Width, width * 3 / 2) << "laid out at the new scale";
  EXPECT_GT(EqView.size.cy, height * 3 / 2);
}

// The export preferences: marks, notifications, Cancel restores, OK keeps.
TEST_F(ShellTest, SavePreferencesDialog) {
  SaveRes = 100, Format = 1;
  auto run = [&](const std::function<void(HWND)>& inside) {
    WithModal([&] { Command(main, 5001); }, inside);
  };
  run([](HWND dlg) {
    EXPECT_TRUE(Checked(dlg, 17));
    EXPECT_TRUE(Checked(dlg, 31));
    EXPECT_FALSE(Checked(dlg, 30) || Checked(dlg, 32) || Checked(dlg, 15));
    platform::qt::PressControl(dlg, 15);
    platform::qt::PressControl(dlg, 32);
    EXPECT_EQ(SaveRes, 300u);
    EXPECT_EQ(Format, 2u);
    platform::qt::PressControl(dlg, 101);
  });
  EXPECT_EQ(SaveRes, 100u);
  EXPECT_EQ(Format, 1u);
  run([](HWND dlg) {
    platform::qt::PressControl(dlg, 16);
    platform::qt::PressControl(dlg, 30);
    platform::qt::PressControl(dlg, 100);
  });
  EXPECT_EQ(SaveRes, 150u);
  EXPECT_EQ(Format, 0u);
  // The later formats: choices 33 to 36, marked from the value and setting it.
  for (unsigned f = 3; f <= 6; ++f) {
    SCOPED_TRACE(f);
    Format = f;
    run([f](HWND dlg) {
      for (ULONG id = 30; id <= 36; ++id) EXPECT_EQ(Checked(dlg, id), id == 30 + f) << id;
      platform::qt::PressControl(dlg, f == 6 ? 33 : 30 + f + 1);
      platform::qt::PressControl(dlg, 100);
    });
    EXPECT_EQ(Format, f == 6 ? 3u : f + 1);
  }
  // An unknown value marks nothing and stays.
  Format = 9;
  run([](HWND dlg) {
    for (ULONG id = 30; id <= 36; ++id) EXPECT_FALSE(Checked(dlg, id)) << id;
    platform::qt::PressControl(dlg, 100);
  });
  EXPECT_EQ(Format, 9u);
}

// The font dialog: cancelled, nothing changes; a family chosen becomes the
// text family.
TEST_F(ShellTest, ChooseFont) {
  Type("m");
  std::string before = FontName;
  long width = FontWidth[0][0]['m'];
  platform::qt::FontAnswers = {""};
  Command(main, 5002);
  ASSERT_EQ(platform::qt::FontDlgTitles.size(), 1u);
  EXPECT_EQ(platform::qt::FontDlgTitles[0], "Choose non-symbol font");
  EXPECT_EQ(std::string(FontName), before);
  EXPECT_EQ(FontWidth[0][0]['m'], width);

  platform::qt::FontAnswers = {"Liberation Sans"};
  Command(EqHD, 5002);
  EXPECT_STREQ(FontName, "Liberation Sans");
  EXPECT_NE(FontWidth[0][0]['m'], width);
}

// The open-file command shows the chosen name under "OK pressed".
TEST_F(ShellTest, OpenFile) {
  headless::FileAnswers = {"/tmp/some formula.vk2"};
  OpenFile();
  ASSERT_EQ(headless::FileDlgTitles.size(), 1u);
  EXPECT_EQ(headless::FileDlgTitles[0], "Open an Vurk/2 file");
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "OK pressed");
  EXPECT_EQ(headless::Boxes[0].text, "/tmp/some formula.vk2");
  headless::FileAnswers = {""};
  OpenFile();
  EXPECT_EQ(headless::Boxes.size(), 1u) << "cancelled: no box";
}
