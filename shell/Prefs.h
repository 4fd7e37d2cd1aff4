// Preferences and the configuration file "vurk2.cfg": where it lives, reading
// it at start-up and writing it on the save commands (shell/Prefs.cpp).
#pragma once

#include <string>

#include "platform/pmtypes.h"

constexpr const char* PrefsFileName = "vurk2.cfg";
constexpr int PrefsFileSize = 301;
// A file longer than this is no configuration file: it is not read.
constexpr long PrefsMaxFileSize = 4096;

// The ranges a remembered window position of the file must lie in to be
// used; a record outside them (width 0 aside, which means "none") is taken as
// no position at all.
constexpr LONG PrefsMaxExtent = 16384;      // width and height, 1 to this
constexpr LONG PrefsMaxCoordinate = 32767;  // x and y, minus to plus this

// Names the configuration file (the --config option); "" goes back to the
// user's configuration directory.
void SetPrefsPath(const std::string& path);
// The configuration file read and written: the one named by SetPrefsPath,
// else "vurk2.cfg" in $XDG_CONFIG_HOME/vurk2/ (~/.config/vurk2/ when the
// variable is unset or not absolute).
std::string PrefsPath();
// The folder of PrefsPath, where files kept beside the preferences live.
std::string PrefsDir();

// The user's LaTeX macros: the file "macros.tex" in PrefsDir, a list of
// definitions or a document's preamble as it is. LoadLaTeXMacros hands its
// definitions to the LaTeX reader (SetLaTeXMacros) when the file has changed
// since the last call, and clears them when it is gone; the LaTeX dialog and
// Paste call it before they read.
constexpr const char* LaTeXMacrosFileName = "macros.tex";
std::string LaTeXMacrosPath();
void LoadLaTeXMacros();

void OpenPreferences();
// Writes the file; false (after the "Cannot save file!!!" box naming the
// file and the reason) when it could not be written.
bool SavePreferences();
void SetDefaultPreferences();
// Whether a remembered position record lies in the ranges above.
bool UsablePositionRecord(const SWP& s);
