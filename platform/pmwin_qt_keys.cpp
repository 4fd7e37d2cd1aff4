// Key strokes of Qt turned into character messages of the window layer.
//
// A window procedure receives WM_CHAR with the key flags in the low 16 bits
// of the first parameter (repeat count 1 in bits 16-23, the hardware scan
// code in bits 24-31) and, in the second, the PC keyboard convention's
// character code in the low 16 bits and the virtual key in the high 16 bits.
// Called by the dialog widgets of pmwin_qt.cpp for every key they receive.
// A character without a Latin-1 byte (π, ≤, ℝ), typed or committed by an
// input method, arrives as WM_UNICHAR with its code point.
#include <QKeyEvent>

#include "platform/pmwin_qt_internal.h"

namespace wq {
namespace {

// Virtual key codes of the classic API.
enum : USHORT {
  VK_BACKSPACE = 0x05, VK_TAB = 0x06, VK_BACKTAB = 0x07, VK_NEWLINE = 0x08, VK_SHIFT = 0x09,
  VK_CTRL = 0x0A, VK_ALT = 0x0B, VK_ALTGRAF = 0x0C, VK_PAUSE = 0x0D, VK_CAPSLOCK = 0x0E,
  VK_SPACE = 0x10, VK_END = 0x13,
  VK_HOME = 0x14, VK_LEFT = 0x15, VK_UP = 0x16, VK_RIGHT = 0x17, VK_DOWN = 0x18,
  VK_PRINTSCRN = 0x19, VK_INSERT = 0x1A, VK_DELETE = 0x1B, VK_SCRLLOCK = 0x1C,
  VK_NUMLOCK = 0x1D, VK_ENTER = 0x1E, VK_SYSRQ = 0x1F,
};

// The grey cursor block: extended codes plain, with Ctrl and with Alt. Plain
// and Ctrl codes come with the low byte 0xE0, Alt codes with 0.
struct GreyKey { int qtKey; USHORT vk; BYTE plain, ctrl, alt; };
constexpr GreyKey kGreyKeys[] = {
    {Qt::Key_Home, VK_HOME, 0x47, 0x77, 0x97},     {Qt::Key_Up, VK_UP, 0x48, 0x8D, 0x98},
    {Qt::Key_PageUp, VK_PAGEUP, 0x49, 0x84, 0x99}, {Qt::Key_Left, VK_LEFT, 0x4B, 0x73, 0x9B},
    {Qt::Key_Right, VK_RIGHT, 0x4D, 0x74, 0x9D},   {Qt::Key_End, VK_END, 0x4F, 0x75, 0x9F},
    {Qt::Key_Down, VK_DOWN, 0x50, 0x91, 0xA0},     {Qt::Key_PageDown, VK_PAGEDOWN, 0x51, 0x76, 0xA1},
    {Qt::Key_Insert, VK_INSERT, 0x52, 0x92, 0xA2}, {Qt::Key_Delete, VK_DELETE, 0x53, 0x93, 0xA3},
};

// Keys that give a character and a virtual key.
struct CharKey { int qtKey; USHORT vk; BYTE ch; };
constexpr CharKey kCharKeys[] = {
    {Qt::Key_Backspace, VK_BACKSPACE, 0x08}, {Qt::Key_Return, VK_NEWLINE, 0x0D},
    {Qt::Key_Enter, VK_ENTER, 0x0D},         {Qt::Key_Tab, VK_TAB, 0x09},
    {Qt::Key_Escape, VK_ESC, 0x1B},          {Qt::Key_Space, VK_SPACE, 0x20},
};

// Keys that give only a virtual key.
struct VirtualKey { int qtKey; USHORT vk; };
constexpr VirtualKey kVirtualKeys[] = {
    {Qt::Key_Shift, VK_SHIFT},       {Qt::Key_Control, VK_CTRL},     {Qt::Key_Alt, VK_ALT},
    {Qt::Key_AltGr, VK_ALTGRAF},     {Qt::Key_Pause, VK_PAUSE},      {Qt::Key_CapsLock, VK_CAPSLOCK},
    {Qt::Key_Print, VK_PRINTSCRN},   {Qt::Key_ScrollLock, VK_SCRLLOCK}, {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_SysReq, VK_SYSRQ},      {Qt::Key_Meta, 0},              {Qt::Key_Super_L, 0},
    {Qt::Key_Super_R, 0},            {Qt::Key_Menu, 0},
};

// Dead keys: the spacing form of the accent, without the character flag.
struct DeadKey { int qtKey; BYTE ch; };
constexpr DeadKey kDeadKeys[] = {
    {Qt::Key_Dead_Circumflex, 0x5E}, {Qt::Key_Dead_Grave, 0x60},     {Qt::Key_Dead_Acute, 0xB4},
    {Qt::Key_Dead_Tilde, 0x7E},      {Qt::Key_Dead_Diaeresis, 0xA8}, {Qt::Key_Dead_Cedilla, 0xB8},
};

}  // namespace

// Function keys F1..F12: low byte 0, extended code by modifier (PC convention:
// F1-F10 0x3B.., Shift 0x54.., Ctrl 0x5E.., Alt 0x68..; F11/F12 0x85/0x86,
// Shift 0x87/0x88, Ctrl 0x89/0x8A, Alt 0x8B/0x8C), virtual key VK_F1 + n - 1.
static bool FunctionKey(int key, Qt::KeyboardModifiers mods, USHORT* ch, USHORT* vk) {
  if (key < Qt::Key_F1 || key > Qt::Key_F24) return false;
  int n = key - Qt::Key_F1 + 1;
  *vk = (USHORT)(VK_F1 + n - 1);
  int code = 0;
  if (n <= 10) {
    int base = (mods & Qt::AltModifier) ? 0x68 : (mods & Qt::ControlModifier) ? 0x5E
             : (mods & Qt::ShiftModifier) ? 0x54 : 0x3B;
    code = base + n - 1;
  } else if (n <= 12) {
    int base = (mods & Qt::AltModifier) ? 0x8B : (mods & Qt::ControlModifier) ? 0x89
             : (mods & Qt::ShiftModifier) ? 0x87 : 0x85;
    code = base + n - 11;
  }
  *ch = (USHORT)(code << 8);
  return true;
}

bool TranslateKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool release, quint32 scan,
                  MPARAM* mp1, MPARAM* mp2) {
  USHORT flags = KC_SCANCODE;
  if (mods & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (mods & Qt::ControlModifier) flags |= KC_CTRL;
  if (mods & Qt::AltModifier) flags |= KC_ALT;
  if (release) flags |= KC_KEYUP;
  USHORT ch = 0, vk = 0;
  bool found = false;

  if (FunctionKey(key, mods, &ch, &vk)) {
    flags |= KC_VIRTUALKEY;
    found = true;
  }
  for (const GreyKey& g : kGreyKeys) {
    if (found || g.qtKey != key) continue;
    BYTE code = (mods & Qt::ControlModifier) ? g.ctrl : (mods & Qt::AltModifier) ? g.alt : g.plain;
    BYTE lead = (!(mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) ? 0x00 : 0xE0;
    ch = (USHORT)(lead | (code << 8));
    vk = g.vk;
    flags |= KC_VIRTUALKEY;
    found = true;
  }
  for (const CharKey& c : kCharKeys) {
    if (found || c.qtKey != key) continue;
    ch = c.ch;
    vk = c.vk;
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) ch = 0x0F00, vk = VK_BACKTAB;
    flags |= (ch & 0xFF) ? (KC_CHAR | KC_VIRTUALKEY) : KC_VIRTUALKEY;
    found = true;
  }
  if (!found && key == Qt::Key_Backtab) {
    ch = 0x0F00;
    vk = VK_BACKTAB;
    flags |= KC_VIRTUALKEY;
    found = true;
  }
  for (const VirtualKey& v : kVirtualKeys) {
    if (found || v.qtKey != key) continue;
    vk = v.vk;
    if (vk) flags |= KC_VIRTUALKEY;
    found = true;
  }
  for (const DeadKey& d : kDeadKeys) {
    if (found || d.qtKey != key) continue;
    ch = d.ch;  // scan code (and shift state) only: the dead form
    found = true;
  }
  if (!found) {
    if (!text.isEmpty() && text.at(0).unicode() <= 0xFF) {
      ch = text.at(0).unicode();
      flags |= KC_CHAR;
    } else if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
      ch = (USHORT)(key - Qt::Key_A + 1);  // Ctrl+letter gives the control character
      flags |= KC_CHAR;
    }
    // Characters outside Latin-1 have no byte: the scan code alone arrives
    // here, the character as WM_UNICHAR (DeliverKey).
  }
  BYTE hw = scan > 8 ? (BYTE)(scan - 8) : 0;  // X11 key codes are PC scan codes + 8
  *mp1 = (MPARAM)flags | ((MPARAM)1 << 16) | ((MPARAM)hw << 24);
  *mp2 = (MPARAM)ch | ((MPARAM)vk << 16);
  return true;
}

bool TranslateKeyEvent(const QKeyEvent* e, MPARAM* mp1, MPARAM* mp2) {
  bool release = e->type() == QEvent::KeyRelease;
  if (release && e->isAutoRepeat()) return false;  // repeats arrive as presses only
  return TranslateKey(e->key(), e->modifiers(), e->text(), release, e->nativeScanCode(), mp1, mp2);
}

char32_t TypedCodePoint(const QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return 0;
  const QList<uint> cps = e->text().toUcs4();
  return cps.size() == 1 && cps[0] > 0xFF ? char32_t(cps[0]) : 0;
}

void DeliverKey(HWND target, const QKeyEvent* e) {
  MPARAM mp1, mp2;
  if (TranslateKeyEvent(e, &mp1, &mp2)) CallProc(target, WM_CHAR, mp1, mp2);
  if (char32_t cp = TypedCodePoint(e)) CallProc(target, WM_UNICHAR, MPARAM(cp), 0);
}

void DeliverText(HWND target, const QString& text) {
  for (uint cp : text.toUcs4()) {
    if (cp > 0xFF) {
      CallProc(target, WM_UNICHAR, MPARAM(cp), 0);
    } else if (cp >= 0x20 && cp != 0x7F) {
      CallProc(target, WM_CHAR, MPARAM(KC_CHAR) | (MPARAM(1) << 16), MPARAM(cp));
      CallProc(target, WM_CHAR, MPARAM(KC_CHAR | KC_KEYUP) | (MPARAM(1) << 16), MPARAM(cp));
    }
  }
}

}  // namespace wq
