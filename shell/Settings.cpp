// The desktop's own choices that the fixed-size configuration file has no
// room for (the smooth display and the like), kept as "key value" lines in
// the file "settings" beside the preferences. Read once when first asked,
// written whole on every change; nothing lives in the working directory.
// Called by the Settings entries and the dialogs that remember their values.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "platform/filewrite.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

namespace {

std::map<std::string, std::string> Values;
std::string LoadedFrom;  // the file Values were read from

std::string SettingsFile() { return PrefsDir() + "/" + SettingsFileName; }

// Each line is a key, one blank and its value; anything else is passed over.
// Read again when the preferences moved to another folder (--config, tests).
void Load() {
  const std::string file = SettingsFile();
  if (file == LoadedFrom) return;
  LoadedFrom = file;
  Values.clear();
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t blank = s.find(' ');
    if (blank == 0 || blank == std::string::npos) continue;
    Values[s.substr(0, blank)] = s.substr(blank + 1);
  }
  std::fclose(f);
}

}  // namespace

std::string Setting(const std::string& key, const std::string& fallback) {
  Load();
  auto it = Values.find(key);
  return it == Values.end() ? fallback : it->second;
}

long SettingNumber(const std::string& key, long fallback, long lo, long hi) {
  const std::string v = Setting(key, "");
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  return v.empty() || *end || n < lo || n > hi ? fallback : n;
}

bool PutSetting(const std::string& key, const std::string& value) {
  Load();
  if (value.find('\n') != std::string::npos) return false;
  Values[key] = value;
  std::string text;
  for (const auto& [k, v] : Values) text += k + " " + v + "\n";
  return platform::ReplaceFileWhole(SettingsFile(), text, 0666 & ~platform::CurrentUmask());
}

bool NoPlaceholdersThisSession = false;

void LoadPlaceholders() { EqView.showPlaceholders = !NoPlaceholdersThisSession && Setting("placeholders", "1") != "0"; }

void TogglePlaceholders() {
  EqView.showPlaceholders = !EqView.showPlaceholders;
  PutSetting("placeholders", EqView.showPlaceholders ? "1" : "0");
  if (EqHD && !EqClosed) {
    RedrawView();
    WinInvalidateRect(EqHD, nullptr, FALSE);
  }
}
