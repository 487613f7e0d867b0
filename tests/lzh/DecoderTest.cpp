// Our own decoder, three ways: round trips from our encoder (the corpus,
// sizes from 0 bytes to 16 MiB, both block buffer sizes); hand-built streams
// for the single-symbol forms and for every defect the decoder names; and
// every cut and every bit flip of small streams, with libarchive as the
// independent judge of a flipped stream that still decodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>

#include "BitString.h"
#include "LhaDecoder.h"
#include "TestData.h"
#include "lzh/BitReader.h"
#include "lzh/CompressBytes.h"
#include "lzh/Decoder.h"
#include "lzh/HuffmanCode.h"
#include "lzh/HuffmanDecoder.h"

namespace zentrova {

// gtest prints a DecodeError by its description.
void PrintTo(DecodeError error, std::ostream* out) { *out << DescribeDecodeError(error); }

namespace {

// Hand-built bit streams here are laid out field by field, as the format
// reads them; the formatter would give every call a line of its own.
// clang-format off

using test::BitString;
using test::Bytes;
using test::FromText;

constexpr std::size_t kMiB = 1024 * 1024;

// Largest block buffers to grant the encoder: any (it takes 16384 bytes), or
// 4131, which forces its smallest fallback buffer.
constexpr std::size_t kFullBuffer = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kSmallestBuffer = 4131;

Bytes CompressWith(const Bytes& input, std::size_t largestBlockBuffer) {
  EncoderOptions options;
  options.largestBlockBuffer = largestBlockBuffer;
  auto stream = CompressBytes(input, options);
  EXPECT_TRUE(stream.has_value()) << "the encoder did not start";
  return stream.value_or(Bytes{});
}

// The item count of the stream's first block: its first 16 bits.
unsigned FirstItemCount(const Bytes& stream) {
  return stream.size() < 2 ? 0u : unsigned{stream[0]} << 8 | stream[1];
}

// Bytes with no 3-byte string twice (a 16-bit counter, high byte first): the
// encoder sends every byte as a literal, so block sizes are known exactly.
Bytes Literals(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i % 2 == 0 ? (i / 2) >> 8 : i / 2);
  }
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Decodes with the input's own size as the limit, as the Download command
// does, and expects the input back, the last block ending in the last byte.
void ExpectDecodesTo(const Bytes& stream, const Bytes& expected) {
  const DecodeResult result = DecodeLh5(stream, expected.size());
  ASSERT_EQ(result.error, DecodeError::None) << "at bit " << result.bitOffset;
  EXPECT_TRUE(result.bytes == expected)
      << "decoded " << result.bytes.size() << " bytes of " << expected.size();
  EXPECT_LE(result.bitOffset, 8 * stream.size());
  EXPECT_LT(8 * stream.size() - result.bitOffset, 8u) << "only padding follows the last block";
}

// Sizes around the window (8192), the encoder's first fill (8448) and
// refills, the block buffers (a full block of the 16384-byte buffer holds
// 14544 literals, of the 4131-byte buffer 3656), 64 KiB, the largest image,
// and 16 MiB.
TEST(Lh5Decoder, DecodesWhatTheEncoderWrites) {
  struct Case {
    const char* name;
    Bytes input;
    unsigned firstBlockItems = 0;  // with the full buffer, when the row relies on it
  };
  Bytes runs = test::RandomBytes(3000, 4);
  runs.insert(runs.begin() + 1000, 700, 'x');
  runs.insert(runs.begin() + 2500, 5000, 0);
  const Bytes executable = test::OwnExecutable();
  std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", FromText("A")},
      {"two bytes", FromText("ab")},
      {"three equal bytes", FromText("AAA")},
      {"abcabcabc", FromText("abcabcabc")},
      {"8191 bytes of text", test::Text(8191)},
      {"8192 bytes of text", test::Text(8192)},
      {"8193 bytes of text", test::Text(8193)},
      {"8448 bytes of text", test::Text(8448)},
      {"16384 bytes of text", test::Text(16384)},
      {"16641 bytes of text", test::Text(16641)},
      {"one full block of literals", Literals(14544), 14544},
      {"one literal into a second block", Literals(14545), 14544},
      {"65535 random bytes", test::RandomBytes(65535, 11)},
      {"65536 random bytes", test::RandomBytes(65536, 12)},
      {"65537 random bytes", test::RandomBytes(65537, 13)},
      {"runs longer than 256 bytes", runs},
      {"period 5", test::Repeat(test::RandomBytes(5, 3), 30000)},
      {"period longer than 256", test::Repeat(test::RandomBytes(300, 5), 40000)},
      {"zeros", Bytes(100000, 0)},
      // The test program's code repeated to the largest converted image.
      {"the largest image", test::Repeat(executable, 0x1F0000)},
  };
  // 16 MiB: text and machine code. AddressSanitizer slows the encoder down
  // about tenfold and this row would dominate the suite; the plain build
  // keeps it.
#if !defined(__SANITIZE_ADDRESS__)
  cases.push_back({"16 MiB", Concat({test::Text(8 * kMiB), test::Repeat(executable, 8 * kMiB)})});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = test::Compress(c.input);
    if (c.firstBlockItems != 0) {
      ASSERT_EQ(FirstItemCount(stream), c.firstBlockItems) << "the row misses its block edge";
    }
    ExpectDecodesTo(stream, c.input);
    // The smallest buffer makes blocks of at most 3656 items: many blocks,
    // each starting at another bit of a byte.
    ExpectDecodesTo(CompressWith(c.input, kSmallestBuffer), c.input);
  }
}

TEST(Lh5Decoder, SmallestBufferEdgesAreWhereTheRowsSayTheyAre) {
  for (const std::size_t size : {std::size_t{3656}, std::size_t{3657}}) {
    SCOPED_TRACE(size);
    const Bytes input = Literals(size);
    const Bytes stream = CompressWith(input, kSmallestBuffer);
    EXPECT_EQ(FirstItemCount(stream), 3656u);
    ExpectDecodesTo(stream, input);
  }
}

TEST(Lh5Decoder, DecodesCompressedImageFiles) {
  struct Case {
    const char* name;
    Bytes file;
    DecodeError error;
    std::uint64_t bitOffset;  // checked for failures
    Bytes image;              // checked on success
  };
  const Bytes image = test::Text(30000);
  const Bytes stream = test::Compress(image);
  const Bytes trailer = FromText("VUXO");
  const Case cases[] = {
      {"the trailer alone: the empty image", trailer, DecodeError::None, 0, {}},
      {"stream and trailer", Concat({stream, trailer}), DecodeError::None, 0, image},
      {"no trailer", stream, DecodeError::MissingTrailer, 8 * (stream.size() - 4), {}},
      {"a wrong trailer", Concat({stream, FromText("VUXP")}), DecodeError::MissingTrailer,
       8 * stream.size(), {}},
      {"shorter than the trailer", FromText("UXO"), DecodeError::MissingTrailer, 0, {}},
      {"an empty file", {}, DecodeError::MissingTrailer, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = DecompressImage(c.file, 1 * kMiB);
    ASSERT_EQ(result.error, c.error) << "at bit " << result.bitOffset;
    if (c.error == DecodeError::None) {
      EXPECT_EQ(result.bytes, c.image);
    } else {
      EXPECT_EQ(result.bitOffset, c.bitOffset);
    }
  }
  // A doubled trailer leaves one behind the stream, where it cannot be padding.
  EXPECT_FALSE(DecompressImage(Concat({stream, trailer, trailer}), 1 * kMiB).Ok());
}

// Block heads written field by field. Offsets: item count at bit 0, table
// code at 16, and with a single-symbol table code the main code at 26; with
// single-symbol main and distance codes too, the distance code at 44 and the
// first item at 52.
BitString Block(unsigned items) { return BitString().Field(16, items); }
BitString& SingleTable(BitString& bits, unsigned symbol) { return bits.Field(5, 0).Field(5, symbol); }
BitString& SingleMain(BitString& bits, unsigned symbol) { return bits.Field(9, 0).Field(9, symbol); }
BitString& SingleDistance(BitString& bits, unsigned symbol) {
  return bits.Field(4, 0).Field(4, symbol);
}
// Appends a block whose codes are all single symbols: its items cost no
// bits, or for a match of class 2 or more only the extra bits.
BitString& AppendSingleSymbolBlock(BitString& bits, unsigned items, unsigned mainSymbol,
                                   unsigned distanceClass) {
  bits.Field(16, items);
  SingleTable(bits, 0);
  SingleMain(bits, mainSymbol);
  return SingleDistance(bits, distanceClass);
}
BitString SingleSymbolBlock(unsigned items, unsigned mainSymbol, unsigned distanceClass) {
  BitString bits;
  return AppendSingleSymbolBlock(bits, items, mainSymbol, distanceClass);
}

// Streams of one code of a single symbol each: the encoder writes them for
// a block that uses one table symbol, one main symbol or one distance class,
// and their codes have zero bits.
TEST(Lh5Decoder, DecodesSingleSymbolCodes) {
  struct Case {
    const char* name;
    Bytes stream;
    Bytes expected;
  };
  Bytes everyValue(256);
  for (unsigned i = 0; i < 256; ++i) everyValue[i] = static_cast<std::uint8_t>(i);
  // "A", then a block of two matches of 256 at distance 1: main symbol 509
  // and distance class 0 alone, no item costs a bit.
  BitString matchesOnly = SingleSymbolBlock(1, 'A', 0);
  AppendSingleSymbolBlock(matchesOnly, 2, 509, 0);
  // "aba" (a main code of two symbols), then two matches of 3 whose single
  // class 2 still sends one extra bit each: distance values 2 (bit 0) and 3
  // (bit 1), distances 3 and 4.
  BitString classTwo = Block(3);
  classTwo.Field(5, 4).Field(3, 0).Field(3, 0).Field(3, 1).Field(2, 0).Field(3, 1)  // 2: 0, 3: 1
      .Field(9, 99)
      .Code("0").Field(9, 97 - 20).Code("1").Code("1")  // zeros 0..96, lengths of 'a' and 'b'
      .Field(4, 0).Field(4, 0)
      .Code("0").Code("1").Code("0");
  AppendSingleSymbolBlock(classTwo, 2, 256, 2).Field(1, 0).Field(1, 1);

  const Case cases[] = {
      {"one byte", test::Compress(FromText("A")), FromText("A")},
      {"one byte value, three times", test::Compress(FromText("AAA")), FromText("AAA")},
      {"a long run of one byte value", test::Compress(Bytes(5000, 'A')), Bytes(5000, 'A')},
      {"every byte value once: the table code is the single symbol 10",
       test::Compress(everyValue), everyValue},
      {"a block of matches alone", matchesOnly.Bytes(), Bytes(1 + 2 * 256, 'A')},
      {"a single distance class with extra bits", classTwo.Bytes(), FromText("aba" "aba" "aab")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectDecodesTo(c.stream, c.expected);
  }
}

// Each count at its alphabet's size: 19 table code lengths, 510 main code
// lengths (symbol 509 has a code), 14 distance code lengths (class 13 has a
// code).
TEST(Lh5Decoder, AcceptsEveryCountUpToItsAlphabet) {
  BitString bits = Block(2);
  // Table code: symbols 0..12 of 4 bits (symbol k is k in 4 bits), 13..18 of 5.
  bits.Field(5, 19).Field(3, 4).Field(3, 4).Field(3, 4).Field(2, 0);
  for (unsigned symbol = 3; symbol < 19; ++symbol) bits.Field(3, symbol < 13 ? 4 : 5);
  // Main code: 'A' and symbol 509 (a match of 256), one bit each.
  bits.Field(9, 510)
      .Code("0010").Field(9, 65 - 20).Code("0011")    // zeros 0..64, length of 'A'
      .Code("0010").Field(9, 443 - 20).Code("0011");  // zeros 66..508, length of 509
  // Distance code: classes 0 and 13, one bit each.
  bits.Field(4, 14).Field(3, 1);
  for (unsigned c = 1; c < 13; ++c) bits.Field(3, 0);
  bits.Field(3, 1);
  // 'A', then a match of 256 at distance 1 (class 0).
  bits.Code("0").Code("1").Code("0");
  ExpectDecodesTo(bits.Bytes(), Bytes(257, 'A'));
}

TEST(Lh5Decoder, NamesEachDefectOfAHandBuiltStream) {
  struct Case {
    const char* name;
    BitString bits;
    DecodeError error;
    std::uint64_t bitOffset;
    Bytes bytesBefore = {};  // the output of the items before the defect
    std::size_t limit = 1000;
  };
  // 'A', then a match of 3 at distance 1.
  BitString twoBlocks = SingleSymbolBlock(1, 'A', 0);
  AppendSingleSymbolBlock(twoBlocks, 1, 256, 0);
  const auto withTable = [](unsigned symbol) {
    BitString bits = Block(1);
    return SingleTable(bits, symbol);
  };
  const auto withTableAndMain = [](unsigned tableSymbol, unsigned mainSymbol) {
    BitString bits = Block(1);
    SingleTable(bits, tableSymbol);
    return SingleMain(bits, mainSymbol);
  };
  // 'a' (code 0) then a match of 3 (code 1) at distance 2 (class 1, no
  // extra bits): one byte is there, the match reaches two back.
  BitString reachBack = Block(2);
  reachBack.Field(5, 4).Field(3, 0).Field(3, 0).Field(3, 1).Field(2, 0).Field(3, 1)
      .Field(9, 257)
      .Code("0").Field(9, 97 - 20).Code("1")    // zeros 0..96, length of 'a'
      .Code("0").Field(9, 158 - 20).Code("1")   // zeros 98..255, length of 256
      .Field(4, 0).Field(4, 1);
  const std::uint64_t reachBackItems = reachBack.Size();
  reachBack.Code("0").Code("1");

  const Case cases[] = {
      {"a block of no items", Block(0).Field(16, 0), DecodeError::EmptyBlock, 0},
      {"an empty block after a valid one", SingleSymbolBlock(1, 'A', 0).Field(16, 0),
       DecodeError::EmptyBlock, 52, FromText("A")},
      {"table code count 20", Block(1).Field(5, 20).Field(8, 0), DecodeError::CountOutOfRange,
       16},
      {"table code single symbol 19", withTable(19).Field(8, 0), DecodeError::SymbolOutOfRange,
       16},
      {"table code of four 1-bit codes",
       Block(1).Field(5, 4).Field(3, 1).Field(3, 1).Field(3, 1).Field(2, 0).Field(3, 1),
       DecodeError::OversubscribedCode, 16},
      {"table code of lengths 1 and 2 only",
       Block(1).Field(5, 4).Field(3, 1).Field(3, 2).Field(3, 0).Field(2, 0).Field(3, 0),
       DecodeError::IncompleteCode, 16},
      {"table code of zero lengths only", Block(1).Field(5, 1).Field(3, 0).Field(8, 0),
       DecodeError::IncompleteCode, 16},
      {"a code length of 17", Block(1).Field(5, 1).Field(3, 7).Field(10, 0x3FF).Field(8, 0),
       DecodeError::CodeLengthTooLong, 21},
      {"main code count 511", withTable(3).Field(9, 511).Field(8, 0),
       DecodeError::CountOutOfRange, 26},
      {"main code single symbol 510", withTableAndMain(0, 510).Field(8, 0),
       DecodeError::SymbolOutOfRange, 26},
      // With the table code the single symbol 3, every main length is 1 and costs no bit.
      {"main code of three 1-bit codes", withTable(3).Field(9, 3).Field(8, 0),
       DecodeError::OversubscribedCode, 26},
      {"main code of one 1-bit code", withTable(3).Field(9, 1).Field(8, 0),
       DecodeError::IncompleteCode, 26},
      // Table symbol 1 alone: every entry is a run of 3..18 zeros, here 3.
      // A run may end at the count (all lengths 0 then: no code), not pass it.
      {"zero runs that end at the main count", withTable(1).Field(9, 6).Field(4, 0).Field(4, 0),
       DecodeError::IncompleteCode, 26},
      {"a zero run one past the main count", withTable(1).Field(9, 5).Field(4, 0).Field(4, 0),
       DecodeError::CountOutOfRange, 39},
      {"distance code count 15", withTableAndMain(0, 'A').Field(4, 15).Field(8, 0),
       DecodeError::CountOutOfRange, 44},
      {"distance code single class 14", withTableAndMain(0, 'A').Field(4, 0).Field(4, 14),
       DecodeError::SymbolOutOfRange, 44},
      {"distance code of three 1-bit codes",
       withTableAndMain(0, 'A').Field(4, 3).Field(3, 1).Field(3, 1).Field(3, 1),
       DecodeError::OversubscribedCode, 44},
      {"a match before any byte", SingleSymbolBlock(1, 256, 0), DecodeError::DistanceBeforeStart,
       52},
      {"a match two back after one byte", reachBack, DecodeError::DistanceBeforeStart,
       reachBackItems + 1, FromText("a")},
      // Class 13 with all twelve extra bits set is the value 8191: distance
      // 8192, one beyond the window. Value 8190 is in the window and only
      // reaches before the start here.
      {"distance 8192", SingleSymbolBlock(1, 256, 13).Field(12, 0xFFF),
       DecodeError::DistanceBeyondWindow, 52},
      {"distance 8191", SingleSymbolBlock(1, 256, 13).Field(12, 0xFFE),
       DecodeError::DistanceBeforeStart, 52},
      {"a non-zero padding bit", SingleSymbolBlock(1, 'A', 0).Field(4, 1),
       DecodeError::TrailingBits, 52, FromText("A")},
      // Eight bits or more after a block can only be the head of another.
      {"a byte after the padding", SingleSymbolBlock(1, 'A', 0).Field(4, 0).Field(8, 0),
       DecodeError::Truncated, 52, FromText("A")},
      {"the stream cut inside the main code", withTable(0).Field(9, 0).Field(4, 0),
       DecodeError::Truncated, 26},
      // A cut inside a field whose bits so far are out of range is a cut all the same.
      {"the stream cut inside a symbol that would be out of range",
       Block(1).Field(5, 0).Field(3, 7), DecodeError::Truncated, 16},
      {"one byte over the limit", SingleSymbolBlock(1, 'A', 0), DecodeError::OutputLimit, 52, {}, 0},
      {"a match over the limit", twoBlocks, DecodeError::OutputLimit, 104, FromText("A"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = DecodeLh5(c.bits.Bytes(), c.limit);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.bitOffset, c.bitOffset);
    EXPECT_EQ(result.bytes, c.bytesBefore);
  }
}

TEST(Lh5Decoder, OutputLimitIsExact) {
  const Bytes input = FromText("abcabcabc");  // a, b, c, then a match of 6
  const Bytes stream = test::Compress(input);
  struct Case {
    std::size_t limit;
    DecodeError error;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, DecodeError::OutputLimit, {}},
      {2, DecodeError::OutputLimit, FromText("ab")},
      {8, DecodeError::OutputLimit, FromText("abc")},
      {9, DecodeError::None, input},
      {10, DecodeError::None, input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const DecodeResult result = DecodeLh5(stream, c.limit);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.bytes, c.bytes);
  }
}

// Every proper prefix of a one-block stream is cut inside that block. A
// prefix of a stream of many blocks may also end in the first bits of a
// block head that are not all zero (TrailingBits), or right after a block:
// then it is a valid stream of the blocks before the cut and decodes to a
// prefix of the input. Nothing else can come of a cut.
TEST(Lh5Decoder, EveryPrefixIsCutOrAShorterStream) {
  struct Case {
    const char* name;
    Bytes input;
    std::size_t largestBlockBuffer;
    bool oneBlock;
  };
  const Case cases[] = {
      {"one block", test::Text(2000), kFullBuffer, true},
      {"one block of single-symbol codes", Bytes(300, 'A'), kFullBuffer, true},
      {"many blocks", test::Text(16000), kSmallestBuffer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = CompressWith(c.input, c.largestBlockBuffer);
    ASSERT_EQ(DecodeLh5(stream, c.input.size()).error, DecodeError::None);
    std::size_t shorterStreams = 0;
    for (std::size_t size = 1; size < stream.size(); ++size) {
      SCOPED_TRACE(size);
      const Bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
      const DecodeResult result = DecodeLh5(prefix, c.input.size());
      EXPECT_TRUE(std::equal(result.bytes.begin(), result.bytes.end(), c.input.begin()))
          << "what a prefix decodes to is a prefix of the input";
      if (result.Ok()) {
        ++shorterStreams;
        EXPECT_LT(result.bytes.size(), c.input.size());
        EXPECT_LT(8 * size - result.bitOffset, 8u) << "only padding follows the last block";
      } else if (c.oneBlock) {
        EXPECT_EQ(result.error, DecodeError::Truncated);
      } else {
        EXPECT_TRUE(result.error == DecodeError::Truncated ||
                    result.error == DecodeError::TrailingBits)
            << DescribeDecodeError(result.error);
      }
      EXPECT_LE(result.bitOffset, 8 * size);
    }
    if (c.oneBlock) {
      EXPECT_EQ(shorterStreams, 0u);
    }
  }
}

// A flipped padding bit is always found. Elsewhere a flip may leave a valid
// stream (another literal or distance that is still well formed); when the
// decoder accepts a flipped stream, libarchive must decode it to the same
// bytes, or the decoder took something for a stream that is none. The
// caller's comparison with the source catches the rest.
TEST(Lh5Decoder, BitFlipsFailOrDecodeAsLibarchiveDecodes) {
  struct Case {
    const char* name;
    Bytes input;
  };
  const Case cases[] = {
      {"text with matches", test::Text(600)},
      {"abcabcabc", FromText("abcabcabc")},
      {"random bytes", test::RandomBytes(200, 21)},
  };
  constexpr std::size_t kLimit = 64 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = test::Compress(c.input);
    const std::uint64_t end = DecodeLh5(stream, c.input.size()).bitOffset;
    std::size_t accepted = 0;
    for (std::uint64_t bit = 0; bit < 8 * stream.size(); ++bit) {
      SCOPED_TRACE(bit);
      Bytes flipped = stream;
      flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (0x80u >> (bit % 8)));
      const DecodeResult result = DecodeLh5(flipped, kLimit);
      if (bit >= end) {
        EXPECT_EQ(result.error, DecodeError::TrailingBits);
        EXPECT_EQ(result.bitOffset, end);
        continue;
      }
      EXPECT_LE(result.bytes.size(), kLimit);
      if (!result.Ok()) {
        EXPECT_LE(result.bitOffset, 8 * flipped.size());
        continue;
      }
      ++accepted;
      const auto control =
          test::DecodeWithLibarchive(test::WrapInLhaArchive(flipped, result.bytes));
      ASSERT_TRUE(control.data.has_value()) << control.error;
      EXPECT_TRUE(*control.data == result.bytes);
    }
    RecordProperty(std::string(c.name) + " accepted flips", static_cast<int>(accepted));
  }
}

// The lookup tables against the encoder's code builder: every symbol's
// canonical code, as BuildCode assigns it, decodes to that symbol and
// consumes exactly its length, in one lookup or through a subtable.
template <typename Decoder>
void ExpectDecodesEveryCode(const std::vector<std::uint16_t>& usedCounts,
                            unsigned expectedLongest) {
  const auto n = static_cast<unsigned>(usedCounts.size());
  std::vector<std::uint16_t> counts(2 * n - 1, 0);
  std::copy(usedCounts.begin(), usedCounts.end(), counts.begin());
  std::vector<std::uint8_t> lengths(n);
  std::vector<std::uint16_t> codes(n);
  HuffmanCodeBuilder builder;
  ASSERT_GE(builder.BuildCode(n, counts.data(), lengths.data(), codes.data()), n);
  ASSERT_EQ(*std::max_element(lengths.begin(), lengths.end()), expectedLongest);

  // Every symbol with a code, last to first and then first to last.
  std::vector<unsigned> order;
  for (unsigned s = n; s-- > 0;) {
    if (lengths[s] != 0) order.push_back(s);
  }
  for (unsigned s = 0; s < n; ++s) {
    if (lengths[s] != 0) order.push_back(s);
  }
  BitString bits;
  for (const unsigned s : order) bits.Field(lengths[s], codes[s]);
  const Bytes bytes = bits.Bytes();

  auto decoder = std::make_unique<Decoder>();
  ASSERT_EQ(decoder->BuildFromLengths(lengths.data(), n), Decoder::Build::Complete);
  BitReader reader(bytes);
  std::uint64_t position = 0;
  for (const unsigned s : order) {
    reader.Refill();
    ASSERT_EQ(decoder->Decode(reader), s);
    position += lengths[s];
    ASSERT_EQ(reader.Position(), position);
  }
}

TEST(HuffmanDecoder, DecodesEveryCodeTheBuilderAssigns) {
  using Main = HuffmanDecoder<lh5::kMainSymbols, 12>;
  using Small = HuffmanDecoder<lh5::kSmallSymbols, 10>;
  {
    SCOPED_TRACE("two symbols");
    ExpectDecodesEveryCode<Small>({0, 7, 0, 3}, 1);
  }
  {
    // 18 levels deep before the limit: codes of 11..16 bits go through subtables.
    SCOPED_TRACE("Fibonacci counts limited to 16 bits");
    ExpectDecodesEveryCode<Small>({1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610,
                                   987, 1597, 2584, 4181},
                                  16);
  }
  {
    SCOPED_TRACE("every main symbol equally often");
    ExpectDecodesEveryCode<Main>(std::vector<std::uint16_t>(lh5::kMainSymbols, 3), 9);
  }
  {
    // A few frequent symbols and many rare ones: codes of 13..16 bits under
    // several 12-bit prefixes.
    SCOPED_TRACE("skewed main symbols");
    std::vector<std::uint16_t> counts(lh5::kMainSymbols);
    for (unsigned s = 0; s < counts.size(); ++s) {
      counts[s] = static_cast<std::uint16_t>(s < 8 ? 7000 : s < 40 ? 100 : s < 100 ? 10 : 1);
    }
    ExpectDecodesEveryCode<Main>(counts, 16);
  }
}

// clang-format on

}  // namespace
}  // namespace zentrova
