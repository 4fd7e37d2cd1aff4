// The export output: opened by the kind of its target (a temporary file
// renamed over a regular one, a device or FIFO written in place, "-" standard
// output). Every write and the close ask the fault injector first, so tests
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
enum class Kind { Replace, Direct, Stdout };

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
// not exist yet: a dangling link creates its target). False with errno ELOOP
// for a loop, or the error of a failed readlink.
bool FollowLinks(std::string path, std::string* result) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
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
  if (!FollowLinks(Target, &Final)) return Fails(errno);
  struct stat st;
  if (stat(Final.c_str(), &st) != 0) {
    if (errno != ENOENT) return Fails(errno);
    return OpenReplacement(nullptr);
  }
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
  if (WritesOk && Way == Kind::Replace && SyncExportFiles && fsync(fileno(fp)) != 0) NoteWriteError(errno);
  if (Way == Kind::Stdout) {
    clearerr(fp);
  } else {
    errno = 0;
    if (fclose(fp) != 0) NoteWriteError(errno);
  }
  fp = nullptr;
  bool ok = WritesOk;
  int err = WriteErrno;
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
