// (placeholder until the preferences land)
#include "Prefs.h"
void OpenPreferences() {}
void SavePreferences() {}
void SetDefaultPreferences() {}
