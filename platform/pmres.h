// Resources of the program as data: dialog templates, the popup menu and
// bitmaps. The window half builds real windows from these; the shell supplies
// them (shell/Resources.cpp). Coordinates are dialog units, origin at the
// lower left of the dialog, y upward.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pmtypes.h"

enum class Ctl : uint8_t {
  Frame,        // the dialog itself (first entry of a template is not needed: see DlgTemplate)
  Text,         // static text
  GroupBox,     // a frame, optionally titled
  Button,       // push button: WM_COMMAND with its id
  Radio,        // radio button: WM_CONTROL (id, BN_CLICKED); checked with BM_SETCHECK
  Toggle,       // a single radio button in its own group; the program sets its mark
  Spin,         // numeric spin button: SPBM_* messages
  ListBox,      // list box: LM_* messages, WM_CONTROL (id, LN_ENTER) on Enter or double click
  Bitmap,       // a picture from a bitmap resource (text holds nothing, bitmapId names it)
  Entry,        // multi-line entry field for plain text: MLM_* messages
};

// Control style bits.
constexpr uint32_t CS_DISABLED = 0x0001;
constexpr uint32_t CS_NOFOCUS = 0x0002;    // the control takes no focus when clicked
constexpr uint32_t CS_GROUP = 0x0004;      // starts a radio group
constexpr uint32_t CS_CENTER = 0x0008;     // centred text
constexpr uint32_t CS_RIGHT = 0x0010;      // right-aligned text
constexpr uint32_t CS_SYMBOL = 0x0020;     // text holds Symbol-encoding bytes (drawn in the symbol face)
constexpr uint32_t CS_TEXTFRAME = 0x0040;  // text with a frame around it
constexpr uint32_t CS_DEFAULT = 0x0080;    // the push button that Enter in the dialog's fields presses
constexpr uint32_t CS_TABFOCUS = 0x0100;   // with CS_NOFOCUS: the focus comes from Tab only, never from a click
constexpr uint32_t CS_READONLY = 0x0200;   // an entry field shows its text without taking edits

constexpr uint32_t RGBNONE = 0xFF000000u;  // "use the default colour"
constexpr uint32_t RGBCOLOR(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

struct DlgControl {
  Ctl kind;
  ULONG id;
  LONG x, y, cx, cy;        // dialog units
  const char* text;         // UTF-8, or Symbol bytes with CS_SYMBOL
  const char* font;         // "10.Helv", "24.Symbol Set", "36.Tms Rmn Bold Italic"; nullptr = dialog font
  uint32_t style;
  uint32_t fg = RGBNONE;    // text colour
  uint32_t bg = RGBNONE;    // background colour
  ULONG bitmapId = 0;
  const char* tip = nullptr;  // what the control does in words: its tooltip and accessible name
};

// Frame decorations.
constexpr uint32_t FCF_TITLEBAR = 0x0001;
constexpr uint32_t FCF_SYSMENU = 0x0002;
constexpr uint32_t FCF_ICON = 0x0004;
constexpr uint32_t FCF_BORDER = 0x0008;
constexpr uint32_t FCF_SIZEBORDER = 0x0010;  // the user may resize the window (a size grip); others keep their size

struct DlgTemplate {
  ULONG id;
  const char* title;
  LONG x, y, cx, cy;        // dialog units
  uint32_t frame;           // FCF_* bits
  const char* font;         // default font of the controls
  uint32_t bg;              // background colour
  std::vector<DlgControl> controls;
  uint32_t border = RGBNONE;  // colour of a one-pixel border around the window (none by default)
};

struct MenuEntry {
  const char* text;         // "~Files"; nullptr = separator
  ULONG id;
  std::vector<MenuEntry> sub;  // a submenu when not empty
};
struct MenuTemplate {
  ULONG id;
  std::vector<MenuEntry> entries;
};

struct BitmapResource {
  ULONG id;
  int width, height;
  std::vector<uint32_t> pixels;  // RGB, rows top first (as drawn), width * height
};

// Supplied by the shell's resources.
const DlgTemplate* FindDialogTemplate(ULONG id);
const MenuTemplate* FindMenuTemplate(ULONG id);
const BitmapResource* FindBitmapResource(ULONG id);  // rulers 111..116, About 117, icon 1
