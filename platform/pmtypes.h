// Basic types, records and constants of the Vurk/2 platform layer.
//
// The editor was designed around a presentation-manager style API: window and
// presentation-space handles, 32-bit coordinates with y growing upward, window
// position records and message numbers. This header gives those types and
// constants their meaning on Linux; the drawing half (pmgpi.h) is built on
// FreeType/fontconfig and plain memory bitmaps, the window half (pmwin.h) on Qt.
#pragma once

#include <cstddef>
#include <cstdint>

using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using UCHAR = uint8_t;
using BYTE = uint8_t;
using BOOL = uint32_t;
using FIXED = int32_t;  // 16.16 fixed point
using PSZ = char*;
using PCSZ = const char*;

// Handles are opaque numbers; 0 is "no handle". They are unsigned long so that
// the renderer's WriteLines(hps) can take one as its argument.
using LHANDLE = unsigned long;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HPS = LHANDLE;
using HDC = LHANDLE;
using HBITMAP = LHANDLE;
using HPOINTER = LHANDLE;
using HSWITCH = LHANDLE;
using HMODULE = LHANDLE;
using PID = ULONG;

using MPARAM = uintptr_t;
using MRESULT = uintptr_t;
using MSG_ID = ULONG;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND NULLHANDLE = 0;

inline FIXED MAKEFIXED(int intpart, int fract) { return (FIXED)((intpart << 16) | (fract & 0xFFFF)); }
inline MPARAM MPFROMLONG(ULONG l) { return (MPARAM)l; }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) { return (MPARAM)((ULONG)lo | ((ULONG)hi << 16)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return (USHORT)(mp & 0xFFFF); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return (USHORT)((mp >> 16) & 0xFFFF); }
inline MRESULT MRFROMLONG(ULONG l) { return (MRESULT)l; }

struct POINTL { LONG x; LONG y; };
struct RECTL { LONG xLeft; LONG yBottom; LONG xRight; LONG yTop; };
struct SIZEL { LONG cx; LONG cy; };
struct SIZEF { FIXED cx; FIXED cy; };

// Window position record: nine 32-bit fields, screen coordinates, origin at the
// lower left of the screen, y upward. Stored as 36 bytes in the configuration file.
struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG hwndInsertBehind;
  ULONG hwnd;
  ULONG ulReserved1;
  ULONG ulReserved2;
};
static_assert(sizeof(SWP) == 36, "SWP is nine 32-bit fields");

// Window position flags.
constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_ACTIVATE = 0x0080;

// Raster operations and bit-block options.
constexpr LONG ROP_SRCCOPY = 0xCC;
constexpr LONG ROP_NOTSRCCOPY = 0x33;
constexpr ULONG BBO_OR = 0;
constexpr ULONG BBO_AND = 1;
constexpr ULONG BBO_IGNORE = 2;

// Colours. A one-bit surface has a two-entry colour table; a colour names the
// entry to use: CLR_BACKGROUND and CLR_WHITE the white entry, CLR_DEFAULT,
// CLR_NEUTRAL and CLR_BLACK the black one.
constexpr LONG CLR_DEFAULT = -3;
constexpr LONG CLR_WHITE = -2;
constexpr LONG CLR_BLACK = -1;
constexpr LONG CLR_BACKGROUND = 0;
constexpr LONG CLR_NEUTRAL = 7;

constexpr FIXED LINEWIDTH_NORMAL = 0x00010000;
constexpr FIXED LINEWIDTH_THICK = 0x00020000;

// Fonts.
constexpr LONG FONT_DEFAULT = 1;
constexpr LONG FONT_MATCH = 2;
constexpr LONG GPI_ERROR = 0;
constexpr LONG LCID_ALL = -1;
constexpr ULONG QF_PUBLIC = 0x0001;
constexpr ULONG QF_PRIVATE = 0x0002;
constexpr USHORT FATTR_FONTUSE_OUTLINE = 0x0004;
constexpr int FACESIZE = 32;

struct FATTRS {
  USHORT usRecordLength;
  USHORT fsSelection;
  LONG lMatch;
  char szFacename[FACESIZE];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lMaxBaselineExt;
  LONG lAveCharWidth;
  USHORT fsType;
  USHORT fsFontUse;
};

// The part of a font-metrics record the program reads.
struct FONTMETRICS {
  char szFamilyname[FACESIZE];
  char szFacename[FACESIZE];
  LONG lMatch;
  LONG lEmHeight;
  LONG lMaxAscender;
  LONG lMaxDescender;
  LONG lAveCharWidth;
  USHORT fsType;
  USHORT fsDefn;
  USHORT usWeightClass;
  USHORT usWidthClass;
  SHORT sNominalPointSize;
};

// Bitmaps.
struct BITMAPINFOHEADER {  // the 12-byte form
  ULONG cbFix;
  USHORT cx;
  USHORT cy;
  USHORT cPlanes;
  USHORT cBitCount;
};
struct RGB { BYTE bBlue; BYTE bGreen; BYTE bRed; };
struct BITMAPINFO {  // 12-byte header followed by the colour table
  ULONG cbFix;
  USHORT cx;
  USHORT cy;
  USHORT cPlanes;
  USHORT cBitCount;
  RGB argbColor[2];
};
struct BITMAPINFOHEADER2 {  // the 64-byte form; only the first fields matter here
  ULONG cbFix;
  ULONG cx;
  ULONG cy;
  USHORT cPlanes;
  USHORT cBitCount;
  ULONG reserved[13];
};

// Device contexts and presentation spaces.
constexpr LONG OD_MEMORY = 8;
constexpr ULONG PU_PELS = 0x0008;
constexpr ULONG GPIT_NORMAL = 0x0000;
constexpr ULONG GPIT_MICRO = 0x1000;
constexpr ULONG GPIA_ASSOC = 0x4000;

struct DEVOPENSTRUC {
  PCSZ pszLogAddress;
  PCSZ pszDriverName;
  const void* pdriv;
  PCSZ pszDataType;
  PCSZ pszComment;
  PCSZ pszQueueProcName;
  PCSZ pszQueueProcParams;
  PCSZ pszSpoolerParams;
  PCSZ pszNetworkParams;
};
struct DRIVDATA {
  LONG cb;
  LONG lVersion;
  char szDeviceName[32];
  char abGeneralData[4];
};

// Message numbers.
constexpr ULONG WM_NULL = 0x0000;
constexpr ULONG WM_CREATE = 0x0001;
constexpr ULONG WM_DESTROY = 0x0002;
constexpr ULONG WM_MOVE = 0x0006;
constexpr ULONG WM_SIZE = 0x0007;
constexpr ULONG WM_ACTIVATE = 0x000D;
constexpr ULONG WM_SETSELECTION = 0x0010;
constexpr ULONG WM_COMMAND = 0x0020;
constexpr ULONG WM_PAINT = 0x0023;
constexpr ULONG WM_CLOSE = 0x0029;
constexpr ULONG WM_CONTROL = 0x0030;
constexpr ULONG WM_VSCROLL = 0x0031;  // first parameter: the vertical scroll bar's new position
constexpr ULONG WM_HSCROLL = 0x0032;  // first parameter: the horizontal scroll bar's new position
constexpr ULONG WM_INITDLG = 0x003B;
// The mouse messages: the point in the first parameter, the modifier keys
// held (KC_SHIFT, KC_CTRL, KC_ALT) in the high 16 bits of the second.
constexpr ULONG WM_BUTTON1DOWN = 0x0071;
constexpr ULONG WM_BUTTON1UP = 0x0072;
constexpr ULONG WM_MOUSEMOVE = 0x0070;  // sent while button 1 is held
constexpr ULONG WM_BUTTON2DOWN = 0x0074;
constexpr ULONG WM_CHAR = 0x007A;
// Our own: a character typed that has no Latin-1 byte (from the keyboard or
// an input method), sent to the key window after the key's WM_CHAR; the first
// parameter is its Unicode code point.
constexpr ULONG WM_UNICHAR = 0x0109;
// Our own: a file dragged over the window (WM_DRAGFILE, answered TRUE when
// the window would take it) and dropped on it (WM_DROPFILE, sent after the
// drop is over); the first parameter is its path (UTF-8, const char*), valid
// during the call.
constexpr ULONG WM_DRAGFILE = 0x010A;
constexpr ULONG WM_DROPFILE = 0x010B;

// Key flags of WM_CHAR (low 16 bits of the first parameter).
constexpr USHORT KC_CHAR = 0x0001;
constexpr USHORT KC_VIRTUALKEY = 0x0002;
constexpr USHORT KC_SCANCODE = 0x0004;
constexpr USHORT KC_SHIFT = 0x0008;
constexpr USHORT KC_CTRL = 0x0010;
constexpr USHORT KC_ALT = 0x0020;
constexpr USHORT KC_KEYUP = 0x0040;
constexpr USHORT VK_ESC = 0x0F;
constexpr USHORT VK_PAGEUP = 0x11;
constexpr USHORT VK_PAGEDOWN = 0x12;
constexpr USHORT VK_F1 = 0x20;

// Message boxes.
constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_ICONQUESTION = 0x0010;
constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
constexpr ULONG MB_INFORMATION = 0x0030;
constexpr ULONG MB_ICONHAND = 0x0040;
constexpr ULONG MB_ERROR = MB_ICONHAND;
constexpr ULONG MB_CRITICAL = MB_ICONHAND;
constexpr ULONG MB_APPLMODAL = 0x0000;
constexpr ULONG MB_SYSTEMMODAL = 0x1000;
constexpr ULONG MB_MOVEABLE = 0x4000;
constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_ERROR = 0xFFFF;

constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// Caret styles.
constexpr ULONG CURSOR_SOLID = 0x0000;
constexpr ULONG CURSOR_FLASH = 0x0004;

// Popup menu options.
constexpr ULONG PU_POSITIONONITEM = 0x0001;
constexpr ULONG PU_HCONSTRAIN = 0x0002;
constexpr ULONG PU_VCONSTRAIN = 0x0004;
constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
constexpr ULONG PU_KEYBOARD = 0x0200;

// System values and pointers.
constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_WAIT = 3;

// Clipboard.
constexpr ULONG CF_BITMAP = 2;
constexpr ULONG CFI_HANDLE = 0x0200;

// File dialog.
constexpr ULONG FDS_CENTER = 0x00000001;
constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;
constexpr int CCHMAXPATH = 4096;  // a full path as long as the system takes (PATH_MAX)

struct FILEDLG {
  ULONG cbSize;
  ULONG fl;
  ULONG ulUser;
  LONG lReturn;  // DID_OK when the user confirmed
  LONG lSRC;
  PCSZ pszTitle;
  PCSZ pszOKButton;
  char szFullFile[CCHMAXPATH];
  // Name filter of the files offered, "Description (*.ext)", or null for all;
  // a save dialog adds .ext to a name typed without an extension.
  PCSZ pszIType;
};

// Font dialog.
constexpr ULONG FNTS_CENTER = 0x00000001;
constexpr ULONG FNTS_INITFROMFATTRS = 0x00000008;
constexpr ULONG FNTS_OUTLINE_ONLY = 0x00000040;  // our own value: outline families only

struct FONTDLG {
  ULONG cbSize;
  HPS hpsScreen;
  HPS hpsPrinter;
  PCSZ pszTitle;
  PCSZ pszPreview;
  char* pszFamilyname;
  USHORT usFamilyBufLen;
  FIXED fxPointSize;
  ULONG fl;
  ULONG flType;
  LONG clrFore;
  LONG clrBack;
  USHORT usWeight;
  USHORT usWidth;
  USHORT usDlgId;
  LONG lReturn;
  FATTRS fAttrs;
  SHORT sNominalPointSize;  // of the font the dialog starts from, in decipoints
};

struct DATETIME {
  UCHAR hours, minutes, seconds, hundredths;
  UCHAR day, month;
  USHORT year;
  SHORT timezone;
  UCHAR weekday;
};

// Control notifications (high 16 bits of WM_CONTROL's first parameter) and
// control messages.
constexpr USHORT BN_CLICKED = 1;
constexpr USHORT BN_DBLCLICKED = 2;
constexpr USHORT LN_SELECT = 1;
constexpr USHORT LN_ENTER = 5;
constexpr USHORT SPBN_CHANGE = 0x20D;
constexpr ULONG BM_QUERYCHECK = 0x0124;
constexpr ULONG BM_SETCHECK = 0x0125;
constexpr ULONG LM_INSERTITEM = 0x0161;
constexpr ULONG LM_QUERYSELECTION = 0x0165;
constexpr ULONG LM_SELECTITEM = 0x0164;
constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
constexpr LONG LIT_END = -1;
constexpr LONG LIT_NONE = -1;
constexpr LONG LIT_FIRST = -1;
constexpr ULONG SPBM_SETLIMITS = 0x0200 + 7;
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0200 + 8;
constexpr ULONG SPBM_QUERYVALUE = 0x0200 + 5;
constexpr USHORT SPBQ_DONOTUPDATE = 3;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
// The multi-line entry field (Ctl::Entry); its text is UTF-8.
constexpr ULONG MLM_SETTEXT = 0x01B0;          // mp1: const char*, the new text
constexpr ULONG MLM_QUERYTEXTLENGTH = 0x01B1;  // returns the text's length in bytes
constexpr ULONG MLM_QUERYTEXT = 0x01B2;        // mp1: char* buffer, mp2: its size; copies the text
                                               // (cut to fit, NUL-terminated), returns the bytes copied
