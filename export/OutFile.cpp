// The export output file: a temporary file beside the target, renamed over it
// when complete. Every write and the close ask the fault injector first, so
// tests can make any one of them fail as a full disk would.
#include "export/OutFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/Globals.h"
#include "platform/pmwin.h"
#include "display/Fonts.h"
#include "platform/fault.h"

const char* const WriteErrorText = "Unable to write file !! The file was not saved.";
const char* const NoMemoryText = "Not Enough Memory to Proceed";

namespace {
std::string Target;   // the path the user chose
std::string TempPath; // the file being written
bool WritesOk = true;

// Mode for the new file: the old file's permissions, else 0666 less the umask.
mode_t NewFileMode(const char* path) {
  struct stat st;
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}
}  // namespace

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
  fp = nullptr;
  WritesOk = true;
  if (!path || !*path) return false;
  Target = path;
  TempPath = Target + ".XXXXXX";
  int fd = mkstemp(&TempPath[0]);
  if (fd < 0) return false;
  fchmod(fd, NewFileMode(path));
  fp = fdopen(fd, "w+b");
  if (!fp) {
    close(fd);
    unlink(TempPath.c_str());
    return false;
  }
  return true;
}

void Out(const char* format, ...) {
  if (!fp || !WritesOk) return;
  if (fault::WriteFails()) {
    WritesOk = false;
    return;
  }
  va_list args;
  va_start(args, format);
  int n = vfprintf(fp, format, args);
  va_end(args);
  if (n < 0 || ferror(fp)) WritesOk = false;
}

void OutBytes(const void* data, size_t count) {
  if (!fp || !WritesOk) return;
  if (fault::WriteFails()) {
    WritesOk = false;
    return;
  }
  if (count && fwrite(data, 1, count, fp) != count) WritesOk = false;
}

bool ExportWritesOk() { return WritesOk; }

bool CloseExportFile() {
  if (!fp) return false;
  bool ok = WritesOk && !fault::WriteFails();
  if (ok && (fflush(fp) != 0 || ferror(fp) || fsync(fileno(fp)) != 0)) ok = false;
  if (fclose(fp) != 0) ok = false;
  fp = nullptr;
  if (ok && rename(TempPath.c_str(), Target.c_str()) != 0) ok = false;
  if (!ok) unlink(TempPath.c_str());
  TempPath.clear();
  WritesOk = true;  // ready for the next stream
  return ok;
}

void AbandonExportFile() {
  if (!fp) return;
  fclose(fp);
  fp = nullptr;
  unlink(TempPath.c_str());
  TempPath.clear();
  WritesOk = true;
}
