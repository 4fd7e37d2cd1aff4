// The configuration file: its exact bytes, reading back, foreign, short,
// damaged and unwritable files, failed saves and a fuzzed reader. Every test
// runs in its own scratch directory and returns to the previous one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <algorithm>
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
      if (!reason.empty()) {
        EXPECT_EQ(box.text, "Cannot save file!!!\n" + PrefsPath() + ": " + reason);
      }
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
    // An unprivileged run (see ReadOnlyFileIsNotReplaced) works in the
    // directory it was given, the only one it may write.
    const char* given = std::getenv("VURK2_PREFS_DIR");
    dir_ = given ? std::string(given) : testenv::ScratchDir(name);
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
    if (!HasFailure() && !std::getenv("VURK2_PREFS_DIR")) std::filesystem::remove_all(dir_, ec);  // kept for inspection on failure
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

// A write-protected file is left alone by a save. Root may write any file, so
// as root the case runs again in a child process as the unprivileged user
// "nobody" (setpriv), in a scratch directory that user owns.
TEST_F(Prefs, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) {
    char tmpl[] = "/tmp/vurk2-prefs-ro.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string parent = tmpl, dir = parent + "/nobody";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(parent.c_str(), 0755), 0);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const std::string cmd = std::string("VURK2_PREFS_DIR=") + dir +
                            " setpriv --reuid=65534 --regid=65534 --clear-groups " + self +
                            " --gtest_filter=Prefs.ReadOnlyFileIsNotReplaced > " + parent + "/log 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string log = testenv::ReadFile(parent + "/log");
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    EXPECT_EQ(log.find("SKIPPED"), std::string::npos) << log;
    std::filesystem::remove_all(parent);
    return;
  }
  Bytes b = DefaultImage();
  Put32(b, 7, 150);
  WriteFile(PrefsFileName, b);
  chmod(PrefsFileName, 0444);
  OpenPreferences();
  EXPECT_EQ(Resolution, 100u);
  EXPECT_EQ(CannotSaveBoxes("Permission denied"), 1u);
  EXPECT_EQ(ReadFile(PrefsFileName), b);
  chmod(PrefsFileName, 0644);
}

// Where the file lives without --config: $XDG_CONFIG_HOME/vurk2/ (an absolute
// path only), else ~/.config/vurk2/; the folders are made, and the start-up
// writes nothing into the working directory.
TEST_F(Prefs, UserDirectoryHoldsTheFile) {
  struct Case {
    const char* id;
    const char* xdg;  // nullptr: unset
    const char* expect;  // below the scratch directory
  };
  const Case cases[] = {
      {"xdg", "/xdg", "/xdg/vurk2/vurk2.cfg"},
      {"no-xdg", nullptr, "/home/.config/vurk2/vurk2.cfg"},
      {"relative-xdg", "relative", "/home/.config/vurk2/vurk2.cfg"},
  };
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string keepXdg = oldXdg ? oldXdg : "";
  SetPrefsPath("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ResetToStartup();
    std::filesystem::remove_all(dir_ + "/xdg");
    std::filesystem::remove_all(dir_ + "/home");
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg[0] == '/' ? (dir_ + c.xdg).c_str() : c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PrefsPath(), dir_ + c.expect);
    OpenPreferences();
    EXPECT_EQ(ReadFile(dir_ + c.expect), DefaultImage());
    EXPECT_FALSE(std::filesystem::exists(PrefsFileName)) << "written into the working directory";
    EXPECT_EQ(CannotSaveBoxes(), 0u);
  }
  setenv("HOME", oldHome.c_str(), 1);
  if (oldXdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// A file left in the working directory is taken over once while the user
// directory has none: its values are read and saved in the new place, the
// old file stays as it was and is not read again. A damaged old file gives
// the defaults, saved in the new place too.
TEST_F(Prefs, OldFileInWorkingDirectoryImportedOnce) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string keepXdg = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str(), 1);
  SetPrefsPath("");
  const std::string fresh = dir_ + "/xdg/vurk2/vurk2.cfg";

  Bytes old = DefaultImage();
  Put32(old, 7, 150);
  Put32(old, 85 + 4, 30);   // g1swp.cy
  Put32(old, 85 + 8, 40);   // g1swp.cx
  Put32(old, 85 + 16, 12);  // g1swp.x
  WriteFile(PrefsFileName, old);
  OpenPreferences();
  EXPECT_EQ(Resolution, 150u);
  EXPECT_EQ(g1swp.x, 12);
  EXPECT_EQ(ReadFile(fresh), old);
  EXPECT_EQ(ReadFile(PrefsFileName), old);

  Bytes later = DefaultImage();
  Put32(later, 7, 300);
  WriteFile(PrefsFileName, later);
  ResetToStartup();
  OpenPreferences();
  EXPECT_EQ(Resolution, 150u) << "the old place was read again";
  EXPECT_EQ(ReadFile(PrefsFileName), later);

  std::filesystem::remove(fresh);
  Bytes damaged = DefaultImage();
  damaged[2] = 'X';
  WriteFile(PrefsFileName, damaged);
  ResetToStartup();
  OpenPreferences();
  EXPECT_EQ(Resolution, 100u);
  EXPECT_EQ(ReadFile(fresh), DefaultImage());
  EXPECT_EQ(ReadFile(PrefsFileName), damaged);
  EXPECT_EQ(CannotSaveBoxes(), 0u);
  if (oldXdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// Only a regular file of a configuration file's size is read: a FIFO (which
// would block the start-up) or a device gives the defaults without blocking
// and stays as it is; a file larger than 4096 bytes is foreign. A symbolic
// link is followed, so the save replaces its target and the link stays.
TEST_F(Prefs, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo(PrefsFileName, 0644), 0);
  Resolution = 300;
  OpenPreferences();
  EXPECT_EQ(Resolution, 100u);
  EXPECT_EQ(CannotSaveBoxes("not a regular file"), 1u);
  struct stat st;
  ASSERT_EQ(lstat(PrefsFileName, &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::filesystem::remove(PrefsFileName);

  headless::Boxes.clear();
  Bytes big = DefaultImage();
  Put32(big, 7, 150);
  big.resize(PrefsMaxFileSize + 1, 0);
  WriteFile(PrefsFileName, big);
  ResetToStartup();
  OpenPreferences();
  EXPECT_EQ(Resolution, 100u);
  EXPECT_EQ(ReadFile(PrefsFileName), DefaultImage());
  big.resize(PrefsMaxFileSize);  // the largest file still read
  WriteFile(PrefsFileName, big);
  OpenPreferences();
  EXPECT_EQ(Resolution, 150u);
  std::filesystem::remove(PrefsFileName);

  std::filesystem::create_directory("real");
  Bytes linked = DefaultImage();
  Put32(linked, 7, 150);
  WriteFile("real/target.cfg", linked);
  std::filesystem::create_symlink("real/target.cfg", PrefsFileName);
  ResetToStartup();
  OpenPreferences();
  EXPECT_EQ(Resolution, 150u);
  Resolution = 300;
  EXPECT_TRUE(SavePreferences());
  EXPECT_TRUE(std::filesystem::is_symlink(PrefsFileName));
  EXPECT_EQ(Get32(ReadFile("real/target.cfg"), 7), 300u);
  EXPECT_EQ(CannotSaveBoxes(), 0u);
}

// Position records: one outside the layout's ranges (width and height 1 to
// 16384, x and y within plus or minus 32767) is no position, so its palette
// opens at the default place; the file's other values are kept.
TEST_F(Prefs, AbsurdPositionRecordsGiveTheDefaultPlace) {
  struct Case {
    const char* id;
    int32_t cy, cx, y, x;
    bool kept;
  };
  const Case cases[] = {
      {"plain", 80, 120, 300, 400, true},
      {"negative-place", 80, 120, -200, -300, true},
      {"limits", 16384, 16384, 32767, -32767, true},
      {"none", 0, 0, 5, 6, true},  // width 0: no position, taken as it is
      {"y-min-int", 80, 120, INT32_MIN, 10, false},
      {"x-huge", 80, 120, 10, 0x40000000, false},
      {"x-beyond", 80, 120, 10, 32768, false},
      {"width-negative", 80, -5, 10, 10, false},
      {"width-huge", 80, 16385, 10, 10, false},
      {"height-0", 0, 120, 10, 10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ResetToStartup();
    Bytes b = DefaultImage();
    Put32(b, 7, 150);
    const size_t rec = 85 + 36 * 4;  // sswp, the fifth record
    Put32(b, rec + 4, (uint32_t)c.cy);
    Put32(b, rec + 8, (uint32_t)c.cx);
    Put32(b, rec + 12, (uint32_t)c.y);
    Put32(b, rec + 16, (uint32_t)c.x);
    Put32(b, 85 + 4, 30);  // g1swp stays whatever sswp holds
    Put32(b, 85 + 8, 50);
    WriteFile(PrefsFileName, b);
    OpenPreferences();
    EXPECT_EQ(Resolution, 150u);
    EXPECT_EQ(g1swp.cx, 50);
    if (c.kept) {
      EXPECT_EQ(sswp.cx, c.cx);
      EXPECT_EQ(sswp.y, c.y);
      EXPECT_EQ(sswp.x, c.x);
    } else {
      EXPECT_EQ(sswp.cx, 0);
      EXPECT_EQ(sswp.x, 0);
      EXPECT_EQ(sswp.y, 0);
    }
  }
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

// A save needs no fixed temporary name and leaves none: a directory where a
// temporary file used to be made does not stop it, and the directory holds
// only the file afterwards.
TEST_F(Prefs, SaveLeavesNoTemporaryName) {
  WriteFile(PrefsFileName, DefaultImage());
  std::filesystem::create_directory("vurk2.cfg.tmp");
  Resolution = 150;
  EXPECT_TRUE(SavePreferences());
  EXPECT_EQ(CannotSaveBoxes(), 0u);
  EXPECT_EQ(Get32(ReadFile(PrefsFileName), 7), 150u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"vurk2.cfg", "vurk2.cfg.tmp"}));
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
      default:  // a good file with a few bytes changed (half of them in the position records) and a random length
        b = good;
        for (int k = 0, n = 1 + rng() % 4; k < n; k++)
          b[(k % 2 ? 85 + rng() % (301 - 85) : 7 + rng() % (301 - 7))] = (unsigned char)rng();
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
    // The name: a zero within its 50 bytes and no control byte before it.
    const char* nameEnd = static_cast<const char*>(std::memchr(FontName, 0, sizeof FontName));
    ASSERT_NE(nameEnd, nullptr);
    for (const char* p = FontName; p != nameEnd; ++p) ASSERT_FALSE((unsigned char)*p < 0x20 || *p == 0x7F);
    // Every position: none (width 0), or width and height 1..16384 and x, y
    // within plus or minus 32767.
    for (const SWP* r : {&g1swp, &g2swp, &aswp, &vswp, &sswp, &iswp}) {
      if (r->cx == 0) continue;
      ASSERT_GE(r->cx, 1);
      ASSERT_LE(r->cx, 16384);
      ASSERT_GE(r->cy, 1);
      ASSERT_LE(r->cy, 16384);
      ASSERT_GE(r->x, -32767);
      ASSERT_LE(r->x, 32767);
      ASSERT_GE(r->y, -32767);
      ASSERT_LE(r->y, 32767);
    }
    Bytes after = ReadFile(PrefsFileName);
    if (after != b) {
      ASSERT_EQ(after.size(), (size_t)PrefsFileSize);
      ASSERT_TRUE(std::equal(good.begin(), good.begin() + 85, after.begin()));
    }
  }
  EXPECT_EQ(CannotSaveBoxes(), 0u);
}

}  // namespace
