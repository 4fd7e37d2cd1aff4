// Preferences and the configuration file "vurk2.cfg" in the current directory.
#pragma once

constexpr const char* PrefsFileName = "vurk2.cfg";
constexpr int PrefsFileSize = 301;

void OpenPreferences();
void SavePreferences();
void SetDefaultPreferences();
