// The colour names of xcolor's base set, with the values xcolor gives them
// (each component of 0, 0.25, 0.5, 0.75 or 1 rounded to 8 bits), and the
// reading of its colour models (formula/Colors.h).
#include "formula/Colors.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

struct NamedColor {
  const char* name;
  unsigned rgb;
};

// No two entries share a value, so ColorName gives back the very name ColorByName read. Both
// search from the front, so an added duplicate would be hidden behind the earlier entry.
constexpr NamedColor Named[] = {
    {"black", 0x000000},  {"white", 0xFFFFFF},     {"red", 0xFF0000},       {"green", 0x00FF00},
    {"blue", 0x0000FF},   {"cyan", 0x00FFFF},      {"magenta", 0xFF00FF},   {"yellow", 0xFFFF00},
    {"gray", 0x808080},   {"darkgray", 0x404040},  {"lightgray", 0xBFBFBF}, {"brown", 0xBF8040},
    {"lime", 0xBFFF00},   {"olive", 0x808000},     {"orange", 0xFF8000},    {"pink", 0xFFBFBF},
    {"purple", 0xBF0040}, {"teal", 0x008080},      {"violet", 0x800080},
};

std::string_view Trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n')) v.remove_suffix(1);
  return v;
}

// The comma-separated numbers of a value, exactly `count` of them, each
// within [0, hi].
bool Numbers(std::string_view value, int count, double hi, double* out) {
  int n = 0;
  while (true) {
    const size_t comma = value.find(',');
    // Without a comma, substr takes all that is left. The copy into a string gives strtod the
    // closing NUL that a view need not have.
    const std::string part(Trim(value.substr(0, comma)));
    // An empty part refuses "", "1,,0" and a trailing comma; the count test keeps a surplus number
    // from being written past `out`.
    if (part.empty() || n == count) return false;
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    // Anything left after the number refuses it, and the negated range test also refuses NaN, for
    // which both comparisons are false.
    if (*end || !(v >= 0 && v <= hi)) return false;
    out[n++] = v;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return n == count;
}

unsigned Byte(double v) { return (unsigned)std::lround(v * 255); }

}  // namespace

bool ColorByName(std::string_view name, unsigned* rgb) {
  name = Trim(name);
  for (const NamedColor& c : Named)
    if (name == c.name) {
      *rgb = c.rgb;
      return true;
    }
  return false;
}

const char* ColorName(unsigned rgb) {
  for (const NamedColor& c : Named)
    if (c.rgb == rgb) return c.name;
  return nullptr;
}

bool ColorFromSpec(std::string_view model, std::string_view value, unsigned* rgb) {
  model = Trim(model);
  double v[3];
  if (model.empty()) return ColorByName(value, rgb);
  // When the numbers cannot be read, control falls through the other models, which cannot match,
  // to the final false.
  if (model == "rgb" && Numbers(value, 3, 1, v)) {
    *rgb = Byte(v[0]) << 16 | Byte(v[1]) << 8 | Byte(v[2]);
    return true;
  }
  if (model == "RGB" && Numbers(value, 3, 255, v)) {
    *rgb = (unsigned)std::lround(v[0]) << 16 | (unsigned)std::lround(v[1]) << 8 | (unsigned)std::lround(v[2]);
    return true;
  }
  if (model == "gray" && Numbers(value, 1, 1, v)) {
    *rgb = Byte(v[0]) * 0x010101;
    return true;
  }
  if (model == "HTML") {
    value = Trim(value);
    // Six digits fill exactly 24 bits; a leading '#' or a short form is refused.
    if (value.size() != 6) return false;
    unsigned x = 0;
    for (char c : value) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      x = x << 4 | (unsigned)d;
    }
    *rgb = x;
    return true;
  }
  return false;
}
