// The palettes' places, their remembered positions, the About, macro and
// matrix dialogs.
#include <QApplication>
#include <QListWidget>
#include <functional>

#include "display/Fonts.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "macros/Macro.h"
#include "shell/Prefs.h"
#include "tests/shell/shell_fixture.h"

namespace {
SWP PosOf(HWND hwnd) {
  SWP s{};
  WinQueryWindowPos(hwnd, &s);
  return s;
}
}  // namespace

// Default places beside a main dialog at a known position; the equation
// window follows the main dialog's move.
TEST_F(ShellTest, PaletteDefaultPlaces) {
  Position = 0;
  WinSetWindowPos(main, 0, 300, 500, 0, 0, SWP_MOVE);
  platform::qt::ProcessEvents();
  SWP m = PosOf(main), e = PosOf(EqHD);
  ASSERT_EQ(m.x, 300);
  ASSERT_EQ(m.y, 500);
  EXPECT_EQ(e.x, 300);
  EXPECT_EQ(e.y, 500 - m.cy);
  EXPECT_EQ(EqPos.y, e.y);

  struct Row { ULONG command; HWND* hd; LONG (*x)(const SWP&, const SWP&); LONG (*y)(const SWP&, const SWP&); };
  const Row rows[] = {
      {101, &Greek1HD, [](const SWP& m, const SWP& p) { return m.x - p.cx - 10; },
       [](const SWP& m, const SWP& p) { return m.y - p.cy - 5; }},
      {112, &Greek2HD, [](const SWP& m, const SWP& p) { return m.x - p.cx - 10; },
       [](const SWP& m, const SWP&) { return m.y + 5; }},
      {113, &IntegralHD, [](const SWP& m, const SWP& p) { return m.x + m.cx - p.cx; },
       [](const SWP& m, const SWP&) { return m.y + m.cy + 10; }},
      {109, &VectorHD, [](const SWP& m, const SWP&) { return m.x; },
       [](const SWP& m, const SWP&) { return m.y + m.cy + 10; }},
      {119, &SpecialHD, [](const SWP& m, const SWP&) { return m.x + m.cx + 10; },
       [](const SWP& m, const SWP& p) { return m.y - p.cy - 10; }},
      {115, &ArrowHD, [](const SWP& m, const SWP&) { return m.x + m.cx + 10; },
       [](const SWP& m, const SWP&) { return m.y + 10; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    Command(main, r.command);
    platform::qt::ProcessEvents();
    SWP p = PosOf(*r.hd);
    EXPECT_EQ(p.x, r.x(m, p));
    EXPECT_EQ(p.y, r.y(m, p));
  }
}

// A palette moved and then activated remembers its place when Position is
// on, also across saved preferences read again; with Position off it opens
// at its default place.
TEST_F(ShellTest, PalettePositionsRemembered) {
  Command(main, 101);
  SWP def = PosOf(Greek1HD);
  WinSetWindowPos(Greek1HD, 0, 40, 60, 0, 0, SWP_MOVE);
  WinSendMsg(Greek1HD, WM_ACTIVATE, MPFROMLONG(1), 0);
  EXPECT_EQ(g1swp.x, 40);
  EXPECT_EQ(g1swp.y, 60);
  EXPECT_NE(g1swp.cx, 0);
  Command(main, 101);
  Command(main, 101);
  EXPECT_EQ(PosOf(Greek1HD).x, 40);
  EXPECT_EQ(PosOf(Greek1HD).y, 60);
  Command(main, 101);

  // Saved, forgotten, read again: the palette comes back at the same place.
  SavePreferences();
  g1swp = SWP{};
  OpenPreferences();
  EXPECT_EQ(g1swp.x, 40);
  Command(main, 101);
  EXPECT_EQ(PosOf(Greek1HD).x, 40);
  EXPECT_EQ(PosOf(Greek1HD).y, 60);
  Command(main, 101);

  Position = 0;
  Command(main, 101);
  EXPECT_EQ(PosOf(Greek1HD).x, def.x);
  EXPECT_EQ(PosOf(Greek1HD).y, def.y);
}

// A palette closed by the system keeps its flag: the next button press only
// clears it, the one after opens the palette again.
TEST_F(ShellTest, PaletteClosedBySystemReopensOnFirstPress) {
  Command(main, 115);
  HWND first = ArrowHD;
  WinSendMsg(first, WM_CLOSE, 0, 0);
  platform::qt::ProcessEvents();
  EXPECT_FALSE(platform::qt::IsVisible(first));
  EXPECT_EQ(Arrow, 0xFF);
  // The first press opens it again (the flag alone would only be cleared).
  Command(main, 115);
  EXPECT_EQ(Arrow, 0xFF);
  EXPECT_TRUE(platform::qt::IsVisible(ArrowHD));
  Command(main, 115);
  EXPECT_EQ(Arrow, 0);
  EXPECT_FALSE(platform::qt::IsVisible(ArrowHD));
  // The keys card the same way.
  Key(Qt::Key_F1);
  ASSERT_TRUE(platform::qt::IsVisible(OnLineHD));
  WinSendMsg(OnLineHD, WM_CLOSE, 0, 0);
  platform::qt::ProcessEvents();
  Key(Qt::Key_F1);
  EXPECT_TRUE(platform::qt::IsVisible(OnLineHD));
}

// Palette buttons: a character palette types the glyph on the button, the
// Integrals palette builds at once with the caret shown; disabled places do
// nothing.
TEST_F(ShellTest, PaletteButtonsInsert) {
  Command(main, 101);
  WinSendMsg(Greek1HD, WM_COMMAND, MPFROMLONG(900), 0);
  Command(main, 119);
  WinSendMsg(SpecialHD, WM_COMMAND, MPFROMLONG(926), 0);
  WinSendMsg(SpecialHD, WM_COMMAND, MPFROMLONG(927), 0);  // outside the range
  ASSERT_EQ(FirstLineCodes(), "\x61\x5C");
  EXPECT_EQ(Formel->FirstLine->FirstItem->Font, unsigned(FontGreek));

  Command(main, 109);
  EXPECT_EQ(platform::qt::ControlText(VectorHD, 907), "~") << "a lone tilde is the face, not a mnemonic mark";
  WinSendMsg(VectorHD, WM_COMMAND, MPFROMLONG(901), 0);
  EXPECT_EQ(FirstLineCodes(), "\x61\x5C");

  Command(main, 113);
  WinShowCursor(EqHD, FALSE);
  ASSERT_TRUE(platform::qt::PressControl(IntegralHD, 909));
  platform::qt::ProcessEvents();
  ItemStruct* sum = Formel->FirstLine->FirstItem->NextItem->NextItem;
  EXPECT_EQ(sum->Type, unsigned(TypeSumma));
  EXPECT_TRUE(platform::qt::Caret().shown);
  EXPECT_FALSE(platform::qt::ControlEnabled(IntegralHD, 901));
}

// The matrix dialog: centred on the main dialog, fields at 2 and 2; Cancel
// builds nothing; values outside the limits are brought into them.
TEST_F(ShellTest, MatrixDialog) {
  Command(main, 113);
  SWP m = PosOf(main);
  WithModal([&] { WinSendMsg(IntegralHD, WM_COMMAND, MPFROMLONG(914), 0); },
            [&](HWND dlg) {
              SWP d = PosOf(dlg);
              EXPECT_EQ(d.x, m.x + m.cx / 2 - d.cx / 2);
              EXPECT_EQ(d.y, m.y + m.cy / 2 - d.cy / 2);
              EXPECT_EQ(platform::qt::ControlText(dlg, 101), "2");
              EXPECT_EQ(platform::qt::ControlText(dlg, 16), "2");
              WinSendMsg(dlg, WM_COMMAND, MPFROMLONG(101), 0);
            });
  EXPECT_EQ(Formel->FirstLine->FirstItem->NextItem, nullptr) << "Cancel builds nothing";

  WithModal([&] { WinSendMsg(IntegralHD, WM_COMMAND, MPFROMLONG(914), 0); },
            [&](HWND dlg) {
              platform::qt::TypeText(dlg, 101, "62");
              platform::qt::TypeText(dlg, 16, "0");
              platform::qt::PressControl(dlg, 20);
            });
  platform::qt::ProcessEvents();
  ItemStruct* matrix = Formel->FirstLine->FirstItem;
  ASSERT_EQ(matrix->Type, unsigned(TypeMatrix));
  EXPECT_EQ(matrix->Value, 50u);
  EXPECT_EQ(matrix->Parentes, 1u);
  EXPECT_TRUE(platform::qt::Caret().shown);
}

// The macro list shows the descriptions in table order; Enter with nothing
// selected keeps it open, Enter on an entry replays it and closes the list.
TEST_F(ShellTest, MacroList) {
  bool stayedOpen = false;
  Selected = 0;
  WithModal([&] { Command(main, 144); },
            [&](HWND dlg) {
              auto* list = qobject_cast<QListWidget*>(platform::qt::ControlWidget(dlg, 15));
              ASSERT_NE(list, nullptr);
              ASSERT_EQ(list->count(), 18);
              for (int i = 0; i < 18; ++i) EXPECT_EQ(list->item(i)->text().toStdString(), Descript[i]);
              list->clearSelection();
              WinSendMsg(dlg, WM_CONTROL, MPFROM2SHORT(15, LN_ENTER), 0);
              stayedOpen = platform::qt::IsVisible(dlg);
              platform::qt::EnterListItem(dlg, 15, 5);
            });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Selected, 5u);
  EXPECT_FALSE(FirstLineCodes().empty()) << "the replay typed the macro";
}

// About: centred on the main dialog, ended by its button; the main dialog
// is active again afterwards.
TEST_F(ShellTest, AboutDialog) {
  SWP m = PosOf(main);
  bool shown = false;
  WithModal([&] { Command(EqHD, 1006); },
            [&](HWND dlg) {
              SWP d = PosOf(dlg);
              EXPECT_EQ(d.x, m.x + m.cx / 2 - d.cx / 2);
              EXPECT_EQ(d.y, m.y + m.cy / 2 - d.cy / 2);
              EXPECT_EQ(platform::qt::ControlText(dlg, 100), "Return To Vurk/2");
              shown = true;
              platform::qt::PressControl(dlg, 100);
            });
  EXPECT_TRUE(shown);
  EXPECT_EQ(AboutHD, 0u);
  Type("z");
  EXPECT_EQ(FirstLineCodes(), "z");
}

// The small modal dialogs by keyboard: Space and Enter press the focused
// button, Escape closes as the close button does; the working preferences
// closed that way keep nothing of what was chosen. Meanwhile the dialog
// keeps the activation, even when the main dialog asks for it.
TEST_F(ShellTest, DialogsByKeyboard) {
  struct Row {
    const char* what;
    std::function<void()> open;
    int key;
    QString text;
  };
  Command(main, 113);
  const Row rows[] = {
      {"About, Space", [&] { Command(main, 104); }, Qt::Key_Space, " "},
      {"About, Enter", [&] { Command(main, 1006); }, Qt::Key_Return, "\r"},
      {"macro list, Escape", [&] { Command(main, 144); }, Qt::Key_Escape, "\x1b"},
      {"matrix, Escape", [&] { WinSendMsg(IntegralHD, WM_COMMAND, MPFROMLONG(914), 0); }, Qt::Key_Escape, "\x1b"},
      {"working preferences, Escape", [&] { Command(main, 5000); }, Qt::Key_Escape, "\x1b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    bool closed = false, keptActive = false;
    WithModal(r.open, [&](HWND dlg) {
      platform::qt::ProcessEvents();
      ActivateMain();
      keptActive = QApplication::activeWindow() == platform::qt::WidgetOf(dlg);
      if (WinWindowFromID(dlg, 16) && WinWindowFromID(dlg, 10)) platform::qt::PressControl(dlg, 16);  // 150 dpi
      platform::qt::SendKey(dlg, r.key, Qt::NoModifier, r.text);
      platform::qt::ProcessEvents();
      closed = !platform::qt::IsVisible(dlg);
      if (!closed) WinDismissDlg(dlg, 1);
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(keptActive);
  }
  EXPECT_EQ(Resolution, 100u) << "closed without OK, the choice is not kept";
  EXPECT_EQ(FirstLineCodes(), "") << "nothing was built or replayed";
}
