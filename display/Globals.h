// Application state shared by the core and the window shell: window handles,
// drawing resources of the equation window, window positions and the
// preference values. Defined in the core so that the batch converter and the
// tests run without the shell.
#pragma once

#include "platform/pmtypes.h"

extern HAB hand_ab;
extern HWND MainDlgHD, EqHD, MenuHD, OnLineHD, AboutHD;
extern HWND Greek1HD, Greek2HD, IntegralHD, SpecialHD, ArrowHD, VectorHD;
extern unsigned char OnLine, Greek1, Greek2, Integral, Special, Arrow, Vector;
extern POINTL PopUpPosition;
extern USHORT fsOptions;  // 0x0246
extern PFNWP OnlineDlgProc;  // online_func, set by the shell; null without it

extern HDC hdcVurk, hdcMemory, hdcRuler;
extern HPS hpsVurk, hpsMemory, hpsRuler;
extern HBITMAP bmpMemory, bmpRuler;
extern RECTL EqRecl;
extern unsigned xSkip;  // horizontal scroll offset of the equation window's view
extern int ySkip;       // vertical scroll offset of the view
// The equation window's zoom in percent (100 at start): the window shows its
// picture magnified by it; the layout, the exports and the file never see it.
extern unsigned EqZoom;
extern DEVOPENSTRUC dcdatablk;
extern DRIVDATA drvdata;
extern LONG ScreenSizeX, ScreenSizeY;

extern SWP Mainswp, EqPos;
extern SWP g1swp, g2swp, iswp, sswp, aswp, vswp, oswp;

// Preferences (defaults before the configuration file is read).
extern unsigned Mesure, Ruler, Paren, Position, SaveRes, Format;

// Memory device context, its presentation space and the first 640 x 480
// off-screen bitmap (the memory half of the equation window's set-up).
// Reports "DevOpenDC Failure" / "GpiCreatePS Failure" through Error.
void CreateMemoryResources();

// "Program Error..." message box (defined in the core; the shell uses it too).
void Error(const char* txt);
