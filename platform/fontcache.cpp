// The font cache: the face names the drawing layer resolved through
// fontconfig, kept in a small file of the user's cache directory
// ($XDG_CACHE_HOME/vurk2/, else ~/.cache/vurk2/), so that a later start
// finds its faces without starting fontconfig at all. Called by the face-name
// resolution of ftfonts.cpp only.
//
// A cache answers for one state of the font configuration. It is valid when
//  - its first line is this format's, and it ends with its "end" line;
//  - the fontconfig library has the same version, and the program the same
//    name (a configuration may match on the program name);
//  - the environment that chooses fontconfig's files and languages is the
//    same (FONTCONFIG_FILE, FONTCONFIG_PATH, FONTCONFIG_SYSROOT, HOME,
//    XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, FC_LANG, LC_ALL,
//    LC_CTYPE, LANG);
//  - every stamped path is as it was: the same kind, device, inode, size,
//    modification and change time (nanoseconds), or still absent. Stamped
//    are every configuration file and directory fontconfig read, every font
//    directory it scanned (subdirectories included) and every directory of
//    its own cache, the places of the user's configuration whether they exist
//    or not, and each font file an entry names.
// Adding, removing or replacing a font or a configuration file changes a
// stamped directory or file (its times or inode), and so does fc-cache
// rewriting fontconfig's own cache; the change time cannot be set back by
// hand. A cache that is not valid, or that cannot be read as a whole, is
// ignored: the names are resolved through fontconfig again and the file is
// written anew. Writes go to a temporary file renamed over the cache.
//
// File format, one record a line:
//   vurk2 font cache 1
//   fontconfig VERSION
//   program NAME
//   env NAME=VALUE            (or "env NAME" when unset)
//   stat KIND DEV INO SIZE MSEC MNSEC CSEC CNSEC PATH   (KIND: f, d, o, or - absent)
//   face FOUND EXACT SYMBOL INDEX NAME<TAB>FILE
//   end
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/filewrite.h"
#include "platform/gpi_internal.h"

namespace {

constexpr const char* kMagic = "vurk2 font cache 1";
constexpr size_t kMaxFile = 1 << 20;  // a larger file is not ours
const char* const kEnv[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                            "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "FC_LANG",
                            "LC_ALL",          "LC_CTYPE",        "LANG"};

// An absolute directory from the environment, or "" when unset or relative.
std::string EnvDir(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? v : "";
}

std::string Home() { return EnvDir("HOME"); }

std::string CacheDir() {
  std::string base = EnvDir("XDG_CACHE_HOME");
  if (base.empty() && !Home().empty()) base = Home() + "/.cache";
  return base.empty() ? "" : base + "/vurk2";
}

std::string ProgramName() {
  const char* n = program_invocation_short_name;
  return n && *n ? n : "unknown";
}

// The stamp line of a path: what it is now, or that it is absent.
std::string Stamp(const std::string& path) {
  struct stat st;
  char buf[256];
  if (stat(path.c_str(), &st) != 0) return "stat - 0 0 0 0 0 0 0 " + path;
  const char kind = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : 'o';
  std::snprintf(buf, sizeof buf, "stat %c %llu %llu %lld %lld %ld %lld %ld ", kind,
                (unsigned long long)st.st_dev, (unsigned long long)st.st_ino, (long long)st.st_size,
                (long long)st.st_mtim.tv_sec, (long)st.st_mtim.tv_nsec, (long long)st.st_ctim.tv_sec,
                (long)st.st_ctim.tv_nsec);
  return buf + path;
}

bool Printable(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// The header lines every valid cache of this process starts with; "" when a
// value cannot stand on one line (no cache then).
std::string Header(unsigned fcVersion) {
  std::string h = std::string(kMagic) + "\nfontconfig " + std::to_string(fcVersion) + "\nprogram " + ProgramName() + "\n";
  for (const char* name : kEnv) {
    const char* v = std::getenv(name);
    if (v && !Printable(v)) return "";
    h += std::string("env ") + name + (v ? std::string("=") + v : std::string()) + "\n";
  }
  return Printable(ProgramName()) ? h : "";
}

// The places of the user's own configuration, stamped even when absent: a
// configuration made there later makes the cache stale.
std::vector<std::string> UserConfigPaths() {
  std::vector<std::string> out;
  std::string config = EnvDir("XDG_CONFIG_HOME");
  if (config.empty() && !Home().empty()) config = Home() + "/.config";
  if (!config.empty()) {
    out.push_back(config + "/fontconfig");
    out.push_back(config + "/fontconfig/fonts.conf");
    out.push_back(config + "/fontconfig/conf.d");
  }
  if (!Home().empty()) {
    out.push_back(Home() + "/.fonts.conf");
    out.push_back(Home() + "/.fonts.conf.d");
  }
  return out;
}

bool ReadAll(const std::string& path, std::string* text) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[16384];
  size_t n;
  bool ok = true;
  while (ok && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text->append(buf, n);
    ok = text->size() <= kMaxFile;
  }
  ok = ok && !std::ferror(f);
  std::fclose(f);
  return ok;
}

// A face line after "face ": FOUND EXACT SYMBOL INDEX NAME<TAB>FILE.
bool ParseFace(const std::string& line, gpi::CachedFace* e) {
  unsigned found, exact, symbol;
  int index, used = 0;
  // One blank ends the numbers: the name after it may be empty (the default font).
  if (std::sscanf(line.c_str(), "%u %u %u %d%n", &found, &exact, &symbol, &index, &used) != 4 || used <= 0 ||
      (size_t)used >= line.size() || line[(size_t)used] != ' ')
    return false;
  if (found > 1 || exact > 1 || symbol > 1 || index < 0) return false;
  const std::string rest = line.substr((size_t)used + 1);
  const size_t tab = rest.find('\t');
  if (tab == std::string::npos) return false;
  e->name = rest.substr(0, tab);
  e->file = rest.substr(tab + 1);
  e->index = index;
  e->symbol = symbol;
  e->exact = exact;
  if (found != (e->file.empty() ? 0u : 1u)) return false;
  return e->file.empty() || e->file[0] == '/';
}

}  // namespace

namespace gpi {

std::string FontCachePath() {
  const std::string dir = CacheDir();
  return dir.empty() ? "" : dir + "/fonts-" + ProgramName();
}

bool ReadFontCache(unsigned fcVersion, std::vector<CachedFace>* faces) {
  faces->clear();
  const std::string path = FontCachePath();
  std::string text;
  if (path.empty() || !ReadAll(path, &text)) return false;
  const std::string header = Header(fcVersion);
  if (header.empty() || text.compare(0, header.size(), header) != 0) return false;
  std::vector<CachedFace> got;
  bool ended = false;
  for (size_t pos = header.size(); pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos || ended) return false;  // a cut file, or text after the end
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line == "end") {
      ended = true;
    } else if (line.compare(0, 5, "stat ") == 0) {
      // The path follows the eight fields; the line must be what the path is now.
      size_t p = 5;
      for (int field = 0; field < 8 && p != std::string::npos; ++field) {
        p = line.find(' ', p);
        if (p != std::string::npos) ++p;
      }
      if (p == std::string::npos || p >= line.size() || Stamp(line.substr(p)) != line) return false;
    } else if (line.compare(0, 5, "face ") == 0) {
      CachedFace e;
      if (!ParseFace(line.substr(5), &e)) return false;
      got.push_back(std::move(e));
    } else {
      return false;
    }
  }
  if (!ended) return false;
  *faces = std::move(got);
  return true;
}

void WriteFontCache(unsigned fcVersion, const std::vector<std::string>& configPaths,
                    const std::vector<CachedFace>& faces) {
  const std::string dir = CacheDir(), path = FontCachePath();
  if (path.empty()) return;
  std::string text = Header(fcVersion);
  if (text.empty()) return;
  std::vector<std::string> paths = configPaths;
  for (const std::string& p : UserConfigPaths()) paths.push_back(p);
  for (const CachedFace& e : faces)
    if (!e.file.empty()) paths.push_back(e.file);
  for (const std::string& p : paths) {
    if (!Printable(p) || p.empty()) return;
    text += Stamp(p) + "\n";
  }
  char buf[64];
  for (const CachedFace& e : faces) {
    if (!Printable(e.name) || !Printable(e.file)) continue;
    std::snprintf(buf, sizeof buf, "face %d %d %d %d ", e.file.empty() ? 0 : 1, e.exact ? 1 : 0, e.symbol ? 1 : 0,
                  e.index);
    text += buf + e.name + "\t" + e.file + "\n";
  }
  text += "end\n";
  // The cache directory as XDG asks: private to the user.
  const std::string parent = dir.substr(0, dir.rfind('/'));
  mkdir(parent.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  platform::ReplaceFileWhole(path, text, 0600);  // private to the user, as its directory
}

}  // namespace gpi
