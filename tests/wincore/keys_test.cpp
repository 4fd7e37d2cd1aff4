// Key strokes as character messages: the PC-convention character codes, the
// key flags of press and release, the dead "^", and where typed keys go (the
// key window, or the modal dialog running above it).
#include <QTimer>

#include "tests/wincore/fixture.h"

using namespace wctest;
using platform::qt::SendKey;

namespace {

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers mods;
  const char* text;  // UTF-8
  USHORT flags;      // of the press; the release adds KC_KEYUP
  USHORT ch;         // low byte character, high byte extended code
  USHORT vk;
};

constexpr USHORT SC = KC_SCANCODE, CH = KC_CHAR, VK = KC_VIRTUALKEY;

// One row per key kind: characters, the keys with a character and a virtual
// key, the function keys, the grey cursor block (plain and with Ctrl), the
// dead circumflex, and a character without a Latin-1 byte.
const KeyCase kKeys[] = {
    {"x", Qt::Key_X, Qt::NoModifier, "x", SC | CH, 0x78, 0},
    {"shift X", Qt::Key_X, Qt::ShiftModifier, "X", SC | CH | KC_SHIFT, 0x58, 0},
    {"e acute", Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", SC | CH, 0xE9, 0},
    {"plus", Qt::Key_Plus, Qt::ShiftModifier, "+", SC | CH | KC_SHIFT, 0x2B, 0},
    {"caret typed", Qt::Key_AsciiCircum, Qt::ShiftModifier, "^", SC | CH | KC_SHIFT, 0x5E, 0},
    {"space", Qt::Key_Space, Qt::NoModifier, " ", SC | CH | VK, 0x20, 0x10},
    {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", SC | CH | VK, 0x08, 0x05},
    {"enter", Qt::Key_Return, Qt::NoModifier, "\r", SC | CH | VK, 0x0D, 0x08},
    {"F1", Qt::Key_F1, Qt::NoModifier, "", SC | VK, 0x3B00, 0x20},
    {"F2", Qt::Key_F2, Qt::NoModifier, "", SC | VK, 0x3C00, 0x21},
    {"F5", Qt::Key_F5, Qt::NoModifier, "", SC | VK, 0x3F00, 0x24},
    {"F9", Qt::Key_F9, Qt::NoModifier, "", SC | VK, 0x4300, 0x28},
    {"home", Qt::Key_Home, Qt::NoModifier, "", SC | VK, 0x47E0, 0x14},
    {"up", Qt::Key_Up, Qt::NoModifier, "", SC | VK, 0x48E0, 0x16},
    {"left", Qt::Key_Left, Qt::NoModifier, "", SC | VK, 0x4BE0, 0x15},
    {"right", Qt::Key_Right, Qt::NoModifier, "", SC | VK, 0x4DE0, 0x17},
    {"end", Qt::Key_End, Qt::NoModifier, "", SC | VK, 0x4FE0, 0x13},
    {"down", Qt::Key_Down, Qt::NoModifier, "", SC | VK, 0x50E0, 0x18},
    {"delete", Qt::Key_Delete, Qt::NoModifier, "", SC | VK, 0x53E0, 0x1B},
    {"ctrl home", Qt::Key_Home, Qt::ControlModifier, "", SC | VK | KC_CTRL, 0x77E0, 0x14},
    {"ctrl end", Qt::Key_End, Qt::ControlModifier, "", SC | VK | KC_CTRL, 0x75E0, 0x13},
    {"dead caret", Qt::Key_Dead_Circumflex, Qt::ShiftModifier, "", SC | KC_SHIFT, 0x5E, 0},
    {"euro", Qt::Key_unknown, Qt::NoModifier, "\xe2\x82\xac", SC, 0, 0},
};

}  // namespace

TEST_F(WinCoreTest, KeysArriveAsPcCharacterCodes) {
  HWND win = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.name);
    Log.clear();
    ASSERT_TRUE(SendKey(win, k.key, k.mods, QString::fromUtf8(k.text)));
    auto chars = Of(WM_CHAR, win);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(SHORT1FROMMP(chars[0].mp1), k.flags);
    EXPECT_EQ(SHORT1FROMMP(chars[1].mp1), (USHORT)(k.flags | KC_KEYUP));
    for (const Msg& m : chars) {
      EXPECT_EQ(SHORT1FROMMP(m.mp2), k.ch);
      EXPECT_EQ(SHORT2FROMMP(m.mp2), k.vk);
    }
  }
}

TEST_F(WinCoreTest, KeysGoToTheKeyWindowFromAnyWindow) {
  HWND main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  HWND other = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  HWND eq = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  platform::qt::SetKeyWindow(main);
  Log.clear();
  // typed into a control of another dialog, into another canvas window
  platform::qt::ControlWidget(other, kList)->setFocus();
  SendKey(other, Qt::Key_A, Qt::NoModifier, "a");
  SendKey(eq, Qt::Key_F3);
  auto chars = Of(WM_CHAR);
  ASSERT_EQ(chars.size(), 4u);
  for (const Msg& m : chars) EXPECT_EQ(m.hwnd, main);
  EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), 0x61);
  EXPECT_EQ(SHORT1FROMMP(chars[2].mp2), 0x3D00);
  platform::qt::SetKeyWindow(0);
}

namespace {
HWND gKeyMain = 0;
std::vector<Msg> gModalChars;
// While it runs modally, a key typed into the key window reaches it instead.
MRESULT ModalKeys(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG)
    QTimer::singleShot(0, [hwnd] {
      SendKey(gKeyMain, Qt::Key_B, Qt::NoModifier, "b");
      WinDismissDlg(hwnd, 1);
    });
  if (msg == WM_CHAR) gModalChars.push_back({hwnd, msg, mp1, mp2});
  return 0;
}
}  // namespace

TEST_F(WinCoreTest, ModalDialogTakesTheKeysWhileItRuns) {
  gKeyMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kCanvasId, nullptr);
  platform::qt::SetKeyWindow(gKeyMain);
  gModalChars.clear();
  Log.clear();
  WinDlgBox(HWND_DESKTOP, gKeyMain, ModalKeys, 0, kCanvasId, nullptr);
  EXPECT_EQ(gModalChars.size(), 2u);
  EXPECT_TRUE(Of(WM_CHAR, gKeyMain).empty());
  // afterwards the key window has them again
  SendKey(gKeyMain, Qt::Key_C, Qt::NoModifier, "c");
  EXPECT_EQ(Of(WM_CHAR, gKeyMain).size(), 2u);
  platform::qt::SetKeyWindow(0);
}
