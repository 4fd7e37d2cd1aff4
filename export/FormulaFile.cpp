// Save and Load of whole formulas: the .vurk text through the exports'
// temporary-file-and-rename output, and the reading of a .vurk file or of an
// export's carried formula with every check of the file format. Called by
// the shell's file commands and the batch converter.
#include "export/FormulaFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "display/Fonts.h"
#include "editor/FileOps.h"
#include "export/Embed.h"
#include "export/OutFile.h"
#include "formula/File.h"

namespace {

// The whole file, refused unread when it is not a regular file or too large.
bool ReadWhole(const std::string& path, std::string* text, std::string* what) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *what = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    *what = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *what = "not a regular file";
    ok = false;
  } else if (static_cast<unsigned long long>(st.st_size) > MaxFileBytes) {
    *what = "larger than " + std::to_string(MaxFileBytes >> 20) + " MB";
    ok = false;
  }
  text->clear();
  char buf[65536];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *what = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (text->size() + static_cast<size_t>(n) > MaxFileBytes) {  // grew while read
      *what = "larger than " + std::to_string(MaxFileBytes >> 20) + " MB";
      ok = false;
    } else {
      text->append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  return ok;
}

// A .vurk text starts with its JSON object (blanks and a byte order mark aside).
bool LooksLikeJson(const std::string& text) {
  size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i < text.size() && text[i] == '{';
}

bool LooksLikeBmp(const std::string& text) { return text.size() >= 26 && text[0] == 'B' && text[1] == 'M'; }

}  // namespace

namespace {
// A refused save's message: nothing of the file was written.
std::string NotWritten(const std::string& path, const std::string& what) {
  return "Cannot save " + path + ": " + what + "; nothing was written";
}
}  // namespace

std::string StoreRefusal(const std::string& path) {
  try {
    const std::string limit = FileLimitError(*Formel, 0);
    return limit.empty() ? limit : NotWritten(path, limit);
  } catch (const std::bad_alloc&) {
    return NotWritten(path, "not enough memory");
  }
}

bool SaveFormulaFile(const std::string& path, std::string* error) {
  // A formula the reader would refuse is not written: the user would
  // believe the work saved. Memory that runs out while the text is made
  // leaves the old file as it was.
  std::string text, limit;
  *error = StoreRefusal(path);
  if (!error->empty()) return false;
  try {
    text = FormulaToJson(Formular);
    limit = FileLimitError(Formular, text.size());
  } catch (const std::bad_alloc&) {
    *error = NotWritten(path, "not enough memory");
    return false;
  }
  if (!limit.empty()) {
    *error = NotWritten(path, limit);
    return false;
  }
  ExportFile out;
  if (!out.Open(path.c_str())) {
    *error = "Cannot save " + path + ": " + std::strerror(errno);
    return false;
  }
  out.Put(text);
  if (!out.Close()) {
    *error = "Cannot save " + path + ": " + WriteErrorText;
    return false;
  }
  FormulaFileName = path;
  MarkSaved();
  return true;
}

bool ReadFormulaFile(const std::string& path, FormelStruct* out, bool* isVurk, std::string* error,
                     std::vector<std::string>* warnings) {
  *out = {nullptr, 0};
  *isVurk = false;
  std::string text, json, what;
  bool ok = ReadWhole(path, &text, &what);
  if (ok && LooksLikeJson(text)) {
    *isVurk = true;
    json.swap(text);
  } else if (ok && LooksLikeBmp(text)) {
    what = "a BMP file cannot hold a formula (load its .vurk file, or an EPS, LaTeX, PNG, SVG or PDF export)";
    ok = false;
  } else if (ok) {
    switch (ExtractEmbeddedFormula(text, &json, &what)) {
      case Embedded::Found: break;
      case Embedded::None: what = "no formula in this file (neither a .vurk file nor an export carrying one)"; ok = false; break;
      case Embedded::Damaged: ok = false; break;
    }
  }
  std::vector<std::string> notes;
  if (ok) ok = FormulaFromJson(json, out, &what, &notes, Heights);
  if (!ok) {
    *error = "Cannot load " + path + ": " + what;
    return false;
  }
  if (warnings)
    for (const std::string& n : notes) warnings->push_back(path + ": " + n);
  return true;
}

bool LoadFormulaFile(const std::string& path, std::string* error, std::vector<std::string>* warnings) {
  FormelStruct fresh;
  bool isVurk;
  if (!ReadFormulaFile(path, &fresh, &isVurk, error, warnings)) return false;
  ReplaceFormula(fresh);
  FormulaFileName = isVurk ? path : std::string();
  MarkSaved();
  return true;
}
