// The configuration file "vurk2.cfg": where it lives, reading it into the
// preference globals at start-up (OpenPreferences, called first by the main
// dialog's initialisation), writing them back on the explicit save commands
// and the dialogs' "Save" buttons (SavePreferences), and the default values.
//
// The file lives in the user's configuration directory,
// $XDG_CONFIG_HOME/vurk2/ (~/.config/vurk2/ by default), unless --config
// names another (SetPrefsPath). A "vurk2.cfg" left in the working directory
// by an older version is read once, while the user directory has none, and
// is then saved in the new place; nothing is ever written into the working
// directory.
//
// The file is 301 bytes: the magic "Vurk/2" and a zero byte, seven 32-bit
// little-endian integers (Resolution, Mesure, Ruler, Paren, Position, SaveRes,
// Format), the 50-byte FontName buffer and six 36-byte window-position records
// (g1swp, g2swp, aswp, vswp, sswp, iswp), each nine little-endian 32-bit
// fields. The byte order is fixed whatever the host's.
//
// Only a regular file of at most PrefsMaxFileSize bytes is read (a FIFO or a
// device would block or never end). A file whose values would break the
// program is treated like one with a wrong magic: the defaults are taken and
// the file is written anew; a position record outside its ranges only loses
// that position. Saving writes a new file that takes the old one's place
// only when whole (platform/filewrite.h), so a failed save leaves the
// previous file intact.
#include "shell/Prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "macros/LaTeXIn.h"
#include "platform/fault.h"
#include "platform/filewrite.h"

namespace {

constexpr char Magic[7] = {'V', 'u', 'r', 'k', '/', '2', '\0'};
constexpr size_t IntsOffset = 7, NameOffset = 35, SwpOffset = 85, SwpSize = 36;
constexpr unsigned MinResolution = 72, MaxResolution = 431;

std::string ExplicitPath;  // from --config; "" for the user directory

// The position records in file order.
std::array<SWP*, 6> SwpRecords() { return {&g1swp, &g2swp, &aswp, &vswp, &sswp, &iswp}; }
// The seven integers in file order.
std::array<unsigned*, 7> IntFields() { return {&Resolution, &Mesure, &Ruler, &Paren, &Position, &SaveRes, &Format}; }

void PutLE32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)((v >> 8) & 0xFF);
  p[2] = (unsigned char)((v >> 16) & 0xFF);
  p[3] = (unsigned char)((v >> 24) & 0xFF);
}
uint32_t GetLE32(const unsigned char* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// A window-position record as 36 bytes: flags, height, width, y, x, the two
// window handles and two reserved words.
void PutSwp(unsigned char* p, const SWP& s) {
  const uint32_t f[9] = {s.fl, (uint32_t)s.cy, (uint32_t)s.cx, (uint32_t)s.y, (uint32_t)s.x,
                         s.hwndInsertBehind, s.hwnd, s.ulReserved1, s.ulReserved2};
  for (int i = 0; i < 9; i++) PutLE32(p + 4 * i, f[i]);
}
SWP GetSwp(const unsigned char* p) {
  SWP s{};
  s.fl = GetLE32(p);
  s.cy = (LONG)GetLE32(p + 4);
  s.cx = (LONG)GetLE32(p + 8);
  s.y = (LONG)GetLE32(p + 12);
  s.x = (LONG)GetLE32(p + 16);
  s.hwndInsertBehind = GetLE32(p + 20);
  s.hwnd = GetLE32(p + 24);
  s.ulReserved1 = GetLE32(p + 28);
  s.ulReserved2 = GetLE32(p + 32);
  return s;
}

// The values a file may hold without breaking the display scale (which
// divides by the scaled heights), the ruler choice, the fonts or the toggles.
// Format is not checked: an unknown format makes "Save As" do nothing.
bool ValidInt(int field, uint32_t v) {
  switch (field) {
    case 0:  // Resolution
    case 5:  // SaveRes
      return v >= MinResolution && v <= MaxResolution;
    case 1:  // Mesure
    case 2:  // Ruler
    case 3:  // Paren
    case 4:  // Position
      return v <= 1;
    default:
      return true;
  }
}

// A family name is its bytes up to a zero within the 50; control bytes in it
// are no name any font could have.
bool ValidName(const char* name) {
  const void* end = std::memchr(name, 0, sizeof FontName);
  if (!end) return false;
  for (const char* p = name; p != end; ++p)
    if ((unsigned char)*p < 0x20 || *p == 0x7F) return false;
  return true;
}

// The user's configuration directory: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config.
std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw && pw->pw_dir ? pw->pw_dir : nullptr;
  }
  return std::string(home ? home : "") + "/.config";
}

std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the folder and its missing parents (mode 0700, the user's own).
bool MakeDirs(const std::string& dir, std::string* reason) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *reason = std::strerror(ENOTDIR);
    return false;
  }
  std::string parent = DirOf(dir);
  if (parent != dir && !MakeDirs(parent, reason)) return false;
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *reason = std::strerror(errno);
    return false;
  }
  return true;
}

// The file a save replaces: a symbolic link is followed to its target, so
// that a linked configuration file stays linked.
std::string SaveTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 16; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[4096];
    ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    std::string link(buf, (size_t)n);
    target = link[0] == '/' ? link : DirOf(target) + "/" + link;
  }
  return target;
}

// What reading found.
enum class Read { Missing, Unusable, Foreign, Ok };

// Reads at most PrefsMaxFileSize bytes of a regular file into image. The
// file must open for reading and updating unless readOnly (the old place,
// which is never written); a FIFO or device is refused before any read, and
// so is a file larger than any configuration file.
Read ReadImage(const std::string& path, bool readOnly, std::string* image) {
  int fd = open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Read::Missing : Read::Unusable;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Read::Unusable;
  }
  if (st.st_size > PrefsMaxFileSize) {
    close(fd);
    return Read::Foreign;
  }
  image->clear();
  char buf[512];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || image->size() + (size_t)n > (size_t)PrefsMaxFileSize) break;
    image->append(buf, (size_t)n);
  }
  close(fd);
  return Read::Ok;
}

// Takes the fields of a file image into the globals; false when the file is
// foreign or damaged (nothing is then taken). A file that ends inside a field
// leaves that field and all after it unchanged.
bool TakeImage(const std::string& image) {
  const auto* p = reinterpret_cast<const unsigned char*>(image.data());
  const size_t size = image.size();
  if (size < sizeof Magic || std::memcmp(p, Magic, sizeof Magic) != 0) return false;
  // Gather every complete field first, so that a damaged file changes nothing.
  uint32_t ints[7];
  int nInts = 0;
  for (; nInts < 7 && IntsOffset + 4 * (nInts + 1) <= size; nInts++) {
    ints[nInts] = GetLE32(p + IntsOffset + 4 * nInts);
    if (!ValidInt(nInts, ints[nInts])) return false;
  }
  const bool haveName = nInts == 7 && NameOffset + sizeof FontName <= size;
  if (haveName && !ValidName(image.data() + NameOffset)) return false;
  SWP swps[6];
  int nSwps = 0;
  if (haveName)
    for (; nSwps < 6 && SwpOffset + SwpSize * (nSwps + 1) <= size; nSwps++) {
      swps[nSwps] = GetSwp(p + SwpOffset + SwpSize * nSwps);
      if (!UsablePositionRecord(swps[nSwps])) swps[nSwps] = SWP{};  // an absurd place: the default one
    }
  auto fields = IntFields();
  for (int i = 0; i < nInts; i++) *fields[i] = ints[i];
  if (haveName) std::memcpy(FontName, image.data() + NameOffset, sizeof FontName);
  auto records = SwpRecords();
  for (int i = 0; i < nSwps; i++) *records[i] = swps[i];
  return true;
}

// One write of the save, with the platform's write-failure injection (which
// stands for a full disk).
bool WriteField(FILE* f, const unsigned char* buf, size_t size) {
  if (fault::WriteFails()) {
    errno = ENOSPC;
    return false;
  }
  return std::fwrite(buf, 1, size, f) == size;
}

// Writes the whole file image field by field, each write a point where the
// fault injector may fail it, and the close one more.
bool WriteImage(FILE* f, const unsigned char* image) {
  bool ok = WriteField(f, image, IntsOffset);
  for (size_t i = 0; ok && i < 7; i++) ok = WriteField(f, image + IntsOffset + 4 * i, 4);
  if (ok) ok = WriteField(f, image + NameOffset, sizeof FontName);
  for (size_t i = 0; ok && i < 6; i++) ok = WriteField(f, image + SwpOffset + SwpSize * i, SwpSize);
  if (ok && fault::WriteFails()) {
    errno = ENOSPC;
    ok = false;
  }
  return ok;
}

// Replaces the file at path by the image; false with the reason. A file the
// user may not write, and anything that is not a regular file, stay as they are.
bool SaveImage(const std::string& path, const unsigned char* image, std::string* reason) {
  const std::string target = SaveTarget(path);
  if (!MakeDirs(DirOf(target), reason)) return false;
  mode_t mode = 0666 & ~platform::CurrentUmask();
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *reason = std::strerror(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *reason = "not a regular file";
      return false;
    }
    if (access(target.c_str(), W_OK) != 0) {
      *reason = std::strerror(errno);
      return false;
    }
    mode = st.st_mode & 07777;
  }
  int err = 0;
  if (platform::ReplaceFile(target, mode, true, [image](FILE* f) { return WriteImage(f, image); }, &err)) return true;
  *reason = std::strerror(err);
  return false;
}

// The defaults, written at once to the configuration file.
void DefaultsSaved() {
  SetDefaultPreferences();
  SavePreferences();
}

}  // namespace

void SetPrefsPath(const std::string& path) { ExplicitPath = path; }

std::string PrefsPath() {
  if (!ExplicitPath.empty()) return ExplicitPath;
  return ConfigHome() + "/vurk2/" + PrefsFileName;
}

std::string PrefsDir() { return DirOf(PrefsPath()); }

bool UsablePositionRecord(const SWP& s) {
  if (s.cx == 0) return true;  // no position recorded
  return s.cx > 0 && s.cx <= PrefsMaxExtent && s.cy > 0 && s.cy <= PrefsMaxExtent && s.x >= -PrefsMaxCoordinate &&
         s.x <= PrefsMaxCoordinate && s.y >= -PrefsMaxCoordinate && s.y <= PrefsMaxCoordinate;
}

// The start-up values: 100 dpi, metric ruler shown, brackets typed as
// characters, palettes at remembered places, 300 dpi bitmap export, Times.
void SetDefaultPreferences() {
  Resolution = 100;
  Mesure = 1;
  Paren = 0;
  Position = 1;
  Ruler = 1;
  SaveRes = 300;
  Format = 0;
  std::memset(FontName, 0, sizeof FontName);
  std::strcpy(FontName, "Times New Roman");
}

// Reads the configuration file into the globals; a missing, unopenable,
// foreign or damaged file gives the defaults and is written anew. Without a
// file in the user directory, one in the working directory is taken over.
void OpenPreferences() {
  const std::string path = PrefsPath();
  std::string image;
  Read r = ReadImage(path, false, &image);
  if (r == Read::Missing && ExplicitPath.empty()) {
    // The old place: read only, then saved in the new one.
    std::string old;
    if (ReadImage(PrefsFileName, true, &old) == Read::Ok && TakeImage(old)) {
      SavePreferences();
      return;
    }
  }
  if (r != Read::Ok || !TakeImage(image)) DefaultsSaved();
}

// Writes every preference to the configuration file through a new file put
// in its place when whole; "Cannot save file!!!" with the file's name and the reason
// when it may not be written or any step fails, and the old file stays.
bool SavePreferences() {
  unsigned char image[PrefsFileSize];
  std::memcpy(image, Magic, sizeof Magic);
  auto fields = IntFields();
  for (size_t i = 0; i < fields.size(); i++) PutLE32(image + IntsOffset + 4 * i, *fields[i]);
  std::memcpy(image + NameOffset, FontName, sizeof FontName);
  auto records = SwpRecords();
  for (size_t i = 0; i < records.size(); i++) PutSwp(image + SwpOffset + SwpSize * i, *records[i]);

  const std::string path = PrefsPath();
  std::string reason;
  if (SaveImage(path, image, &reason)) return true;
  Error(("Cannot save file!!!\n" + path + ": " + reason).c_str());
  return false;
}

std::string LaTeXMacrosPath() { return PrefsDir() + "/" + LaTeXMacrosFileName; }

void LoadLaTeXMacros() {
  // What was read last: the file's identity and change time, to read it only
  // when it has changed.
  static std::string lastPath;
  static struct stat last {};
  static bool loaded = false;
  const std::string path = LaTeXMacrosPath();
  struct stat st {};
  const bool usable = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (off_t)LaTeXMaxBytes;
  if (!usable) {
    if (loaded) SetLaTeXMacros("");
    loaded = false;
    return;
  }
  if (loaded && path == lastPath && st.st_ino == last.st_ino && st.st_dev == last.st_dev &&
      st.st_size == last.st_size && st.st_mtim.tv_sec == last.st_mtim.tv_sec &&
      st.st_mtim.tv_nsec == last.st_mtim.tv_nsec)
    return;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= LaTeXMaxBytes) text.append(buf, n);
  std::fclose(f);
  SetLaTeXMacros(text);
  lastPath = path;
  last = st;
  loaded = true;
}
