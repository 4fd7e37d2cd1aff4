// The export output: opened by the kind of its target (a temporary file
// renamed over a regular one, a new file written unnamed and linked under its
// name, a device or FIFO written in place, "-" standard output). Every write and the close ask the fault injector first, so tests
// can make any one of them fail as a full disk would. The exports and the
// batch converter's dump call it.
#include "export/OutFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/Globals.h"
#include "platform/pmwin.h"
#include "display/Fonts.h"
#include "editor/FileOps.h"
#include "platform/fault.h"


const char* const WriteErrorText = "Unable to write file !! The file was not saved.";
const char* const NoMemoryText = "Not Enough Memory to Proceed";
bool SyncExportFiles = true;

namespace {
// How the open output reaches its target.
enum class Kind { Replace, Link, Direct, Stdout };

Kind Way = Kind::Replace;
std::string Target;   // the path the user chose
std::string Final;    // the file replaced: Target with its symlinks followed
std::string TempPath; // the file being written when replacing
bool WritesOk = true;
int WriteErrno = 0;   // the first failed write's errno
std::string Failure;  // "PATH: reason" of the last failure

bool Fails(int err) {
  Failure = Target + ": " + std::strerror(err);
  return false;
}

// The directory part of a path, with its slash ("" for a bare name).
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows a chain of symlinks to the name that is finally written (which may
// not exist yet: a dangling link creates its target), with that name's status
// in *st, or in *err the error of its lstat (ENOENT: it does not exist) and 0
// when *st holds it. False with errno ELOOP for a loop, or the error of a
// failed readlink.
bool FollowLinks(std::string path, std::string* result, struct stat* st, int* err) {
  for (int hops = 0; hops < 40; ++hops) {
    *err = lstat(path.c_str(), st) != 0 ? errno : 0;
    if (*err != 0 || !S_ISLNK(st->st_mode)) {
      *result = path;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    const std::string link(buf, static_cast<size_t>(n));
    path = link[0] == '/' ? link : DirectoryOf(path) + link;
  }
  errno = ELOOP;
  return false;
}

// A temporary file beside Final, with the old file's mode (and owner, where
// allowed), else 0666 less the umask.
bool OpenReplacement(const struct stat* old) {
  TempPath = Final + ".XXXXXX";
  const int fd = mkstemp(&TempPath[0]);
  if (fd < 0) {
    // Name the directory's fault, not the temporary name.
    const int err = errno;
    TempPath.clear();
    return Fails(err);
  }
  mode_t mode;
  if (old) {
    mode = old->st_mode & 07777;
    if (fchown(fd, old->st_uid, old->st_gid) != 0) mode &= 0777;  // no set-id bits for another owner
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  fp = fdopen(fd, "w+b");
  if (!fp) {
    const int err = errno;
    close(fd);
    unlink(TempPath.c_str());
    TempPath.clear();
    return Fails(err);
  }
  Way = Kind::Replace;
  return true;
}

// A device, FIFO or socket target, written in place (a FIFO waits for its reader).
bool OpenDirect() {
  const int fd = open(Final.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fails(errno);
  fp = fdopen(fd, "wb");
  if (!fp) {
    const int err = errno;
    close(fd);
    return Fails(err);
  }
  Way = Kind::Direct;
  return true;
}

// Whether unnamed files can be linked through /proc/self/fd (asked once).
bool ProcFdLinks() {
  static const bool ok = access("/proc/self/fd", X_OK) == 0;
  return ok;
}

// A target that does not exist yet: an unnamed file in its directory
// (O_TMPFILE), linked under the target's name at the close. The name never
// shows a partial file, as with the rename, and the directory is searched and
// changed once instead of for a temporary name, its removal and the rename:
// with a thousand outputs in one directory that was most of a batch run's
// time. False where the file system or the system cannot (the caller then
// takes the named temporary file, which also names any fault of the
// directory).
bool OpenUnnamed() {
#ifdef O_TMPFILE
  if (!ProcFdLinks()) return false;
  const std::string dir = DirectoryOf(Final);
  const int fd = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  fp = fdopen(fd, "wb");
  if (!fp) {
    close(fd);
    return false;
  }
  Way = Kind::Link;
  return true;
#else
  return false;
#endif
}

// Gives the unnamed output file its name. When a file of that name appeared
// since the open, the output goes under a temporary name beside it and is
// renamed over it, as a replacement would be. False with errno on failure.
bool LinkUnnamed() {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fileno(fp));
  if (linkat(AT_FDCWD, self, AT_FDCWD, Final.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u", static_cast<long>(getpid()), ++serial);
    const std::string temp = Final + suffix;
    if (linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (rename(temp.c_str(), Final.c_str()) == 0) return true;
    const int err = errno;
    unlink(temp.c_str());
    errno = err;
    return false;
  }
  errno = EEXIST;
  return false;
}

void NoteWriteError(int err) {
  if (WritesOk) WriteErrno = err ? err : EIO;
  WritesOk = false;
}
bool OpenTarget(const char* path);
}  // namespace

const std::string& ExportFailure() { return Failure; }

std::string ExportErrorText(const char* txt) {
  std::string text = txt;
  try {
    if (!Failure.empty()) text += "\n" + Failure;
  } catch (const std::bad_alloc&) {  // the message alone, then
  }
  Failure.clear();
  return text;
}


bool AskExportPath(const char* title, FILEDLG* dlg) { return AskExportPath(title, nullptr, dlg); }

bool AskExportPath(const char* title, const char* filter, FILEDLG* dlg) {
  *dlg = FILEDLG{};
  dlg->pszIType = filter;
  dlg->cbSize = sizeof *dlg;
  dlg->fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
  dlg->pszTitle = title;
  WinFileDlg(HWND_DESKTOP, MainDlgHD, dlg);
  if (dlg->lReturn != (LONG)DID_OK) return false;
  dlg->szFullFile[CCHMAXPATH - 1] = 0;
  return true;
}

bool OpenExportFile(const char* path) {
  try {
    return OpenTarget(path);
  } catch (const std::bad_alloc&) {  // the path strings
    if (fp && fp != stdout) fclose(fp);
    fp = nullptr;
    if (!TempPath.empty()) unlink(TempPath.c_str());
    TempPath.clear();
    Failure.clear();
    return false;
  }
}

namespace {
// OpenExportFile without its guard against a failed string allocation.
bool OpenTarget(const char* path) {
  fp = nullptr;
  WritesOk = true;
  WriteErrno = 0;
  Failure.clear();
  TempPath.clear();
  if (!path || !*path) {
    Target = "";
    return Fails(ENOENT);
  }
  Target = path;
  if (Target == "-") {
    fp = stdout;
    Way = Kind::Stdout;
    return true;
  }
  struct stat st;
  int err = 0;
  if (!FollowLinks(Target, &Final, &st, &err)) return Fails(errno);
  if (err == ENOENT) return OpenUnnamed() || OpenReplacement(nullptr);
  if (err != 0) return Fails(err);
  if (S_ISDIR(st.st_mode)) return Fails(EISDIR);
  if (S_ISREG(st.st_mode)) return OpenReplacement(&st);
  return OpenDirect();
}
}  // namespace

void Out(const char* format, ...) {
  if (!fp || !WritesOk) return;
  if (fault::WriteFails()) {
    NoteWriteError(ENOSPC);
    return;
  }
  va_list args;
  va_start(args, format);
  errno = 0;
  int n = vfprintf(fp, format, args);
  va_end(args);
  if (n < 0 || ferror(fp)) NoteWriteError(errno);
}

void OutBytes(const void* data, size_t count) {
  if (!fp || !WritesOk) return;
  if (fault::WriteFails()) {
    NoteWriteError(ENOSPC);
    return;
  }
  errno = 0;
  if (count && fwrite(data, 1, count, fp) != count) NoteWriteError(errno);
}

bool ExportWritesOk() { return WritesOk; }

bool CloseExportFile() {
  if (!fp) return false;
  if (WritesOk && fault::WriteFails()) NoteWriteError(ENOSPC);
  errno = 0;
  if (WritesOk && (fflush(fp) != 0 || ferror(fp))) NoteWriteError(errno);
  if (WritesOk && (Way == Kind::Replace || Way == Kind::Link) && SyncExportFiles && fsync(fileno(fp)) != 0)
    NoteWriteError(errno);
  bool linked = false;
  int linkErr = 0;
  if (WritesOk && Way == Kind::Link) {
    linked = LinkUnnamed();
    if (!linked) linkErr = errno;
  }
  if (Way == Kind::Stdout) {
    clearerr(fp);
  } else {
    errno = 0;
    if (fclose(fp) != 0) NoteWriteError(errno);
  }
  fp = nullptr;
  bool ok = WritesOk;
  int err = WriteErrno;
  if (Way == Kind::Link) {
    if (ok && !linked) {
      ok = false;
      err = linkErr;
    } else if (!ok && linked) {
      unlink(Final.c_str());  // the close failed after the link: no file that passes for a good one
    }
  }
  if (Way == Kind::Replace) {
    if (ok && rename(TempPath.c_str(), Final.c_str()) != 0) {
      ok = false;
      err = errno;
    }
    if (!ok) unlink(TempPath.c_str());
  }
  if (ok) MarkSaved();  // a written export keeps the formula: no unsaved changes
  TempPath.clear();
  WritesOk = true;  // ready for the next stream
  if (!ok) return Fails(err);
  Failure.clear();
  return true;
}

void AbandonExportFile() {
  if (!fp) return;
  if (Way == Kind::Stdout)
    fflush(fp);
  else
    fclose(fp);
  fp = nullptr;
  if (Way == Kind::Replace) unlink(TempPath.c_str());
  TempPath.clear();
  WritesOk = true;
  Failure.clear();
}
