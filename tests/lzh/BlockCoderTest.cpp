// The stream format to the bit: exact vectors, hand-built streams, the
// Huffman construction's tie-breaks and length limit, the block buffer's
// fallback sizes.

#include <gtest/gtest.h>

#include <sstream>

#include "BitString.h"
#include "LhaDecoder.h"
#include "TestData.h"
#include "lzh/BlockCoder.h"
#include "lzh/CompressBytes.h"
#include "lzh/HuffmanCode.h"

namespace zentrova {
namespace {

// Hand-built bit streams here are laid out field by field, as the format
// reads them; the formatter would give every call a line of its own.
// clang-format off

using test::BitString;
using test::Bytes;
using test::Compress;
using test::FromText;

TEST(Lh5Stream, VectorsHoldToTheByte) {
  struct Case {
    const char* name;
    std::string input;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty input: empty stream", "", {}},
      // Item count 1; table code as single symbol 0; main code as single
      // symbol 0x41; distance code as single class 0; the literal takes no bits.
      {"single byte 0x41", "A", {0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00}},
      {"three bytes 0x41: three literals", "AAA", {0x00, 0x03, 0x00, 0x00, 0x04, 0x10, 0x00}},
      // a, b, c, then a match of 6 at distance 3: 85 bits, and nothing after
      // the byte that completes them.
      {"abcabcabc",
       "abcabcabc",
       {0x00, 0x04, 0x28, 0x05, 0x30, 0x41, 0x37, 0x91, 0x70, 0x21, 0xb0}},
      // a, b, c, d, then the shortest match there is (3 bytes at distance 4),
      // then e: six items, where literals alone would take eight.
      {"the shortest match",
       "abcdabce",
       {0x00, 0x06, 0x30, 0x09, 0x46, 0x03, 0x13, 0x4f, 0x48, 0x60, 0x14, 0xa3, 0xf8}},
      // Seven literals whose block takes exactly 128 bits: no padding byte follows.
      {"stream ending on a byte boundary",
       "agmsyek",
       {0x00, 0x07, 0x33, 0x51, 0x84, 0xf5, 0xc4, 0xd4, 0x0d, 0xf0, 0x32, 0x24, 0x40, 0x04,
        0x5d, 0xdc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compress(FromText(c.input)), c.expected);
  }
}

// Streams written field by field from the format, for cases whose every
// code can be worked out by hand.
TEST(Lh5Stream, MatchesHandBuiltStreams) {
  struct Case {
    const char* name;
    Bytes input;
    BitString expected;
  };
  Bytes allBytes(256);
  for (unsigned i = 0; i < 256; ++i) allBytes[i] = static_cast<std::uint8_t>(i);

  // Every byte value once: every literal gets length 8, so the table code is
  // the single symbol 10 and the main lengths cost no bits; the literal codes
  // are the byte values themselves. 2091 bits: 262 bytes.
  BitString everyLiteral;
  everyLiteral.Field(16, 256).Field(5, 0).Field(5, 10).Field(9, 256).Field(4, 0).Field(4, 0);
  for (unsigned value = 0; value < 256; ++value) everyLiteral.Field(8, value);

  // A literal and a match of 9 at distance value 0: main symbols 65 and 262
  // with codes 0 and 1; table symbols 2 (a run of 20 or more zeros) and 3
  // (length 1) with codes 0 and 1.
  BitString tenA;
  tenA.Field(16, 2)
      .Field(5, 4).Field(3, 0).Field(3, 0).Field(3, 1).Field(2, 0).Field(3, 1)  // table lengths
      .Field(9, 263)
      .Code("0").Field(9, 65 - 20).Code("1")     // zeros 0..64, length of 65
      .Code("0").Field(9, 196 - 20).Code("1")    // zeros 66..261, length of 262
      .Field(4, 0).Field(4, 0)                   // distance: the single class 0
      .Code("0").Code("1");                      // the literal, the match (no distance bits)

  // Literals 'a' (97) and 'u' (117) with the 19 zero lengths 98..116 between:
  // table symbol 0, then symbol 1 with 15. Table code: 3 -> 0, 2 -> 10,
  // 0 -> 110, 1 -> 111 (counts 1, 1, 1, 2 over symbols 0..3).
  BitString nineteenZeros;
  nineteenZeros.Field(16, 2)
      .Field(5, 4).Field(3, 3).Field(3, 3).Field(3, 2).Field(2, 0).Field(3, 1)
      .Field(9, 118)
      .Code("10").Field(9, 97 - 20).Code("0")    // zeros 0..96, length of 'a'
      .Code("110").Code("111").Field(4, 15)      // the run of exactly 19 zeros
      .Code("0")                                 // length of 'u'
      .Field(4, 0).Field(4, 0)                   // no match
      .Code("0").Code("1");

  const Case cases[] = {
      {"256 literals equally often", allBytes, everyLiteral},
      {"ten bytes 0x41", Bytes(10, 0x41), tenA},
      {"a run of exactly 19 zero main lengths", FromText("au"), nineteenZeros},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compress(c.input), c.expected.Bytes());
  }
  EXPECT_EQ(everyLiteral.Bytes().size(), 262u);
}

TEST(HuffmanCode, BuildsLimitedCanonicalCodes) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> counts;
    unsigned expectedRoot;  // below n: a code of one symbol (or none)
    std::vector<std::uint8_t> expectedLengths;
    std::vector<std::uint16_t> expectedCodes;  // checked only for symbols with a length
  };
  const Case cases[] = {
      {"no symbol used", {0, 0, 0}, 0, {0, 0, 0}, {}},
      {"one symbol: itself, zero bits", {0, 0, 5}, 2, {0, 0, 0}, {}},
      {"ties: the heap keeps the earlier entry on top", {1, 1, 1, 2}, 6, {3, 3, 2, 1},
       {0b110, 0b111, 0b10, 0b0}},
      // The first 19 Fibonacci numbers make a tree 18 levels deep; limiting
      // to 16 bits moves codes until the Kraft sum is exactly 65536.
      {"Fibonacci counts limited to 16 bits",
       {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4181},
       36,
       {16, 16, 16, 16, 15, 15, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto n = static_cast<unsigned>(c.counts.size());
    std::vector<std::uint16_t> counts(2 * n - 1, 0);
    std::copy(c.counts.begin(), c.counts.end(), counts.begin());
    std::vector<std::uint8_t> lengths(n, 0xFF);
    std::vector<std::uint16_t> codes(n, 0xFFFF);
    HuffmanCodeBuilder builder;
    EXPECT_EQ(builder.BuildCode(n, counts.data(), lengths.data(), codes.data()), c.expectedRoot);
    EXPECT_EQ(lengths, c.expectedLengths);
    if (c.expectedRoot < n) {
      EXPECT_EQ(codes[c.expectedRoot], 0);
    }
    for (std::size_t s = 0; s < c.expectedCodes.size(); ++s) EXPECT_EQ(codes[s], c.expectedCodes[s]);
    std::uint32_t kraft = 0;
    for (const auto length : lengths) kraft += length != 0 ? 1u << (16 - length) : 0u;
    if (c.expectedRoot >= n) {
      EXPECT_EQ(kraft, 65536u);
    }
  }
}

// Canonical codes of a limited code are consecutive within a length and
// prefix-free across lengths.
TEST(HuffmanCode, LimitedCodesArePrefixFree) {
  std::vector<std::uint16_t> counts(2 * 19 - 1, 0);
  const std::uint16_t fibonacci[] = {1,  1,  2,   3,   5,   8,   13,  21,   34,  55,
                                     89, 144, 233, 377, 610, 987, 1597, 2584, 4181};
  std::copy(std::begin(fibonacci), std::end(fibonacci), counts.begin());
  std::uint8_t lengths[19];
  std::uint16_t codes[19];
  HuffmanCodeBuilder builder;
  builder.BuildCode(19, counts.data(), lengths, codes);
  for (unsigned a = 0; a < 19; ++a) {
    for (unsigned b = 0; b < 19; ++b) {
      if (a == b || lengths[a] > lengths[b]) continue;
      const unsigned prefixOfB = unsigned{codes[b]} >> (lengths[b] - lengths[a]);
      EXPECT_NE(prefixOfB, codes[a]) << "code of " << a << " is a prefix of code of " << b;
    }
  }
}

TEST(BlockBuffer, FallsBackToSmallerSizesAndStaysDecodable) {
  const Bytes input = test::Text(200000);
  std::ostringstream log;
  EncoderOptions options;
  options.largestBlockBuffer = 4131;
  options.diagnostics = &log;
  const auto small = CompressBytes(input, options);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(log.str(),
            "huf_bufS=14742\nhuf_bufS=13266\nhuf_bufS=11934\nhuf_bufS=10737\nhuf_bufS=9657\n"
            "huf_bufS=8685\nhuf_bufS=7812\nhuf_bufS=7029\nhuf_bufS=6318\nhuf_bufS=5679\n"
            "huf_bufS=5103\nhuf_bufS=4590\nhuf_bufS=4131\n");
  const Bytes full = Compress(input);
  EXPECT_NE(*small, full) << "smaller blocks move the block boundaries";
  for (const Bytes* stream : {&*small, &full}) {
    const auto decoded = test::DecodeWithLibarchive(test::WrapInLhaArchive(*stream, input));
    ASSERT_TRUE(decoded.data.has_value()) << decoded.error;
    EXPECT_EQ(*decoded.data, input);
  }
}

// A group of eight matches takes 25 bytes. Literal groups (9 bytes) and
// match groups are stored so that a group starts exactly at the flush
// threshold, size - 24: that group must go to a new block, or its last byte
// would land one past the buffer. Each layout is checked by the first
// block's item count, the stream's first 16 bits.
TEST(BlockBuffer, AGroupStartingAtTheThresholdOpensANewBlock) {
  constexpr std::size_t kLiteralGroupBytes = 1 + 8;
  constexpr std::size_t kMatchGroupBytes = 1 + 8 * 3;
  struct Case {
    std::size_t literalGroups;
    std::size_t matchGroups;
    unsigned firstBlockItems;
  };
  constexpr std::size_t kThreshold = lh5::kBlockBufferSize - lh5::kFlushMargin;  // 16360
  static_assert(1815 * kLiteralGroupBytes + kMatchGroupBytes == kThreshold);
  const Case cases[] = {
      // Literals end at 16335, the first match group at 16360: the second
      // starts at the threshold and opens the next block.
      {1815, 3, (1815 + 1) * 8},
      // Literals end at 16344, the first match group at 16369, past it.
      {1816, 3, (1816 + 1) * 8},
      // Literals end at 16326, the first match group at 16351, below it:
      // the second still fits (to 16376).
      {1814, 3, (1814 + 2) * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.literalGroups << " literal groups");
    BlockCoder coder;
    ASSERT_TRUE(coder.AllocateBlockBuffer(lh5::kBlockBufferSize, nullptr));
    VectorByteSink sink;
    coder.StartBlockCoder(&sink);
    for (unsigned i = 0; i < c.literalGroups * 8; ++i) coder.StoreItem('a' + i % 7, 0);
    for (unsigned i = 0; i < c.matchGroups * 8; ++i) coder.StoreItem(256 + i % 5, 100 + i);
    coder.EndBlockCoder();
    const Bytes& stream = sink.Bytes();
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(unsigned{stream[0]} << 8 | stream[1], c.firstBlockItems);
  }
}

TEST(BlockBuffer, StartFailsWhenEvenTheSmallestSizeFails) {
  std::ostringstream log;
  EncoderOptions options;
  options.largestBlockBuffer = 4095;
  options.verbosity = 1;
  options.diagnostics = &log;
  EXPECT_FALSE(CompressBytes(FromText("abc"), options).has_value());
  // The last size computed is shown, and the memory line is written all the same.
  EXPECT_TRUE(log.str().ends_with("huf_bufS=4131\nhuf_bufS=3717\n"
                                  "使用メモリ:4605+3224+174814+3717=186360バイト\n"))
      << log.str();
}

// clang-format on

}  // namespace
}  // namespace zentrova
