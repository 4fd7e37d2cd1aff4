// The configuration file "vurk2.cfg": reading it into the preference globals
// at start-up (OpenPreferences, called first by the main dialog's
// initialisation), writing them back on the explicit save commands and the
// dialogs' "Save" buttons (SavePreferences), and the default values.
//
// The file is 301 bytes: the magic "Vurk/2" and a zero byte, seven 32-bit
// little-endian integers (Resolution, Mesure, Ruler, Paren, Position, SaveRes,
// Format), the 50-byte FontName buffer and six 36-byte window-position records
// (g1swp, g2swp, aswp, vswp, sswp, iswp), each nine little-endian 32-bit
// fields. The byte order is fixed whatever the host's.
//
// A file whose values would break the program is treated like one with a
// wrong magic: the defaults are taken and the file is written anew. Saving
// writes a temporary file beside the old one and renames it over it, so a
// failed save leaves the previous file intact.
#include "shell/Prefs.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/fault.h"

namespace {

constexpr char Magic[7] = {'V', 'u', 'r', 'k', '/', '2', '\0'};
constexpr const char* TempFileName = "vurk2.cfg.tmp";
constexpr size_t IntsOffset = 7, NameOffset = 35, SwpOffset = 85, SwpSize = 36;
constexpr unsigned MinResolution = 72, MaxResolution = 431;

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

// Reads one field with fread, committing nothing when the file ends inside it.
bool ReadField(FILE* f, unsigned char* buf, size_t size) { return std::fread(buf, 1, size, f) == size; }

// One write of the save, with the platform's write-failure injection.
bool WriteField(FILE* f, const unsigned char* buf, size_t size) {
  if (fault::WriteFails()) return false;
  return std::fwrite(buf, 1, size, f) == size;
}

// Writes the whole file image to the temporary file; false on any failure,
// after which no temporary file is left behind.
bool WriteTempFile(const unsigned char* image) {
  FILE* f = std::fopen(TempFileName, "w+b");
  if (!f) return false;
  bool ok = WriteField(f, image, IntsOffset);
  for (size_t i = 0; ok && i < 7; i++) ok = WriteField(f, image + IntsOffset + 4 * i, 4);
  if (ok) ok = WriteField(f, image + NameOffset, sizeof FontName);
  for (size_t i = 0; ok && i < 6; i++) ok = WriteField(f, image + SwpOffset + SwpSize * i, SwpSize);
  if (ok) ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  bool closeFails = fault::WriteFails();
  if (std::fclose(f) != 0 || closeFails) ok = false;
  if (!ok) unlink(TempFileName);
  return ok;
}

}  // namespace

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

// Reads "vurk2.cfg" field by field into the globals; a missing, unopenable,
// foreign or damaged file gives the defaults and is written anew. A file that
// ends inside a field leaves that field and all after it unchanged.
void OpenPreferences() {
  FILE* f = std::fopen(PrefsFileName, "r+b");
  if (!f) {
    SetDefaultPreferences();
    SavePreferences();
    return;
  }
  unsigned char magic[sizeof Magic];
  if (!ReadField(f, magic, sizeof magic) || std::memcmp(magic, Magic, sizeof Magic) != 0) {
    std::fclose(f);
    SetDefaultPreferences();
    SavePreferences();
    return;
  }

  // Gather every complete field first, so that a damaged file changes nothing.
  uint32_t ints[7];
  int nInts = 0;
  bool complete = true, valid = true;
  unsigned char buf[SwpSize];
  for (; nInts < 7; nInts++) {
    if (!ReadField(f, buf, 4)) {
      complete = false;
      break;
    }
    ints[nInts] = GetLE32(buf);
    if (!ValidInt(nInts, ints[nInts])) valid = false;
  }
  char name[sizeof FontName];
  bool haveName = complete && ReadField(f, reinterpret_cast<unsigned char*>(name), sizeof name);
  if (haveName && std::memchr(name, 0, sizeof name) == nullptr) valid = false;
  SWP swps[6];
  int nSwps = 0;
  if (haveName)
    for (; nSwps < 6 && ReadField(f, buf, SwpSize); nSwps++) swps[nSwps] = GetSwp(buf);
  std::fclose(f);

  if (!valid) {
    SetDefaultPreferences();
    SavePreferences();
    return;
  }
  auto fields = IntFields();
  for (int i = 0; i < nInts; i++) *fields[i] = ints[i];
  if (haveName) std::memcpy(FontName, name, sizeof FontName);
  auto records = SwpRecords();
  for (int i = 0; i < nSwps; i++) *records[i] = swps[i];
}

// Writes every preference to "vurk2.cfg" through a temporary file renamed over
// it; "Cannot save file!!!" when the file may not be written or any step
// fails, and the old file stays as it was.
void SavePreferences() {
  unsigned char image[PrefsFileSize];
  std::memcpy(image, Magic, sizeof Magic);
  auto fields = IntFields();
  for (size_t i = 0; i < fields.size(); i++) PutLE32(image + IntsOffset + 4 * i, *fields[i]);
  std::memcpy(image + NameOffset, FontName, sizeof FontName);
  auto records = SwpRecords();
  for (size_t i = 0; i < records.size(); i++) PutSwp(image + SwpOffset + SwpSize * i, *records[i]);

  // A file the user may not write stays untouched, as if it were opened in place.
  bool ok = access(PrefsFileName, F_OK) != 0 || access(PrefsFileName, W_OK) == 0;
  if (ok) {
    ok = WriteTempFile(image);
    if (ok && std::rename(TempFileName, PrefsFileName) != 0) {
      unlink(TempFileName);
      ok = false;
    }
  }
  if (!ok) Error("Cannot save file!!!");
}
