// The Files menu's recent files: the last five formula files loaded or saved,
// newest first, kept one path a line in the file "recent" beside the
// preferences (PrefsDir). Loading and saving add to it (FileDlg.cpp); the
// menu asks for the entries' texts as it opens (MenuItemTextHook); choosing
// one opens it after the unsaved-changes question, and a file that is gone
// is reported and taken off the list.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/filewrite.h"
#include "platform/pmwin.h"
#include "shell/Prefs.h"
#include "shell/Shell.h"

namespace {

std::string RecentFile() { return PrefsDir() + "/" + RecentFileName; }

// The paths kept, newest first; lines that are not absolute paths are passed over.
std::vector<std::string> Read() {
  std::vector<std::string> paths;
  FILE* f = std::fopen(RecentFile().c_str(), "rb");
  if (!f) return paths;
  char line[8192];
  while (paths.size() < RecentCount && std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty() && s[0] == '/') paths.push_back(s);
  }
  std::fclose(f);
  return paths;
}

void Write(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& p : paths) text += p + "\n";
  platform::ReplaceFileWhole(RecentFile(), text, 0666 & ~platform::CurrentUmask());
}

// The path from the root: relative ones are taken from the working directory.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* cwd = getcwd(nullptr, 0);
  std::string full = cwd ? std::string(cwd) + "/" + path : path;
  std::free(cwd);
  return full;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder, with the home folder shown as "~".
std::string Folder(const std::string& path) {
  std::string dir = path.substr(0, path.rfind('/'));
  if (dir.empty()) dir = "/";
  const char* home = std::getenv("HOME");
  const std::string h = home ? home : "";
  if (h.size() > 1 && (dir == h || dir.compare(0, h.size() + 1, h + "/") == 0)) dir = "~" + dir.substr(h.size());
  return dir;
}

}  // namespace

std::vector<std::string> RecentFiles() { return Read(); }

void AddRecentFile(const std::string& path) {
  const std::string full = Absolute(path);
  if (full.find('\n') != std::string::npos) return;  // a line each
  std::vector<std::string> paths = Read();
  std::vector<std::string> kept{full};
  for (const std::string& p : paths)
    if (p != full && kept.size() < RecentCount) kept.push_back(p);
  if (kept != paths) Write(kept);
}

// "~1 name.vurk  (folder)", the digit the entry's key; no text for an entry
// beyond the list (hidden), "(no recent files)" for the first while the
// list is empty.
bool RecentEntryText(ULONG id, std::string* text) {
  if (id < MenuRecentFirst || id >= MenuRecentFirst + RecentCount) return false;
  const std::vector<std::string> paths = Read();
  const size_t i = id - MenuRecentFirst;
  if (i < paths.size())
    *text = "~" + std::to_string(i + 1) + " " + BaseName(paths[i]) + "  (" + Folder(paths[i]) + ")";
  else
    *text = paths.empty() && i == 0 ? "(no recent files)" : "";
  return true;
}

bool RecentEntryEnabled(ULONG id) {
  return id < MenuRecentFirst || id >= MenuRecentFirst + RecentCount || id - MenuRecentFirst < Read().size();
}

void OpenRecentCommand(HWND owner, ULONG id) {
  std::vector<std::string> paths = Read();
  const size_t i = id - MenuRecentFirst;
  if (id < MenuRecentFirst || i >= paths.size()) return;
  const std::string path = paths[i];
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    paths.erase(paths.begin() + long(i));
    Write(paths);
    const std::string text = path + "\nis not there any more; it is taken off the recent files.";
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), "Load Error:", 0, MB_OK | MB_ERROR);
    ActivateMain();
    return;
  }
  if (ConfirmDiscard(owner)) LoadFormulaPath(owner, path);
}
