// The PNG writer's own zlib streams, read back by zlib itself: every byte
// and the checksum must come back, whatever the data's shape (runs, rows that
// repeat, bytes no match finds, symbol counts so uneven that a plain Huffman
// code would need codes longer than deflate allows, several blocks).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/Deflate.h"

namespace {

std::vector<unsigned char> Inflate(const std::string& stream, size_t expected) {
  std::vector<unsigned char> out(expected + 16);
  uLongf size = out.size();
  const int rc = uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size());
  EXPECT_EQ(rc, Z_OK);
  out.resize(rc == Z_OK ? size : 0);
  return out;
}

// A fixed pseudo-random sequence (the test must not change between runs).
uint32_t Next(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

struct Case {
  const char* name;
  std::vector<unsigned char> data;
  size_t rowBytes;
  double maxRatio;  // stream size at most this share of the data; 0: at most 1.25 times zlib's fastest level
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"empty", {}, 0, 1});
  cases.push_back({"one byte", {42}, 0, 1});
  cases.push_back({"zeros", std::vector<unsigned char>(100000, 0), 0, 0});
  {
    // Rows of grey and alpha (filter byte, pixels), as a formula's picture
    // has them: a bar, a ring with soft edges, the rest transparent.
    const int w = 300, h = 200;
    const size_t row = 1 + 2 * (size_t)w;
    std::vector<unsigned char> d(row * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int a = (x >= 40 && x < 48 && y > 20 && y < 180) ? 255 : 0;
        const int dx = x - 180, dy = y - 100, r2 = dx * dx + dy * dy;
        const int edge = std::abs(r2 - 60 * 60) / 8;  // a ring of radius 60, about 7 pixels wide
        if (edge < 255) a = std::max(a, 255 - edge);
        d[y * row + 1 + 2 * x + 1] = (unsigned char)a;
      }
    cases.push_back({"picture rows", d, row, 0});
  }
  {
    uint32_t s = 7;
    std::vector<unsigned char> d(200000);  // several blocks of literals
    for (auto& b : d) b = (unsigned char)Next(s);
    cases.push_back({"random bytes", d, 0, 1.01});
  }
  {
    // Byte k appears Fib(k + 1) times, shuffled: the Huffman code of these
    // counts is deeper than 15 bits.
    std::vector<unsigned char> d;
    uint64_t a = 1, b = 1;
    for (int k = 0; k < 26; ++k) {
      d.insert(d.end(), a, (unsigned char)(k * 9));
      const uint64_t c = a + b;
      a = b;
      b = c;
    }
    uint32_t s = 11;
    for (size_t i = d.size() - 1; i > 0; --i) std::swap(d[i], d[Next(s) % (i + 1)]);
    cases.push_back({"uneven counts", d, 0, 1});
  }
  return cases;
}

TEST(Deflate, ZlibReadsBackEveryShape) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string stream;
    ASSERT_TRUE(ZlibPictureStream(c.data.data(), c.data.size(), c.rowBytes, &stream));
    EXPECT_EQ(Inflate(stream, c.data.size()), c.data);
    double limit = c.maxRatio * (double)c.data.size() + 64;
    if (c.maxRatio == 0) {
      uLongf size = compressBound(c.data.size());
      std::vector<Bytef> z(size);
      ASSERT_EQ(compress2(z.data(), &size, c.data.data(), c.data.size(), 1), Z_OK);
      limit = 1.25 * (double)size;
    }
    EXPECT_LE((double)stream.size(), limit);
  }
}

TEST(Deflate, AppendsToWhatIsThere) {
  std::string out = "head";
  const std::vector<unsigned char> d(1000, 7);
  ASSERT_TRUE(ZlibPictureStream(d.data(), d.size(), 0, &out));
  ASSERT_EQ(out.compare(0, 4, "head"), 0);
  EXPECT_EQ(Inflate(out.substr(4), d.size()), d);
}

}  // namespace
