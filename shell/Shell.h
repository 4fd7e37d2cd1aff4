// Declarations of the desktop shell: the window and dialog procedures, the
// start-up and shutdown of the windows, the command table, the small dialogs
// and the preference dialogs, with the globals only the shell uses.
//
// Defined in shell/Vurk.cpp, MainDlg.cpp, StartEnd.cpp, SmallDlg.cpp,
// PrefsDlg.cpp and Resources.cpp; called by the window layer (as window
// procedures) and by the shell's tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/pmtypes.h"
#include "platform/pmwin.h"

// ---- dialog template ids -----------------------------------------------------
enum : ULONG {
  DlgMain = 1,
  DlgGreek1 = 2,
  DlgGreek2 = 3,
  DlgIntegral = 4,
  DlgSpecial = 5,
  DlgArrow = 6,
  DlgVector = 7,
  DlgAbout = 8,
  DlgOnLine = 9,
  DlgMacro = 10,
  DlgEq = 11,
  DlgStart = 12,
  DlgPrefs = 13,
  DlgSavePrefs = 14,
  DlgMatrix = 15,
  DlgLaTeX = 16,
  DlgExport = 17,
  DlgHelp = 18,
  DlgAllArrows = 30,  // the later sign palettes
  DlgRelations = 31,
  DlgSetsLogic = 32,
  DlgAlphabets = 33,
  MenuPopUp = 2000,
  BmpAbout = 117,
  IconProgram = 1,
};

// ---- Vurk.cpp -------------------------------------------------------------------
MRESULT start_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);

// ---- MainDlg.cpp ----------------------------------------------------------------
MRESULT dialog_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT eq_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
// The command table: the action of command id for the receiving window
// (the main dialog or the equation window). Returns the message result.
MRESULT DoCommand(HWND handle, ULONG id, bool fromEqWindow);
// The window toggle: dismisses an open window, or creates it modeless from
// its template; then complements the open flag. A window closed by the window
// manager counts as closed.
void ToggleWindow(unsigned char& flag, HWND& hd, ULONG tmpl, PFNWP proc, HWND owner);
// The quit question; true when answered Yes (the main dialog is then dismissed).
bool QuitQuestion(HWND owner);
// Gives the activation back to the main dialog (after a modal dialog).
void ActivateMain();
// Makes the main dialog the window that receives the keys typed in any
// window of the program (QtGlue.cpp); 0 clears.
void RegisterKeyWindow(HWND handle);
// Set once the equation window and its drawing resources are gone: nothing
// draws any more.
extern bool EqClosed;

// ---- FileDlg.cpp: Save, Load, New and the unsaved-changes question -------------
// Save to the formula's file, asking for a name (".vurk" added) the first
// time; false when cancelled or not written (the error box shown).
bool SaveFormulaCommand(HWND owner);
// "Save changes?" Yes / No / Cancel when there are unsaved changes: true to go
// on (saved, or answered No), false to stay.
bool ConfirmDiscard(HWND owner);
void LoadFormulaCommand(HWND owner);
// Loads the file (no question asked: the caller asked it), reporting a
// failure or the reader's warnings in a box; a loaded file goes on the
// recent files.
void LoadFormulaPath(HWND owner, const std::string& path);
void NewFormulaCommand(HWND owner);
// Files that may be dropped on the editor to be opened: formulas (.vurk) and
// the exports that carry one (EPS, LaTeX, SVG, PNG, PDF), by their extension.
bool DroppableFile(const std::string& path);
// A file dropped on the editor: the unsaved-changes question, then Load.
void DropFileCommand(HWND owner, const std::string& path);
// The main dialog's title with the file name and the unsaved-changes mark.
void UpdateTitle();
// A window's title, read and set (QtGlue.cpp).
std::string WindowTitle(HWND handle);
void SetWindowTitle(HWND handle, const std::string& title);

// ---- Recent.cpp: the Files menu's recent files ---------------------------------
// The last RecentCount files loaded or saved, newest first, one absolute path
// a line in this file beside the preferences (PrefsDir); the menu's entries
// MenuRecentFirst.. show them.
constexpr const char* RecentFileName = "recent";
constexpr size_t RecentCount = 5;
constexpr ULONG MenuRecentFirst = 2020;
std::vector<std::string> RecentFiles();
// Puts the file first (made absolute; an older entry of it goes).
void AddRecentFile(const std::string& path);
// The menu's hooks (MenuItemTextHook, and through MenuEntryEnabled the
// enabled state) for the recent entries; false / true for other ids.
bool RecentEntryText(ULONG id, std::string* text);
bool RecentEntryEnabled(ULONG id);
// The entry chosen: its file loaded after the unsaved-changes question; a
// file that is not there any more is reported and taken off the list.
void OpenRecentCommand(HWND owner, ULONG id);
// Whether a menu entry can be chosen now (the menu's enabled hook).
bool MenuEntryEnabled(ULONG id);

// ---- EditCmd.cpp: Undo, Redo, Cut, Copy, Paste, select the line ------------
// Our own fragment's MIME type on the desktop's clipboard.
constexpr const char* FragmentMimeType = "application/x-vurk2-fragment";
void UndoCommand();
void RedoCommand();
void CutCommand();
void CopyCommand();
void PasteCommand();
void SelectLineCommand();
// Whether an Edit menu entry can be chosen now (Undo, Redo, Cut greyed otherwise).
bool EditEntryEnabled(ULONG id);
// Drags the selection (the whole formula when nothing is selected) out of the
// window to another program, in the formats Copy offers beside its fragment
// (PNG, SVG, PDF, MathML and the LaTeX text as text/plain).
void DragFormulaOut(HWND from);
// The drag itself (QtGlue.cpp): the MIME types and their bytes.
void DragOut(HWND from, const std::vector<std::pair<std::string, std::string>>& offers);

// ---- QtGlue.cpp: palettes by keyboard ------------------------------------------
// A palette the user brought forward from the keyboard keeps it (true): Tab
// reaches its buttons, Space and Enter press them. Otherwise false.
bool KeepKeyboard(HWND palette);
// The palette gives the keyboard back to the main dialog's keeping.
void ReleaseKeyboard(HWND palette);

// ---- QtGlue.cpp: the equation window's free area and scroll bars -------------
// EqView.rect from the part of the equation window its scroll bars leave, less
// the ruler strip while the ruler is on.
void SetEqRecl(HWND eq);
// The scroll bars' ranges from the formula's picture (EqView.image) against the
// drawing area, at the view's offsets EqView.xSkip and EqView.ySkip; no bar while the
// picture fits.
void UpdateEqScrollBars();
// Moves the view by dx, dy pixels (within the bars' ranges, or as far as the
// caret's own scrolling went) and frees it from the caret: PageUp, PageDown.
void ScrollEqView(LONG dx, LONG dy);
// A view the user moved comes back within the bars' ranges when the window
// grew (a picture that now fits is shown whole).
void KeepViewOnPicture();
// The equation window's zoom (EqView.zoom): one step larger (step > 0), one
// smaller (step < 0) or back to 100 % (0), from 50 % to 400 %; only the
// window's picture changes, the caret staying in view.
void ZoomEqWindow(int step);

// ---- CommandList.cpp: the list of the backslash command being typed -----------
// Shows, updates or hides the list to match the command entry (editor/Typing.h).
void ShowCommandList();

// ---- StartEnd.cpp ---------------------------------------------------------------
void InitMainWindow(HWND handle);
void InitWindow(HWND hwnd);
void CloseMainWindow();
// The ruler resource for Mesure and Resolution (111..116), or 0 for none.
ULONG RulerBitmapId(unsigned mesure, unsigned resolution);
// Loads the ruler bitmap for the current Mesure and Resolution into
// bmpRuler and selects it into hpsRuler; returns the bitmap selected before.
HBITMAP LoadRuler();
// Copies the ruler strip above EqView.rect into EqView.window when Ruler is on.
void DrawRuler();
// The equation window's size as the user last made it, kept in the file
// "eqwindow" beside the preferences: read at start (false when there is none
// or it is not a usable size) and written at the end when the window's size
// is no longer the one it started with (EqStartSize).
bool ReadEqSize(LONG* cx, LONG* cy);
void SaveEqSize();
extern SIZEL EqStartSize;
// The task-list entry's title.
extern const char* const ProgramTitle;
extern SWCNTRL swctl;
extern HSWITCH hswitch;
extern PID pid;

// ---- LaTeXDlg.cpp ---------------------------------------------------------------
// The "LaTeX…" dialog (template DlgLaTeX): LaTeX math read in at the caret.
MRESULT latex_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);

// ---- ExportDlg.cpp --------------------------------------------------------------
// The Export dialog's choices, kept among the settings ("export-format",
// "export-resolution", "export-style", "export-point-size",
// "export-background"); without them the Save-As preferences' format and
// resolution and the formula's style.
struct ExportChoice {
  unsigned format = 0;       // FormatBitmap .. FormatMathML
  unsigned resolution = 300; // dots per inch of the bitmap and PNG pictures
  unsigned style = 0;        // StyleClassic or StyleMath
  unsigned pointSize = 10;   // the Math style's size of the text, in points
  bool whiteBackground = false;  // PNG on white instead of transparent
};
extern ExportChoice Exporting;
constexpr long MinExportDpi = 72, MaxExportDpi = 2400;
constexpr long MinExportPoints = 4, MaxExportPoints = 100;
void LoadExportChoice();
void SaveExportChoice();
// Writes the formula by Exporting, asking for the file (the format's Save-As
// dialog); the formula's own style and the session's point size stay.
void WriteExport();
// The dialog (template DlgExport): 1 for Export, with Exporting set and kept.
MRESULT export_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
// The Files menu's "Export…" and Ctrl+E: the dialog, then the export.
void ExportCommand();

// ---- SmallDlg.cpp ---------------------------------------------------------------
MRESULT greek1_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT greek2_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT integral_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT special_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT arrow_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT vector_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT online_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT about_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT macro_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT matrix_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
void PutInMacros(HWND handle);
// The later sign palettes (arrows and harpoons, relations, sets and logic,
// alphabets), toggled by the commands 150 to 153 of the Palettes menu; false
// for any other command.
bool ToggleSignPalette(ULONG command);
// The window of such a palette while it is open, else 0.
HWND SignPaletteWindow(ULONG command);
void CreateMatrix();
// Moves a window (no resize) so that its centre lies on the centre of area
// (x + cx/2, y + cy/2; integer halves).
void CentreOver(HWND handle, const SWP& area);
// Moves a dialog (no resize) so that its centre lies on the main dialog's.
void CentreOnMain(HWND handle);
// The opening of the small modal dialogs: centred on the main dialog and
// made the active window.
void OpenOnMain(HWND handle);
// What the small modal dialogs do with a message they leave alone: a close
// request ends them with 1, anything else gets the default dialog handling.
MRESULT EndOnClose(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);

// ---- PrefsDlg.cpp ---------------------------------------------------------------
MRESULT pref_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
MRESULT save_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);
void ChangePrefs();
void ChooseFont(HWND handle);
void OpenFile();
extern unsigned ores, omes, orul, opar, opos, osres, ofor;
extern HWND dpi100, dpi150, dpi300, inch, metric, rulon, paron, pos, bmp, eps, tex;

// ---- Settings.cpp ---------------------------------------------------------------
// The desktop's own choices, "key value" lines in this file beside the
// preferences (PrefsDir).
constexpr const char* SettingsFileName = "settings";
// The value kept for key, or fallback when there is none.
std::string Setting(const std::string& key, const std::string& fallback);
// A whole decimal number from lo to hi kept for key, or fallback.
long SettingNumber(const std::string& key, long fallback, long lo, long hi);
// Keeps the value (no newline in it) and writes the file; false when it
// could not be written.
bool PutSetting(const std::string& key, const std::string& value);

// The empty places' boxes (EqView.showPlaceholders), kept as the setting
// "placeholders" (1 or 0, on without it); `vurk2 --no-placeholders` turns
// them off for the session without changing the setting.
extern bool NoPlaceholdersThisSession;
void LoadPlaceholders();
// The Settings entry: the choice flipped, kept, the window drawn again.
void TogglePlaceholders();

// ---- Smooth.cpp -----------------------------------------------------------------
// The smooth display (Settings, "Smooth display"): 1 while on, kept as the
// setting "smooth" (1 or 0).
extern unsigned SmoothDisplay;
// Reads the choice (off unless the setting says 1) and installs the equation
// window's smooth painting.
void LoadSmoothDisplay();
// The Settings entry: the choice flipped, written, the equation window painted again.
void ToggleSmoothDisplay();

// The typesetting style (Settings, "Typesetting: Classic" and "Typesetting:
// Math"): the formula's style and the one new formulas take, kept as the
// setting "typesetting" (classic or math); the Math style's font as
// "mathfont". The equation window draws the classic layout in both; the
// exports draw the formula's style.
void LoadTypesetting();
void ChooseTypesetting(unsigned style);

// ---- Help.cpp: the help window -------------------------------------------------
// The keys card's rows (template 9): the key and what it does.
struct KeyCardRow { const char* key; const char* meaning; };
extern const KeyCardRow KeysCard[10];
// The help text: the keys (the keys card and the menu entries' keys), the
// menu's commands, how each structure is built (keys, palettes, typed
// commands) and every typed command with its sign, all made from the
// program's own tables.
std::string HelpText();
// The Help entry: opens the help window (template DlgHelp) without taking
// the keyboard, or closes it when open.
void ToggleHelp();
// The help window while it is open, else 0.
HWND HelpWindow();
MRESULT help_func(HWND handle, ULONG mess, MPARAM parm1, MPARAM parm2);

// ---- Resources.cpp --------------------------------------------------------------
class QImage;
// The program icon at px pixels; transparent corners unless opaque.
QImage DrawProgramIcon(int px, bool opaque);
