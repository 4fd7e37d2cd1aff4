// The one UTF-8 decoder (and encoder) of the program: the key scripts, the
// LaTeX reader, the JSON dump and the tests read UTF-8 text through it, the
// LaTeX and MathML writers write code points through EncodeUtf8. It takes exactly
// the well-formed sequences of RFC 3629: no overlong forms, no surrogates
// (U+D800 to U+DFFF), nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads the code point that starts at s[*pos] into *cp and moves *pos past
// it. On a malformed or truncated sequence (or *pos at the end) it returns
// false and leaves *pos and *cp unchanged: the caller decides whether to stop
// or to skip the one byte at *pos and go on.
inline bool DecodeUtf8(std::string_view s, size_t* pos, char32_t* cp) {
  const size_t i = *pos;
  if (i >= s.size()) return false;
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *cp = c;
    *pos = i + 1;
    return true;
  }
  size_t len;
  char32_t v, min;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return false;  // a continuation byte, C0, C1 or F5 to FF
  }
  if (s.size() - i < len) return false;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return false;
    v = v << 6 | (cc & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  *cp = v;
  *pos = i + len;
  return true;
}

// Whether all of s is well-formed UTF-8.
inline bool IsUtf8(std::string_view s) {
  char32_t cp;
  for (size_t i = 0; i < s.size();)
    if (!DecodeUtf8(s, &i, &cp)) return false;
  return true;
}

// Appends the UTF-8 form of code point cp (at most U+10FFFF) to *out.
inline void EncodeUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += (char)cp;
  } else if (cp < 0x800) {
    *out += (char)(0xC0 | (cp >> 6));
    *out += (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += (char)(0xE0 | (cp >> 12));
    *out += (char)(0x80 | ((cp >> 6) & 0x3F));
    *out += (char)(0x80 | (cp & 0x3F));
  } else {
    *out += (char)(0xF0 | (cp >> 18));
    *out += (char)(0x80 | ((cp >> 12) & 0x3F));
    *out += (char)(0x80 | ((cp >> 6) & 0x3F));
    *out += (char)(0x80 | (cp & 0x3F));
  }
}
