// The picture stream of Deflate.h: greedy matches at three distances (1, 2
// and the row's), blocks of up to 65,536 symbols, each with Huffman codes made
// for it (lengths limited to 15 bits, codes complete as readers require).
#include "export/Deflate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr size_t MinMatch = 3, MaxMatch = 258, MaxDistance = 32768;
constexpr size_t BlockSymbols = 1u << 16;
constexpr int MaxBits = 15, MaxCodeLengthBits = 7;
constexpr int LitLenCodes = 286, DistCodes = 30, CodeLengthCodes = 19, EndOfBlock = 256;

constexpr std::array<uint16_t, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code-length code's lengths are written in.
constexpr std::array<uint8_t, 19> CodeLengthOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// The length code (0..28, symbol 257 + it) of each match length 3..258.
constexpr std::array<uint8_t, MaxMatch + 1> LengthCodes = [] {
  std::array<uint8_t, MaxMatch + 1> t{};
  for (size_t code = 0; code < LengthBase.size(); ++code)
    for (size_t len = LengthBase[code]; len < LengthBase[code] + (1u << LengthExtra[code]) && len <= MaxMatch; ++len)
      t[len] = static_cast<uint8_t>(code);
  t[MaxMatch] = 28;  // 258 has a code of its own (227 + 31 would be 258 too)
  return t;
}();

// The distance code of a distance 1..32768.
int DistCode(size_t dist) {
  int code = 0;
  while (code + 1 < DistCodes && DistBase[code + 1] <= dist) ++code;
  return code;
}

// Bits go out least significant first, as deflate packs them, through a
// buffer that goes to the string a few kilobytes at a time.
class BitWriter {
 public:
  explicit BitWriter(std::string* out) : out_(out) {}
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;
  void Put(uint32_t bits, int n) {
    acc_ |= static_cast<uint64_t>(bits) << count_;
    count_ += n;
    if (count_ >= 32) {
      if (used_ + 4 > sizeof buf_) Flush();
      for (int k = 0; k < 4; ++k) buf_[used_ + k] = static_cast<char>(acc_ >> (8 * k));
      used_ += 4;
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  // Pads to a whole byte and hands everything to the string.
  void Finish() {
    while (count_ > 0) {
      if (used_ == sizeof buf_) Flush();
      buf_[used_++] = static_cast<char>(acc_);
      acc_ >>= 8;
      count_ -= 8;
    }
    acc_ = 0;
    count_ = 0;
    Flush();
  }

 private:
  void Flush() {
    out_->append(buf_, used_);
    used_ = 0;
  }
  std::string* out_;
  uint64_t acc_ = 0;
  int count_ = 0;
  size_t used_ = 0;
  char buf_[4096];
};

// Code lengths of at most maxBits for the symbols with a frequency, the more
// frequent never longer: a Huffman code, its longest codes shortened as
// zlib's and miniz's encoders do (each step keeps the code complete).
void HuffmanLengths(const uint32_t* freq, int n, int maxBits, uint8_t* len) {
  std::fill(len, len + n, 0);
  // The leaves as frequency and symbol in one number, ordered by both.
  std::array<uint64_t, LitLenCodes> leaves;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (freq[i]) leaves[m++] = static_cast<uint64_t>(freq[i]) << 32 | static_cast<uint32_t>(i);
  if (m == 0) return;
  auto sym = [&](int k) { return static_cast<int>(leaves[k] & 0xFFFFFFFFu); };
  if (m == 1) {
    len[sym(0)] = 1;
    return;
  }
  std::sort(leaves.begin(), leaves.begin() + m);
  // The tree: nodes 0..m-1 the leaves in that order, then the joined nodes in
  // the order made (their weights never fall), the root last.
  std::array<uint64_t, 2 * LitLenCodes> weight;
  std::array<int, 2 * LitLenCodes> parent;
  for (int i = 0; i < m; ++i) weight[i] = leaves[i] >> 32;
  int leaf = 0, joined = m, next = m;
  auto lightest = [&] {
    if (leaf < m && (joined >= next || weight[leaf] <= weight[joined])) return leaf++;
    return joined++;
  };
  while (next < 2 * m - 1) {
    const int a = lightest(), b = lightest();
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = next;
    ++next;
  }
  std::array<int, 2 * LitLenCodes> depth;
  depth[2 * m - 2] = 0;
  for (int k = 2 * m - 3; k >= 0; --k) depth[k] = depth[parent[k]] + 1;
  std::array<uint32_t, MaxBits + 1> count{};
  for (int i = 0; i < m; ++i) ++count[std::min(depth[i], maxBits)];
  // Cut to maxBits: each step takes a code off the longest length and splits
  // a shorter one into two, one code-space unit less, until the code fits.
  uint32_t total = 0;
  for (int l = 1; l <= maxBits; ++l) total += count[l] << (maxBits - l);
  while (total != (1u << maxBits)) {
    --count[maxBits];
    for (int l = maxBits - 1; l > 0; --l)
      if (count[l]) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    --total;
  }
  int j = m;  // the most frequent get the shortest codes
  for (int l = 1; l <= maxBits; ++l)
    for (uint32_t c = count[l]; c > 0; --c) len[sym(--j)] = static_cast<uint8_t>(l);
}

// Each byte with its bits in the other order.
constexpr std::array<uint8_t, 256> ReversedByte = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned r = 0;
    for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
    t[v] = static_cast<uint8_t>(r);
  }
  return t;
}();

// Canonical codes of the lengths, bit-reversed for the writer.
void CanonicalCodes(const uint8_t* len, int n, uint16_t* code) {
  std::array<uint16_t, MaxBits + 2> count{}, next{};
  for (int i = 0; i < n; ++i) ++count[len[i]];
  count[0] = 0;
  uint32_t c = 0;
  for (int bits = 1; bits <= MaxBits; ++bits) {
    c = (c + count[bits - 1]) << 1;
    next[bits] = static_cast<uint16_t>(c);
  }
  for (int i = 0; i < n; ++i) {
    if (!len[i]) continue;
    const uint32_t v = next[len[i]]++;
    code[i] = static_cast<uint16_t>((ReversedByte[v & 0xFF] << 8 | ReversedByte[v >> 8]) >> (16 - len[i]));
  }
}

// Frequencies for an alphabet that must have two codes at least (a single
// code is incomplete, which some readers refuse): the first unused symbols
// get a count.
void AtLeastTwo(uint32_t* freq, int n) {
  int used = 0;
  for (int i = 0; i < n; ++i) used += freq[i] != 0;
  for (int i = 0; i < n && used < 2; ++i)
    if (!freq[i]) {
      freq[i] = 1;
      ++used;
    }
}

// A symbol of the block: a literal byte, or a match (bit 31) of a length
// (bits 0..8) at one of the three distances (bits 16..17).
constexpr uint32_t MatchFlag = 1u << 31;

struct Encoder {
  BitWriter bits;
  std::array<size_t, 3> dist;       // the three distances (0: not used)
  std::array<int, 3> distCode{};
  std::vector<uint32_t> symbols;

  // One block of the symbols gathered; the last one marked final.
  void Block(bool last) {
    std::array<uint32_t, LitLenCodes> litFreq{};
    std::array<uint32_t, DistCodes> distFreq{};
    for (uint32_t s : symbols) {
      if (s & MatchFlag) {
        ++litFreq[257 + LengthCodes[s & 0x1FF]];
        ++distFreq[distCode[(s >> 16) & 3]];
      } else {
        ++litFreq[s];
      }
    }
    litFreq[EndOfBlock] = 1;
    AtLeastTwo(litFreq.data(), LitLenCodes);
    AtLeastTwo(distFreq.data(), DistCodes);
    std::array<uint8_t, LitLenCodes> litLen{};
    std::array<uint8_t, DistCodes> distLen{};
    HuffmanLengths(litFreq.data(), LitLenCodes, MaxBits, litLen.data());
    HuffmanLengths(distFreq.data(), DistCodes, MaxBits, distLen.data());
    std::array<uint16_t, LitLenCodes> litCode{};
    std::array<uint16_t, DistCodes> distCodes{};
    CanonicalCodes(litLen.data(), LitLenCodes, litCode.data());
    CanonicalCodes(distLen.data(), DistCodes, distCodes.data());

    int hlit = LitLenCodes, hdist = DistCodes;
    while (hlit > 257 && !litLen[hlit - 1]) --hlit;
    while (hdist > 1 && !distLen[hdist - 1]) --hdist;
    // The two code-length lists as one, run-length coded: 16 repeats the
    // last length 3..6 times, 17 and 18 give 3..10 and 11..138 zeros.
    std::vector<uint8_t> lengths(litLen.begin(), litLen.begin() + hlit);
    lengths.insert(lengths.end(), distLen.begin(), distLen.begin() + hdist);
    std::vector<std::pair<uint8_t, uint8_t>> coded;  // symbol, extra bits' value
    for (size_t i = 0; i < lengths.size();) {
      const uint8_t v = lengths[i];
      size_t run = 1;
      while (i + run < lengths.size() && lengths[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        while (run >= 11) {
          const size_t r = std::min<size_t>(run, 138);
          coded.push_back({18, static_cast<uint8_t>(r - 11)});
          run -= r;
        }
        if (run >= 3) {
          coded.push_back({17, static_cast<uint8_t>(run - 3)});
          run = 0;
        }
      } else {
        coded.push_back({v, 0});
        --run;
        while (run >= 3) {
          const size_t r = std::min<size_t>(run, 6);
          coded.push_back({16, static_cast<uint8_t>(r - 3)});
          run -= r;
        }
      }
      for (; run > 0; --run) coded.push_back({v, 0});
    }
    std::array<uint32_t, CodeLengthCodes> clFreq{};
    for (const auto& c : coded) ++clFreq[c.first];
    AtLeastTwo(clFreq.data(), CodeLengthCodes);
    std::array<uint8_t, CodeLengthCodes> clLen{};
    std::array<uint16_t, CodeLengthCodes> clCode{};
    HuffmanLengths(clFreq.data(), CodeLengthCodes, MaxCodeLengthBits, clLen.data());
    CanonicalCodes(clLen.data(), CodeLengthCodes, clCode.data());
    int hclen = CodeLengthCodes;
    while (hclen > 4 && !clLen[CodeLengthOrder[hclen - 1]]) --hclen;

    bits.Put(last ? 1 : 0, 1);
    bits.Put(2, 2);  // dynamic Huffman codes
    bits.Put(static_cast<uint32_t>(hlit - 257), 5);
    bits.Put(static_cast<uint32_t>(hdist - 1), 5);
    bits.Put(static_cast<uint32_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) bits.Put(clLen[CodeLengthOrder[i]], 3);
    for (const auto& c : coded) {
      bits.Put(clCode[c.first], clLen[c.first]);
      if (c.first == 16) bits.Put(c.second, 2);
      else if (c.first == 17) bits.Put(c.second, 3);
      else if (c.first == 18) bits.Put(c.second, 7);
    }
    // Each match length's code with its extra bits, and each distance's, as
    // one piece of at most 20 and 28 bits.
    std::array<uint32_t, MaxMatch + 1> lenBits{};
    std::array<uint8_t, MaxMatch + 1> lenCount{};
    for (size_t len = MinMatch; len <= MaxMatch; ++len) {
      const unsigned lc = LengthCodes[len];
      lenBits[len] = litCode[257 + lc] | (static_cast<uint32_t>(len - LengthBase[lc]) << litLen[257 + lc]);
      lenCount[len] = static_cast<uint8_t>(litLen[257 + lc] + LengthExtra[lc]);
    }
    std::array<uint32_t, 3> distBits{};
    std::array<uint8_t, 3> distCount{};
    for (size_t k = 0; k < 3; ++k) {
      if (!dist[k]) continue;
      const int dc = distCode[k];
      distBits[k] = distCodes[dc] | (static_cast<uint32_t>(dist[k] - DistBase[dc]) << distLen[dc]);
      distCount[k] = static_cast<uint8_t>(distLen[dc] + DistExtra[dc]);
    }
    for (uint32_t s : symbols) {
      if (s & MatchFlag) {
        const unsigned len = s & 0x1FF, k = (s >> 16) & 3;
        bits.Put(lenBits[len], lenCount[len]);
        bits.Put(distBits[k], distCount[k]);
      } else {
        bits.Put(litCode[s], litLen[s]);
      }
    }
    bits.Put(litCode[EndOfBlock], litLen[EndOfBlock]);
    symbols.clear();
  }
};

// The zlib stream's Adler-32 checksum of the bytes, summed as the symbols are
// made: a run of one byte value in one step. The sums are reduced modulo
// 65521 every so many symbols; in between they stay far below 2^64 (a symbol
// adds at most 258 * 255 to a, and 258 times a plus 258 * 259 / 2 * 255 to b).
struct Adler {
  static constexpr uint64_t Base = 65521;
  static constexpr unsigned SymbolsPerReduce = 1024;
  uint64_t a = 1, b = 0;
  unsigned symbols = 0;
  void Byte(unsigned char v) {
    a += v;
    b += a;
  }
  // len bytes, 16 at a time: b gains 16 times a and each byte times its
  // distance from the chunk's end, sums the compiler makes in vector code.
  void Bytes(const unsigned char* p, size_t len) {
    size_t k = 0;
    for (; k + 16 <= len; k += 16) {
      uint32_t s = 0, w = 0;
      for (unsigned j = 0; j < 16; ++j) {
        s += p[k + j];
        w += (16 - j) * p[k + j];
      }
      b += 16 * a + w;
      a += s;
    }
    for (; k < len; ++k) Byte(p[k]);
  }
  // len bytes alternating v0 and v1 (v0 first), as a match two bytes back
  // gives: b gains len times a and each value times the sum of its bytes'
  // distances from the end (len, len - 2, ... and len - 1, len - 3, ...).
  void Pairs(unsigned char v0, unsigned char v1, size_t len) {
    const size_t n0 = (len + 1) / 2, n1 = len / 2;
    const uint64_t w0 = n0 * (len - n0 + 1), w1 = n1 * (len - n1);  // len + (len - 2) + ... ; (len - 1) + ...
    b += len * a + v0 * w0 + v1 * w1;
    a += v0 * n0 + v1 * n1;
  }
  // len bytes of value v: b gains len times a before them plus v (1 + 2 + ... + len).
  void Run(unsigned char v, size_t len) {
    b += len * a + v * (len * (len + 1) / 2);
    a += v * len;
  }
  void Reduce() {
    a %= Base;
    b %= Base;
    symbols = 0;
  }
};

// How many bytes from p on equal those from q on, up to max.
inline size_t MatchLength(const unsigned char* p, const unsigned char* q, size_t max) {
  size_t k = 0;
  while (k + 8 <= max) {
    uint64_t a, b;
    std::memcpy(&a, p + k, 8);
    std::memcpy(&b, q + k, 8);
    if (a != b) return k + static_cast<size_t>(__builtin_ctzll(a ^ b) / 8);  // little-endian loads
    k += 8;
  }
  while (k < max && p[k] == q[k]) ++k;
  return k;
}

}  // namespace

bool ZlibPictureStream(const unsigned char* data, size_t n, size_t rowBytes, std::string* out) {
  static_assert(sizeof(uint64_t) == 8);
  Adler sum;
  try {
    out->push_back(static_cast<char>(0x78));  // deflate, 32 KB window
    out->push_back(static_cast<char>(0x01));  // fastest-compression flag; header check
    Encoder e{BitWriter(out), {1, 2, rowBytes > 2 && rowBytes <= MaxDistance ? rowBytes : 0}, {}, {}};
    for (size_t k = 0; k < 3; ++k) e.distCode[k] = e.dist[k] ? DistCode(e.dist[k]) : 0;
    e.symbols.reserve(std::min(n + 1, BlockSymbols));
    for (size_t i = 0; i < n;) {
      const size_t max = std::min(MaxMatch, n - i);
      size_t best = 0, which = 0;
      if (max >= MinMatch)
        for (size_t k = 0; k < 3 && best < max; ++k) {
          const size_t d = e.dist[k];
          if (!d || d > i) continue;
          const unsigned char* p = data + i;
          const unsigned char* q = p - d;
          if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) continue;  // most tries end here
          const size_t len = MatchLength(p, q, max);
          if (len > best) {
            best = len;
            which = k;
          }
        }
      if (best >= MinMatch) {
        e.symbols.push_back(MatchFlag | static_cast<uint32_t>(which << 16) | static_cast<uint32_t>(best));
        if (which == 0) {
          sum.Run(data[i], best);
        } else if (which == 1) {
          sum.Pairs(data[i], data[i + 1], best);
        } else {
          sum.Bytes(data + i, best);
        }
        i += best;
      } else {
        sum.Byte(data[i]);
        e.symbols.push_back(data[i]);
        ++i;
      }
      if (++sum.symbols == Adler::SymbolsPerReduce) sum.Reduce();
      if (e.symbols.size() == BlockSymbols) e.Block(i == n);
      else if (i == n) e.Block(true);
    }
    if (n == 0) e.Block(true);
    e.bits.Finish();
    sum.Reduce();
    const uint32_t a = static_cast<uint32_t>(sum.b << 16 | sum.a);
    const char tail[4] = {static_cast<char>(a >> 24), static_cast<char>(a >> 16), static_cast<char>(a >> 8),
                          static_cast<char>(a)};
    out->append(tail, 4);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
