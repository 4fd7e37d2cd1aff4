// The export output: opened by the kind of its target (a regular one written
// as a new file that takes its name at the close, a device or FIFO written in
// place, "-" standard output). Every write and the close ask the fault
// injector first, so tests can make any one of them fail as a full disk
// would. The exports and the batch converter's dump call it.
#include "export/OutFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "display/Globals.h"
#include "platform/pmwin.h"
#include "display/Fonts.h"
#include "editor/FileOps.h"
#include "platform/fault.h"
#include "platform/filewrite.h"

const char* const WriteErrorText = "Unable to write file !! The file was not saved.";
const char* const NoMemoryText = "Not Enough Memory to Proceed";
bool SyncExportFiles = true;

namespace {
// How the open output reaches its target.
enum class Kind { Replace, New, Direct, Stdout, Memory };
}  // namespace

// One output on its way to its target: what the open found and made.
struct ExportSink {
  Kind way = Kind::Replace;
  std::string target;  // the path the user chose
  std::string final;   // the file written: target with its symlinks followed
  platform::NewFile file;  // Replace and New: the file on its way to final
  FILE* f = nullptr;
  char* data = nullptr;  // Memory: the stream's bytes (open_memstream)
  size_t size = 0;
};

namespace {
using Sink = ExportSink;

std::string Failure;  // "PATH: reason" of the last failure

// The umask, read once before writer threads start (reading it means setting
// it, which would race with their file creation); -1 while unread.
int KnownMask = -1;

mode_t NewFileMode() {
  return 0666 & ~(KnownMask >= 0 ? static_cast<mode_t>(KnownMask) : platform::CurrentUmask());
}

std::string Reason(const std::string& target, int err) {
  char buf[256];
  return target + ": " + strerror_r(err, buf, sizeof buf);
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

// The file that takes the target's place (platform/filewrite.h): the old
// file's mode (and owner, where allowed), else 0666 less the umask. False
// with errno.
bool OpenPlaced(Sink& s, const struct stat* old) {
  const mode_t mode = old ? old->st_mode & 07777 : NewFileMode();
  if (!platform::OpenNewFile(s.final, mode, old, &s.file)) return false;
  s.f = fdopen(s.file.fd, "wb");
  if (!s.f) {
    const int err = errno;
    close(s.file.fd);
    platform::DropNewFile(&s.file);
    errno = err;
    return false;
  }
  s.way = old ? Kind::Replace : Kind::New;
  return true;
}

// A device, FIFO or socket target, written in place (a FIFO waits for its reader).
bool OpenDirect(Sink& s) {
  const int fd = open(s.final.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  s.f = fdopen(fd, "wb");
  if (!s.f) {
    const int err = errno;
    close(fd);
    errno = err;
    return false;
  }
  s.way = Kind::Direct;
  return true;
}

// Opens s for path by the kind of its target; false with *failure "PATH:
// reason" when it cannot be opened.
bool OpenSink(Sink& s, const char* path, std::string* failure) {
  s = Sink{};
  if (!path || !*path) {
    *failure = Reason("", ENOENT);
    return false;
  }
  s.target = path;
  if (s.target == "-") {
    s.f = stdout;
    s.way = Kind::Stdout;
    return true;
  }
  struct stat st;
  int err = 0;
  bool opened;
  if (!FollowLinks(s.target, &s.final, &st, &err)) {
    err = errno;
    opened = false;
  } else if (err == ENOENT) {
    opened = OpenPlaced(s, nullptr);
    err = errno;
  } else if (err != 0) {
    opened = false;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
    opened = false;
  } else if (S_ISREG(st.st_mode) && faccessat(AT_FDCWD, s.final.c_str(), W_OK, AT_EACCESS) != 0) {
    // A file the user may not write is not replaced, as cp and the shell's
    // redirection refuse it, although the directory would allow a rename.
    err = errno;
    opened = false;
  } else {
    opened = S_ISREG(st.st_mode) ? OpenPlaced(s, &st) : OpenDirect(s);
    err = errno;
  }
  if (opened) return true;
  *failure = Reason(s.target, err);
  s.f = nullptr;
  return false;
}

// Finishes s after its writes: ok and err say whether they all succeeded
// (err the first failure's errno). Flushes, syncs a file that replaces or
// makes one when asked, closes, and puts the file at its name; on any failure
// nothing is left at the name that was not there before, and *failure says
// "PATH: reason". True when the target now holds the output.
bool FinishSink(Sink& s, bool ok, int err, bool sync, std::string* failure) {
  auto note = [&](int e) {
    if (ok) err = e ? e : EIO;
    ok = false;
  };
  const bool placing = s.way == Kind::Replace || s.way == Kind::New;
  errno = 0;
  if (ok && (fflush(s.f) != 0 || ferror(s.f))) note(errno);
  if (ok && placing && sync && fsync(fileno(s.f)) != 0) note(errno);
  bool placed = false;
  if (ok && placing) {
    placed = platform::PlaceNewFile(&s.file, s.way == Kind::Replace);
    if (!placed) note(errno);
  }
  if (placing && !ok) platform::DropNewFile(&s.file);
  if (s.way == Kind::Stdout) {
    clearerr(s.f);
  } else {
    errno = 0;
    if (fclose(s.f) != 0) note(errno);
  }
  s.f = nullptr;
  if (s.way == Kind::New && !ok && placed) unlink(s.final.c_str());  // the close failed after the link
  if (!ok) *failure = Reason(s.target, err);
  return ok;
}

// ---- write-behind -------------------------------------------------------
//
// While write-behind is on (the batch converter's list runs), an export to a
// file is written into memory, and at its close a writer thread takes it to
// its target while the next formula is laid out and drawn: on a disk, making
// a thousand small files costs the system more than drawing them. Outputs for
// the same path go to the same thread, in the order they were closed, so the
// last one written is the last one made. A failure is kept with the tag
// current when its output was closed and reported by FinishWriteBehind.

struct Job {
  std::string path;
  char* data = nullptr;  // from open_memstream, freed when done
  size_t size = 0;       // of data, or what a made output is expected to hold
  unsigned long tag = 0;
  std::function<bool(std::string*)> make;  // a made output: its bytes, made on the writer thread
};

// Each writer has a queue and a lock of its own, shared only with the thread
// that queues (the drawing thread): the writers never wait for each other.
struct Writers {
  struct Queue {
    std::mutex lock;
    std::deque<Job> jobs;
    std::condition_variable work;  // its thread waits here for jobs
    bool idle = false;             // its thread waits (or is about to)
    bool stopping = false;
  };
  std::vector<std::unique_ptr<Queue>> queues;  // one per thread
  std::vector<std::thread> threads;
  std::atomic<size_t> queuedBytes{0};
  // The closes wait for room here while too much is queued.
  std::mutex roomLock;
  std::condition_variable room;
  std::atomic<bool> waitingForRoom{false};
  std::mutex failureLock;
  std::vector<WriteBehindFailure> failures;
};

constexpr size_t WriteBehindBytes = 64u << 20;  // the closes wait while this much is queued

Writers* Behind = nullptr;
unsigned long BehindTag = 0;

// Puts one output at its target, as a direct export would; false with
// *failure on failure.
bool WriteJob(const Job& job, std::string* failure) {
  std::string made;
  const char* data = job.data;
  size_t size = job.size;
  if (job.make) {
    if (!job.make(&made)) {
      *failure = job.path + ": " + NoMemoryText;
      return false;
    }
    data = made.data();
    size = made.size();
  }
  Sink s;
  if (!OpenSink(s, job.path.c_str(), failure)) return false;
  // The bytes are all here: one write, and no buffer for the stream to size.
  if (s.way != Kind::Stdout) setvbuf(s.f, nullptr, _IONBF, 0);
  errno = 0;
  const bool wrote = size == 0 || fwrite(data, 1, size, s.f) == size;
  return FinishSink(s, wrote, wrote ? 0 : errno, false, failure);
}

void RunWriter(Writers* w, size_t index) {
  Writers::Queue& q = *w->queues[index];
  std::unique_lock<std::mutex> hold(q.lock);
  for (;;) {
    q.idle = true;
    q.work.wait(hold, [&] { return q.stopping || !q.jobs.empty(); });
    q.idle = false;
    if (q.jobs.empty()) return;  // stopping, and nothing left
    Job job = std::move(q.jobs.front());
    q.jobs.pop_front();
    hold.unlock();
    std::string failure;
    bool ok = false;
    try {
      ok = WriteJob(job, &failure);
    } catch (const std::bad_alloc&) {
      failure = job.path + ": " + NoMemoryText;
    }
    std::free(job.data);
    if (!ok) {
      std::lock_guard<std::mutex> note(w->failureLock);
      w->failures.push_back({job.tag, failure});
    }
    w->queuedBytes -= job.size;
    if (w->waitingForRoom) {
      { std::lock_guard<std::mutex> room(w->roomLock); }  // the waiting close is in its wait, or sees the new count
      w->room.notify_all();
    }
    hold.lock();
  }
}

// An idle writer is woken once this many jobs wait for it (or when the
// closes must wait for room, or at the end): waking a thread costs the
// drawing thread about as much as drawing a small formula.
constexpr size_t WakeJobs = 4;

// Puts a job on the queue of its path's writer (waiting while too much is
// queued). Throws only when memory runs out, with the job not queued.
void Enqueue(Job& job) {
  const size_t index = std::hash<std::string>{}(job.path) % Behind->queues.size();
  if (Behind->queuedBytes >= WriteBehindBytes) {
    for (auto& q : Behind->queues) {  // every writer with work busy first
      std::lock_guard<std::mutex> hold(q->lock);
      if (q->idle && !q->jobs.empty()) q->work.notify_one();
    }
    std::unique_lock<std::mutex> room(Behind->roomLock);
    Behind->waitingForRoom = true;
    Behind->room.wait(room, [] { return Behind->queuedBytes < WriteBehindBytes; });
    Behind->waitingForRoom = false;
  }
  Writers::Queue& q = *Behind->queues[index];
  std::lock_guard<std::mutex> hold(q.lock);
  q.jobs.push_back(std::move(job));
  Behind->queuedBytes += q.jobs.back().size;
  if (q.idle && q.jobs.size() >= WakeJobs) q.work.notify_one();
}

// Hands the closed memory stream of an export to its writer thread, or,
// when that cannot be done, writes it here. False (with Failure) only when it
// was written here and failed.
bool QueueMemoryOutput(Sink& s) {
  Job job;
  job.data = s.data;
  job.size = s.size;
  job.tag = BehindTag;
  s.data = nullptr;
  s.size = 0;
  try {
    job.path = s.target;
    Enqueue(job);
    return true;
  } catch (const std::exception&) {  // no memory for the queue: write it now
    const bool ok = !job.path.empty() && WriteJob(job, &Failure);
    std::free(job.data);
    return ok;
  }
}
}  // namespace

namespace {
// Whether an output to path goes through the writer threads ("-" never does).
bool WrittenBehind(const char* path) { return Behind && path && *path && std::strcmp(path, "-") != 0; }
}  // namespace

bool StartWriteBehind(unsigned threads) {
  if (Behind || threads == 0) return Behind != nullptr;
  KnownMask = static_cast<int>(platform::CurrentUmask());
  try {
    auto* w = new Writers;
    for (unsigned i = 0; i < threads; ++i) w->queues.push_back(std::make_unique<Writers::Queue>());
    for (unsigned i = 0; i < threads; ++i) w->threads.emplace_back(RunWriter, w, i);
    Behind = w;
    return true;
  } catch (const std::exception&) {  // no threads: the exports write as usual
    return false;
  }
}

void SetWriteBehindTag(unsigned long tag) { BehindTag = tag; }

bool QueueMadeOutput(const char* path, size_t expected, std::function<bool(std::string*)> make) {
  if (!WrittenBehind(path)) return false;
  try {
    Job job;
    job.path = path;
    job.size = expected;
    job.tag = BehindTag;
    job.make = std::move(make);
    Enqueue(job);
  } catch (const std::exception&) {
    return false;
  }
  MarkSaved();
  return true;
}

std::vector<WriteBehindFailure> FinishWriteBehind() {
  std::vector<WriteBehindFailure> failures;
  if (!Behind) return failures;
  for (auto& q : Behind->queues) {
    std::lock_guard<std::mutex> hold(q->lock);
    q->stopping = true;
    q->work.notify_all();
  }
  for (std::thread& t : Behind->threads) t.join();
  failures.swap(Behind->failures);
  std::stable_sort(failures.begin(), failures.end(),
                   [](const WriteBehindFailure& a, const WriteBehindFailure& b) { return a.tag < b.tag; });
  delete Behind;
  Behind = nullptr;
  KnownMask = -1;
  return failures;
}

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

void OutStream::Failed(int err) {
  if (ok_) err_ = err ? err : EIO;
  ok_ = false;
}

void OutStream::Print(const char* format, ...) {
  if (!f_ || !ok_) return;
  if (counted_ && fault::WriteFails()) {
    Failed(ENOSPC);
    return;
  }
  va_list args;
  va_start(args, format);
  errno = 0;
  const int n = vfprintf(f_, format, args);
  va_end(args);
  if (n < 0 || ferror(f_)) Failed(errno);
}

void OutStream::Put(const void* data, size_t count) {
  if (!f_ || !ok_) return;
  if (counted_ && fault::WriteFails()) {
    Failed(ENOSPC);
    return;
  }
  errno = 0;
  if (count && fwrite(data, 1, count, f_) != count) Failed(errno);
}

void OutStream::Put(const char* text) { Put(text, std::strlen(text)); }

MemoryStream::MemoryStream() {
  f_ = open_memstream(&data_, &size_);
  counted_ = false;
}

MemoryStream::~MemoryStream() {
  if (f_) fclose(f_);
  std::free(data_);
}

std::string MemoryStream::Text() {
  if (!f_ || fflush(f_) != 0) return std::string();
  try {
    return std::string(data_ ? data_ : "", size_);
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

ExportFile::ExportFile() = default;

ExportFile::~ExportFile() { Abandon(); }

bool ExportFile::Open(const char* path) {
  Abandon();
  ok_ = true;
  err_ = 0;
  Failure.clear();
  try {
    sink_ = std::make_unique<Sink>();
    Sink& s = *sink_;
    if (WrittenBehind(path)) {
      s.target = path;
      s.way = Kind::Memory;
      f_ = open_memstream(&s.data, &s.size);
      if (f_) return true;
      Failure = Reason(s.target, errno);
      sink_.reset();
      return false;
    }
    if (!OpenSink(s, path, &Failure)) {
      sink_.reset();
      return false;
    }
    f_ = s.f;
    return true;
  } catch (const std::bad_alloc&) {  // the sink, the path strings
    if (f_ && f_ != stdout) fclose(f_);
    f_ = nullptr;
    if (sink_) platform::DropNewFile(&sink_->file);
    sink_.reset();
    Failure.clear();
    return false;
  }
}

bool ExportFile::Close() {
  if (!f_ || !sink_) return false;
  Sink& s = *sink_;
  if (ok_ && fault::WriteFails()) Failed(ENOSPC);
  bool ok;
  if (s.way == Kind::Memory) {
    errno = 0;
    if (fclose(f_) != 0) Failed(errno);
    f_ = nullptr;
    ok = ok_;
    if (ok) {
      ok = QueueMemoryOutput(s);
    } else {
      Failure = Reason(s.target, err_);
      std::free(s.data);
      s.data = nullptr;
      s.size = 0;
    }
  } else {
    s.f = f_;
    ok = FinishSink(s, ok_, err_, SyncExportFiles, &Failure);
    f_ = nullptr;
  }
  sink_.reset();
  ok_ = true;  // ready for another output
  err_ = 0;
  if (!ok) return false;
  MarkSaved();  // a written export keeps the formula: no unsaved changes
  Failure.clear();
  return true;
}

void ExportFile::Abandon() {
  if (!f_ || !sink_) return;
  Sink& s = *sink_;
  if (s.way == Kind::Stdout)
    fflush(f_);
  else
    fclose(f_);
  f_ = nullptr;
  if (s.way == Kind::Memory) std::free(s.data);
  platform::DropNewFile(&s.file);
  sink_.reset();
  ok_ = true;
  err_ = 0;
  Failure.clear();
}
