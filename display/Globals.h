// Application state shared by the core and the window shell: window handles,
// the off-screen drawing space, window positions and the preference values
// (the equation window's view is display/View.h). Defined in the core so that the batch converter and the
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
extern HPS hpsMemory, hpsRuler;
extern HBITMAP bmpRuler;
extern DEVOPENSTRUC dcdatablk;
extern DRIVDATA drvdata;
extern LONG ScreenSizeX, ScreenSizeY;

extern SWP Mainswp, EqPos;
extern SWP g1swp, g2swp, iswp, sswp, aswp, vswp, oswp;

// Preferences (defaults before the configuration file is read).
extern unsigned Mesure, Ruler, Paren, Position, SaveRes, Format;

// The memory device context and its presentation space, where the fonts are
// made and the off-screen images drawn (the memory half of the equation
// window's set-up). Reports "DevOpenDC Failure" / "GpiCreatePS Failure"
// through Error.
void CreateMemoryResources();

// "Program Error..." message box (defined in the core; the shell uses it too).
void Error(const char* txt);
