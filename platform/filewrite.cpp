// Putting a written file at its name (platform/filewrite.h): an unnamed file
// linked in place, a temporary name only for the moment of a replacement.
#include "platform/filewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The directory part of a path, with its slash ("" for a bare name).
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A temporary name beside path that says whose it is and cannot be another
// writer's: the process and a serial number of this process.
std::string TempName(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  return path + ".vurk2-" + std::to_string(static_cast<long>(getpid())) + "-" + std::to_string(++serial) + ".tmp";
}

// Whether unnamed files can be linked through /proc/self/fd (asked once).
bool ProcFdLinks() {
  static const bool ok = access("/proc/self/fd", X_OK) == 0;
  return ok;
}

// An unnamed file in path's directory, or -1.
int OpenUnnamed(const std::string& path) {
#ifdef O_TMPFILE
  if (!ProcFdLinks()) return -1;
  const std::string dir = DirectoryOf(path);
  return open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
  (void)path;
  return -1;
#endif
}

// Links the open unnamed file under name: straight from its descriptor where
// the system allows that (Linux 6.10 and later, or with the capability), else
// through its /proc/self/fd entry. False with errno.
bool LinkOpenFile(int fd, const std::string& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != ENOENT && errno != EPERM) return false;
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool OpenNewFile(const std::string& path, mode_t mode, const struct stat* old, NewFile* f) {
  *f = NewFile{};
  f->path = path;
  f->fd = OpenUnnamed(path);
  for (int attempt = 0; f->fd < 0 && attempt < 100; ++attempt) {
    f->temp = TempName(path);
    f->fd = open(f->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (f->fd < 0 && errno != EEXIST) break;
  }
  if (f->fd < 0) {
    f->temp.clear();  // the directory's fault, not the temporary name's
    return false;
  }
  if (old && fchown(f->fd, old->st_uid, old->st_gid) != 0) mode &= 0777;  // no set-id bits for another owner
  fchmod(f->fd, mode);
  return true;
}

bool PlaceNewFile(NewFile* f, bool replacing) {
  if (f->temp.empty()) {  // unnamed
    if (!replacing) {
      if (LinkOpenFile(f->fd, f->path)) return true;
      if (errno != EEXIST) return false;
    }
    for (int attempt = 0;; ++attempt) {
      f->temp = TempName(f->path);
      if (LinkOpenFile(f->fd, f->temp)) break;
      const int err = errno;
      f->temp.clear();
      if (err != EEXIST || attempt == 100) {
        errno = err;
        return false;
      }
    }
  }
  if (rename(f->temp.c_str(), f->path.c_str()) == 0) {
    f->temp.clear();
    return true;
  }
  const int err = errno;
  DropNewFile(f);
  errno = err;
  return false;
}

void DropNewFile(NewFile* f) {
  if (!f->temp.empty()) unlink(f->temp.c_str());
  f->temp.clear();
}

bool ReplaceFile(const std::string& path, mode_t mode, bool sync, const std::function<bool(FILE*)>& write, int* err) {
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  NewFile nf;
  if (!OpenNewFile(path, mode, nullptr, &nf)) {
    *err = errno;
    return false;
  }
  FILE* f = fdopen(nf.fd, "wb");
  if (!f) {
    *err = errno;
    close(nf.fd);
    DropNewFile(&nf);
    return false;
  }
  errno = 0;
  bool ok = write(f) && std::fflush(f) == 0 && !std::ferror(f) && (!sync || fsync(fileno(f)) == 0);
  *err = ok ? 0 : errno ? errno : EIO;
  if (ok && !PlaceNewFile(&nf, exists)) ok = false, *err = errno;
  if (!ok) DropNewFile(&nf);
  if (std::fclose(f) != 0 && ok) {
    *err = errno;
    if (!exists) unlink(path.c_str());  // a new file whose close failed goes again
    ok = false;
  }
  return ok;
}

bool ReplaceFileWhole(const std::string& path, const std::string& text, mode_t mode) {
  int err;
  return ReplaceFile(
      path, mode, false, [&](FILE* f) { return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
      &err);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace platform
