// The configuration file: its exact bytes, reading back, foreign, short,
// damaged and unwritable files, failed saves and a fuzzed reader. Every test
// runs in its own scratch directory and returns to the previous one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/fault.h"
#include "platform/pmwin.h"
#include "shell/Prefs.h"
#include "support/env.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& name, const Bytes& b) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}
void Put32(Bytes& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; i++) b[off + i] = (unsigned char)(v >> (8 * i));
}
uint32_t Get32(const Bytes& b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= (uint32_t)b[off + i] << (8 * i);
  return v;
}
const Bytes MagicBytes = {'V', 'u', 'r', 'k', '/', '2', 0};

// The state of a freshly started program before the file is read.
void ResetToStartup() {
  SetDefaultPreferences();
  std::memset(FontName, 0, sizeof FontName);
  g1swp = g2swp = aswp = vswp = sswp = iswp = SWP{};
}

// The image of a default file, as the first start writes it.
Bytes DefaultImage() {
  Bytes b(PrefsFileSize, 0);
  std::copy(MagicBytes.begin(), MagicBytes.end(), b.begin());
  const uint32_t ints[7] = {100, 1, 1, 0, 1, 300, 0};
  for (int i = 0; i < 7; i++) Put32(b, 7 + 4 * i, ints[i]);
  std::memcpy(&b[35], "Times New Roman", 15);
  return b;
}

// The number of "Cannot save file!!!" boxes shown; every one must name the
// file and the reason given (when one is given).
size_t CannotSaveBoxes(const std::string& reason = "") {
  size_t n = 0;
  for (const auto& box : headless::Boxes)
    if (box.title == "Program Error..." && box.text.rfind("Cannot save file!!!", 0) == 0) {
      n++;
      if (!reason.empty()) EXPECT_EQ(box.text, "Cannot save file!!!\n" + PrefsPath() + ": " + reason);
    }
  return n;
}

class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps concurrent runs of these tests (other build trees
    // sharing the same scratch root) out of each other's directories.
    std::string name = std::string("prefs_") + info->name() + "_" + std::to_string(getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = testenv::ScratchDir(name);
    std::filesystem::current_path(dir_);
    // The file these cases look at is the one in the scratch directory, as
    // --config names it; the user directory's own cases set it back.
    SetPrefsPath(dir_ + "/" + PrefsFileName);
    ResetToStartup();
    headless::Boxes.clear();
    fault::FailWriteAt(0);
  }
  void TearDown() override {
    fault::FailWriteAt(0);
    SetPrefsPath("");
    std::filesystem::current_path(old_);
    ResetToStartup();
    std::error_code ec;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ec);  // kept for inspection on failure
  }
  std::filesystem::path old_;
  std::string dir_;
};

// First start in an empty directory: defaults in memory, the 301-byte default file.
TEST_F(Prefs, FirstStartWritesDefaultFile) {
  OpenPreferences();
  EXPECT_EQ(ReadFile(PrefsFileName), DefaultImage());
  EXPECT_EQ(Resolution, 100u);
  EXPECT_EQ(Mesure, 1u);
  EXPECT_EQ(Ruler, 1u);
  EXPECT_EQ(Paren, 0u);
  EXPECT_EQ(Position, 1u);
  EXPECT_EQ(SaveRes, 300u);
  EXPECT_EQ(Format, 0u);
  EXPECT_STREQ(FontName, "Times New Roman");
  EXPECT_EQ(CannotSaveBoxes(), 0u);
  EXPECT_FALSE(std::filesystem::exists("vurk2.cfg.tmp"));
}

// Non-default values survive a save and a restart, and sit little-endian at their offsets.
TEST_F(Prefs, RoundTripOfNonDefaultValues) {
  Resolution = 300, Mesure = 0, Ruler = 0, Paren = 1, Position = 0, SaveRes = 150, Format = 2;
  std::memset(FontName, 'x', sizeof FontName);
  std::strcpy(FontName, "Arial");  // remains of a longer name after the zero
  SWP* recs[6] = {&g1swp, &g2swp, &aswp, &vswp, &sswp, &iswp};
  for (int i = 0; i < 6; i++)
    *recs[i] = SWP{0x8000u + i, 100 + i, 200 + i, -30 - i, 1000 + i, 7u, 0xDEADBEEFu, 1u, 2u};
  char savedName[50];
  std::memcpy(savedName, FontName, 50);
  SavePreferences();

  Bytes b = ReadFile(PrefsFileName);
  ASSERT_EQ(b.size(), (size_t)PrefsFileSize);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), MagicBytes);
  EXPECT_EQ(b[7], 0x2C);  // 300 = 0x012C, low byte first
  EXPECT_EQ(b[8], 0x01);
  EXPECT_EQ(Get32(b, 27), 150u);
  EXPECT_EQ(Get32(b, 31), 2u);
  EXPECT_EQ(std::memcmp(&b[35], savedName, 50), 0);
  EXPECT_EQ(Get32(b, 85 + 12), (uint32_t)-30);  // g1swp.y
  EXPECT_EQ(Get32(b, 85 + 16), 1000u);          // g1swp.x
  EXPECT_EQ(Get32(b, 265 + 8), 205u);           // iswp.cx

  ResetToStartup();
  OpenPreferences();
  EXPECT_EQ(Resolution, 300u);
  EXPECT_EQ(Mesure, 0u);
  EXPECT_EQ(Ruler, 0u);
  EXPECT_EQ(Paren, 1u);
  EXPECT_EQ(Position, 0u);
  EXPECT_EQ(SaveRes, 150u);
  EXPECT_EQ(Format, 2u);
  EXPECT_EQ(std::memcmp(FontName, savedName, 50), 0);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(recs[i]->fl, 0x8000u + i);
    EXPECT_EQ(recs[i]->cy, 100 + i);
    EXPECT_EQ(recs[i]->cx, 200 + i);
    EXPECT_EQ(recs[i]->y, -30 - i);
    EXPECT_EQ(recs[i]->x, 1000 + i);
    EXPECT_EQ(recs[i]->hwnd, 0xDEADBEEFu);
    EXPECT_EQ(recs[i]->ulReserved2, 2u);
  }
  EXPECT_EQ(ReadFile(PrefsFileName), b);  // reading does not rewrite a good file
}

// Files that are replaced by the defaults: a foreign magic (positions lost),
// a file shorter than the magic, and values that would break the program.
TEST_F(Prefs, ForeignOrDamagedFileReplacedByDefaults) {
  struct Case {
    const char* id;
    size_t offset;  // 32-bit field to overwrite, or 0 to change the magic
    uint32_t value;
    size_t length;  // file length
  };
  const Case cases[] = {
      {"magic", 0, 0, 301},          {"short-magic", 0, 0, 5},   {"empty", 0, 0, 0},
      {"resolution-0", 7, 0, 301},   {"resolution-71", 7, 71, 301}, {"resolution-432", 7, 432, 301},
      {"mesure-2", 11, 2, 301},      {"ruler-7", 15, 7, 301},    {"paren-huge", 19, 0xFFFFFFFFu, 301},
      {"position-2", 23, 2, 23 + 4}, {"saveres-0", 27, 0, 301},  {"saveres-1000", 27, 1000, 31},
      {"name-no-zero", 1, 0, 301},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ResetToStartup();
    Bytes b = DefaultImage();
    Put32(b, 7, 150);      // values that must not survive
    Put32(b, 31, 1);
    Put32(b, 85 + 8, 44);  // g1swp.cx
    if (c.offset == 0)
      b[3] = 'K';
    else if (c.offset == 1)
      std::memset(&b[35], 'A', 50);
    else
      Put32(b, c.offset, c.value);
    b.resize(c.length);
    WriteFile(PrefsFileName, b);
    g1swp.cx = 9;  // positions in memory are not touched by the defaults

    OpenPreferences();
    EXPECT_EQ(Resolution, 100u);
    EXPECT_EQ(Format, 0u);
    EXPECT_EQ(Mesure, 1u);
    EXPECT_STREQ(FontName, "Times New Roman");
    EXPECT_EQ(g1swp.cx, 9);
    Bytes expect = DefaultImage();
    Put32(expect, 85 + 8, 9);
    EXPECT_EQ(ReadFile(PrefsFileName), expect);
  }
}

// An unknown export format is kept: it only makes "Save As" do nothing.
TEST_F(Prefs, UnknownFormatIsKept) {
  Bytes b = DefaultImage();
  Put32(b, 31, 3);
  WriteFile(PrefsFileName, b);
  OpenPreferences();
  EXPECT_EQ(Format, 3u);
  EXPECT_EQ(ReadFile(PrefsFileName), b);
}

// Short files with the right magic: every complete field is taken, a field
// cut off and everything after it keep their values, and the file stays.
TEST_F(Prefs, ShortFileTakesCompleteFieldsOnly) {
  struct Case {
    const char* id;
    size_t length;
    unsigned resolution, mesure, format;
    const char* name;
    LONG g1x, iswpx;
  };
  const Case cases[] = {
      {"magic-only", 7, 100, 1, 0, "", 0, 0},
      {"11-bytes", 11, 150, 1, 0, "", 0, 0},
      {"cut-in-mesure", 13, 150, 1, 0, "", 0, 0},
      {"all-ints", 35, 150, 0, 2, "", 0, 0},
      {"cut-in-name", 60, 150, 0, 2, "", 0, 0},
      {"name", 85, 150, 0, 2, "Arial", 0, 0},
      {"cut-in-g1swp", 100, 150, 0, 2, "Arial", 0, 0},
      {"g1swp", 121, 150, 0, 2, "Arial", 77, 0},
      {"cut-in-iswp", 300, 150, 0, 2, "Arial", 77, 0},
      {"longer", 400, 150, 0, 2, "Arial", 77, 66},
  };
  Bytes full = DefaultImage();
  Put32(full, 7, 150);
  Put32(full, 11, 0);
  Put32(full, 31, 2);
  std::memset(&full[35], 0, 50);
  std::memcpy(&full[35], "Arial", 5);
  Put32(full, 85 + 16, 77);
  Put32(full, 265 + 16, 66);
  full.resize(400, 0xEE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ResetToStartup();
    Bytes b(full.begin(), full.begin() + c.length);
    WriteFile(PrefsFileName, b);
    OpenPreferences();
    EXPECT_EQ(Resolution, c.resolution);
    EXPECT_EQ(Mesure, c.mesure);
    EXPECT_EQ(Format, c.format);
    EXPECT_EQ(SaveRes, 300u);
    EXPECT_STREQ(FontName, c.name);
    EXPECT_EQ(g1swp.x, c.g1x);
    EXPECT_EQ(iswp.x, c.iswpx);
    EXPECT_EQ(ReadFile(PrefsFileName), b);
  }
}

// A file that cannot be opened for reading and updating (here a directory,
// which even root cannot open so): defaults, and the save fails visibly.
TEST_F(Prefs, UnopenableFileGivesDefaultsAndCannotSave) {
  std::filesystem::create_directory(PrefsFileName);
  Resolution = 300;
  std::strcpy(FontName, "Arial");
  OpenPreferences();
  EXPECT_EQ(Resolution, 100u);
  EXPECT_STREQ(FontName, "Times New Roman");
  EXPECT_EQ(CannotSaveBoxes("Is a directory"), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(PrefsFileName));
  EXPECT_FALSE(std::filesystem::exists("vurk2.cfg.tmp"));
}

// A write-protected file is left alone by a save (only meaningful when not root).
TEST_F(Prefs, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  Bytes b = DefaultImage();
  Put32(b, 7, 150);
  WriteFile(PrefsFileName, b);
  chmod(PrefsFileName, 0444);
  OpenPreferences();
  EXPECT_EQ(Resolution, 100u);
  EXPECT_EQ(CannotSaveBoxes(), 1u);
  EXPECT_EQ(ReadFile(PrefsFileName), b);
  chmod(PrefsFileName, 0644);
}

// A save that fails at any of its writes or at the close reports the error,
// keeps the old file whole and leaves no temporary file.
TEST_F(Prefs, FailedSaveKeepsOldFile) {
  Bytes old = DefaultImage();
  Put32(old, 7, 150);
  WriteFile(PrefsFileName, old);
  OpenPreferences();
  ASSERT_EQ(Resolution, 150u);
  Resolution = 300;
  // 1 magic + 7 integers + the name + 6 records + the close.
  for (long n = 1; n <= 16; n++) {
    SCOPED_TRACE(n);
    headless::Boxes.clear();
    fault::FailWriteAt(n);
    SavePreferences();
    fault::FailWriteAt(0);
    EXPECT_EQ(CannotSaveBoxes("No space left on device"), 1u);
    EXPECT_EQ(ReadFile(PrefsFileName), old);
    EXPECT_FALSE(std::filesystem::exists("vurk2.cfg.tmp"));
    EXPECT_EQ(Resolution, 300u);  // memory keeps its values
  }
  headless::Boxes.clear();
  SavePreferences();
  EXPECT_EQ(CannotSaveBoxes(), 0u);
  EXPECT_EQ(Get32(ReadFile(PrefsFileName), 7), 300u);
}

// The temporary file's place is taken by a directory: the save fails, old file kept.
TEST_F(Prefs, TemporaryFileNotCreatable) {
  Bytes old = DefaultImage();
  WriteFile(PrefsFileName, old);
  std::filesystem::create_directory("vurk2.cfg.tmp");
  Resolution = 150;
  EXPECT_FALSE(SavePreferences());
  EXPECT_EQ(CannotSaveBoxes("Is a directory"), 1u);
  EXPECT_EQ(ReadFile(PrefsFileName), old);
  EXPECT_TRUE(std::filesystem::is_directory("vurk2.cfg.tmp"));
}

// Random files, half of them with the right magic: reading never crashes and
// never leaves a value the rest of the program cannot use; a file it rewrites
// is a complete default file.
TEST_F(Prefs, FuzzedFilesNeverBreakTheValues) {
  std::mt19937 rng(20240611);
  const Bytes good = DefaultImage();
  for (int iter = 0; iter < 3000; iter++) {
    SCOPED_TRACE(iter);
    ResetToStartup();
    Bytes b;
    size_t len = rng() % 340;
    switch (iter % 3) {
      case 0:  // pure noise
        for (size_t i = 0; i < len; i++) b.push_back((unsigned char)rng());
        break;
      case 1:  // right magic, noise after it
        b = MagicBytes;
        for (size_t i = 7; i < len; i++) b.push_back((unsigned char)rng());
        break;
      default:  // a good file with a few bytes changed and a random length
        b = good;
        for (int k = 0, n = 1 + rng() % 4; k < n; k++) b[7 + rng() % (301 - 7)] = (unsigned char)rng();
        b.resize(len < 7 ? 7 : len, (unsigned char)rng());
        break;
    }
    WriteFile(PrefsFileName, b);
    OpenPreferences();
    ASSERT_GE(Resolution, 72u);
    ASSERT_LE(Resolution, 431u);
    ASSERT_GE(SaveRes, 72u);
    ASSERT_LE(SaveRes, 431u);
    ASSERT_LE(Mesure, 1u);
    ASSERT_LE(Ruler, 1u);
    ASSERT_LE(Paren, 1u);
    ASSERT_LE(Position, 1u);
    ASSERT_NE(std::memchr(FontName, 0, sizeof FontName), nullptr);
    Bytes after = ReadFile(PrefsFileName);
    if (after != b) {
      ASSERT_EQ(after.size(), (size_t)PrefsFileSize);
      ASSERT_TRUE(std::equal(good.begin(), good.begin() + 85, after.begin()));
    }
  }
  EXPECT_EQ(CannotSaveBoxes(), 0u);
}

}  // namespace
