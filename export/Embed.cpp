// The formula carried inside exports (formats in export/Embed.h): the payload
// and comment lines the writers add, and the reader that Load uses to find the
// formula again in an EPS, LaTeX, SVG, PNG or PDF file.
#include "export/Embed.h"

#include <cstdint>
#include <cstring>

#include "formula/File.h"

namespace {

constexpr size_t LineChars = 72;

// Marks where a payload ends in the raw bytes of a PDF, so the padding sign "=" counts as part of
// it.
bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// The last step for each container: only the base64 is checked here, so Found does not promise
// that the text is a valid formula.
Embedded Decode(const std::string& payload, std::string* json, std::string* error) {
  if (!Base64Decode(payload, json)) {
    *error = "the embedded formula is damaged (not base64)";
    return Embedded::Damaged;
  }
  return Embedded::Found;
}

// EPS and LaTeX: the comment lines between the begin and end lines.
Embedded FromCommentLines(const std::string& text, size_t begin, std::string* json, std::string* error) {
  // The payload starts after the begin line's line end. When the file stops before one, the loop
  // is skipped and the formula counts as damaged.
  size_t pos = text.find('\n', begin);
  std::string payload;
  while (pos != std::string::npos) {
    const size_t start = pos + 1;
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Files with CR LF line ends read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Must be tested before the line is added: the end line starts with "%" too and would
    // otherwise join the payload.
    if (line == EmbedEndLine) return Decode(payload, json, error);
    if (line.empty() || line[0] != '%') break;
    payload += line.substr(1);
    pos = end;
  }
  *error = "the embedded formula is damaged (its end line is missing)";
  return Embedded::Damaged;
}

// SVG: the text of the <vurk2:formula> element.
Embedded FromSvg(const std::string& text, size_t open, std::string* json, std::string* error) {
  const size_t gt = text.find('>', open);
  const size_t close = gt == std::string::npos ? gt : text.find("</vurk2:formula>", gt);
  if (close == std::string::npos) {
    *error = "the embedded formula is damaged (its element is not closed)";
    return Embedded::Damaged;
  }
  return Decode(text.substr(gt + 1, close - gt - 1), json, error);
}

// The CRC-32 that PNG chunks use, bit by bit. 0 - (c & 1) is all ones when the low bit is set and
// 0 otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const unsigned char* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// PNG numbers have the high byte first. The casts come before the shifts because a byte of 128 or
// more, promoted to int, would not fit when shifted by 24.
uint32_t Be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// PNG: the chunk list, up to IEND; the iTXt chunk with our keyword.
Embedded FromPng(const std::string& text, std::string* json, std::string* error) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  size_t pos = 8;
  // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each.
  while (pos + 12 <= text.size()) {
    const uint32_t len = Be32(b + pos);
    // Compared by subtraction, which cannot wrap since the loop condition holds pos + 12 within
    // the file.
    if (len > text.size() - pos - 12) break;
    const std::string type = text.substr(pos + 4, 4);
    if (type == "IEND") return Embedded::None;
    const size_t data = pos + 8;
    // The closing zero is part of the comparison, so a longer keyword that merely begins like ours
    // does not match.
    const std::string key = std::string(EmbedKeyword) + '\0';
    if (type == "iTXt" && len >= key.size() && text.compare(data, key.size(), key) == 0) {
      // The checksum covers the type and the data but not the length field, hence the start at pos
      // + 4 and len + 4 bytes.
      if (Crc32(b + pos + 4, len + 4) != Be32(b + data + len)) {
        *error = "the embedded formula is damaged (bad chunk checksum)";
        return Embedded::Damaged;
      }
      // keyword\0, compression flag and method, language\0, translated keyword\0, text
      size_t p = data + key.size();
      const size_t stop = data + len;
      if (p + 2 > stop || b[p] != 0) {
        *error = "the embedded formula is damaged (compressed or cut short)";
        return Embedded::Damaged;
      }
      p += 2;
      // Skips the language and the translated keyword, each up to its zero byte; when both are
      // empty this moves p by 2.
      for (int field = 0; field < 2; ++field) {
        while (p < stop && b[p] != 0) ++p;
        if (p >= stop) {
          *error = "the embedded formula is damaged (cut short)";
          return Embedded::Damaged;
        }
        ++p;
      }
      // The text has no zero at its end; it runs to the end of the chunk's data.
      return Decode(text.substr(p, stop - p), json, error);
    }
    pos = data + len + 4;
  }
  *error = "the PNG file is damaged (its chunks are cut short)";
  return Embedded::Damaged;
}

}  // namespace

std::string EmbeddedFormulaPayload(const FormelStruct& formel) { return Base64Encode(FormulaToJson(formel, true)); }

std::vector<std::string> EmbeddedFormulaLines(const FormelStruct& formel) {
  const std::string payload = EmbeddedFormulaPayload(formel);
  std::vector<std::string> lines;
  // The 3 are the begin line, the end line and a last shorter one: 100 characters give 100 / 72 +
  // 3 = 4 lines, two of them payload.
  lines.reserve(payload.size() / LineChars + 3);
  lines.push_back(EmbedBeginLine);
  for (size_t i = 0; i < payload.size(); i += LineChars) lines.push_back("%" + payload.substr(i, LineChars));
  lines.push_back(EmbedEndLine);
  return lines;
}

// The first form recognised decides: if its payload is damaged, the later forms are not tried.
// *error is left alone when the result is None.
Embedded ExtractEmbeddedFormula(const std::string& text, std::string* json, std::string* error) {
  if (text.size() >= 8 && text.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) return FromPng(text, json, error);
  // The begin line at the start of a line.
  for (size_t at = text.find(EmbedBeginLine); at != std::string::npos; at = text.find(EmbedBeginLine, at + 1)) {
    const size_t after = at + std::strlen(EmbedBeginLine);
    // The marker must fill its line, so one quoted within a line, or one going on as "Begin 10",
    // is passed over and the search continues.
    if ((at == 0 || text[at - 1] == '\n') && (after == text.size() || text[after] == '\n' || text[after] == '\r'))
      return FromCommentLines(text, at, json, error);
  }
  const size_t svg = text.find("<vurk2:formula");
  if (svg != std::string::npos) return FromSvg(text, svg, json, error);
  // A PDF writer able to set its own information entries: /Vurk2Formula (PAYLOAD).
  const size_t key = text.find("/Vurk2Formula");
  if (key != std::string::npos) {
    // 13 is the length of "/Vurk2Formula".
    size_t open = key + 13;
    while (open < text.size() && (text[open] == ' ' || text[open] == '\r' || text[open] == '\n')) ++open;
    // Base64 has no parenthesis or backslash, so the first ")" closes the string and no escapes
    // need undoing.
    const size_t close = open < text.size() && text[open] == '(' ? text.find(')', open) : std::string::npos;
    if (close == std::string::npos) {
      *error = "the embedded formula is damaged (its /Vurk2Formula string is not closed)";
      return Embedded::Damaged;
    }
    return Decode(text.substr(open + 1, close - open - 1), json, error);
  }
  const std::string word = std::string(EmbedKeyword) + ":";
  const size_t pdf = text.find(word);
  if (pdf != std::string::npos) {
    size_t end = pdf + word.size();
    while (end < text.size() && IsBase64Char(text[end])) ++end;
    return Decode(text.substr(pdf + word.size(), end - pdf - word.size()), json, error);
  }
  return Embedded::None;
}
