// Round trips through libarchive's LHA reader, the push interface and its
// states, and the suffix tree's rarer paths.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "LhaDecoder.h"
#include "TestData.h"
#include "lzh/CompressBytes.h"
#include "lzh/Encoder.h"
#include "lzh/MatchFinder.h"

namespace zentrova {
namespace {

using test::Bytes;

void ExpectRoundTrip(const Bytes& input, const Bytes& stream,
                     test::LhaHeaderLevel level = test::LhaHeaderLevel::kLevel0) {
  const auto decoded = test::DecodeWithLibarchive(test::WrapInLhaArchive(stream, input, level));
  ASSERT_TRUE(decoded.data.has_value()) << decoded.error;
  EXPECT_TRUE(*decoded.data == input)
      << "decoded " << decoded.data->size() << " bytes of " << input.size();
}

// The largest converted image: the test program's code repeated, so that it
// holds both long matches and the irregular bytes of machine code.
Bytes LargestImage() { return test::Repeat(test::OwnExecutable(), 0x1F0000); }

TEST(Lh5RoundTrip, DecodesToTheInput) {
  struct Case {
    const char* name;
    Bytes input;
  };
  Bytes shortPeriod = test::RandomBytes(5, 3);
  Bytes runs = test::RandomBytes(3000, 4);
  runs.insert(runs.begin() + 1000, 700, 'x');  // a run longer than 256
  runs.insert(runs.begin() + 2500, 5000, 0);
  const Case cases[] = {
      // Around the first fill (8448 bytes) and the refills after each slide.
      {"8447 bytes", test::Text(8447)},
      {"8448 bytes", test::Text(8448)},
      {"8449 bytes", test::Text(8449)},
      {"16639 bytes", test::Text(16639)},
      {"16640 bytes", test::Text(16640)},
      {"16641 bytes", test::Text(16641)},
      {"24832 bytes", test::Text(24832)},
      {"runs longer than 256 bytes", runs},
      {"period longer than 256", test::Repeat(test::RandomBytes(300, 5), 40000)},
      {"period 5", test::Repeat(shortPeriod, 30000)},
      {"random data", test::RandomBytes(100000, 6)},
      {"text", test::Text(300000)},
      {"the test program itself", test::OwnExecutable()},
      {"two bytes", test::FromText("ab")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTrip(c.input, test::Compress(c.input));
  }
}

TEST(Lh5RoundTrip, LevelOneHeaderReadsTheSameStream) {
  const Bytes input = test::Text(50000);
  ExpectRoundTrip(input, test::Compress(input), test::LhaHeaderLevel::kLevel1);
}

TEST(Lh5RoundTrip, LargestImageWithFullAndSmallestBlockBuffer) {
  const Bytes input = LargestImage();
  ExpectRoundTrip(input, test::Compress(input));
  EncoderOptions smallest;
  smallest.largestBlockBuffer = 4131;
  const auto stream = CompressBytes(input, smallest);
  ASSERT_TRUE(stream.has_value());
  ExpectRoundTrip(input, *stream);
}

// A string of 257 bytes or more seen again led by a different byte ends in a
// leaf that a newer equal string replaces (a and b lead S, then a again);
// the shortcut from the previous match then meets the replaced leaf and must
// forward through next[] to the newer one.
TEST(Lh5RoundTrip, ReplacedLeavesForwardToTheNewerString) {
  const Bytes s = test::RandomBytes(400, 8);
  Bytes input;
  for (const char lead : {'a', 'b', 'a'}) {
    input.push_back(static_cast<std::uint8_t>(lead));
    input.insert(input.end(), s.begin(), s.end());
  }
  ExpectRoundTrip(input, test::Compress(input));
  // The same shape again after the window has slid more than once.
  Bytes late = test::RandomBytes(20000, 9);
  late.insert(late.end(), input.begin(), input.end());
  ExpectRoundTrip(late, test::Compress(late));
}

// Pushing the input in pieces of any size, or byte by byte, gives the stream
// of one whole push; the encoder object can be used again afterwards.
// The search takes the first node of a bucket whose parent is the node it
// stands on; were two children of one node in one bucket, it could take the
// child for the wrong byte.
TEST(MatchFinderBuckets, NoTwoChildrenOfOneBranchNodeShareABucket) {
  for (unsigned q = 1; q < MatchFinder::D; ++q) {
    std::vector<bool> taken(MatchFinder::kBuckets);
    for (unsigned c = 0; c < 256; ++c) {
      const unsigned bucket = MatchFinder::Bucket(q, c) - 2 * MatchFinder::D;
      ASSERT_LT(bucket, MatchFinder::kBuckets);
      ASSERT_FALSE(taken[bucket]) << "node " << q << ", byte " << c;
      taken[bucket] = true;
    }
  }
}

TEST(Encoder, PushModeIsIndependentOfHowTheInputIsCut) {
  const Bytes input = test::Text(40000);
  const Bytes whole = test::Compress(input);
  Encoder encoder;
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{7}, std::size_t{8192}, std::size_t{8449}}) {
    SCOPED_TRACE(piece);
    VectorByteSink sink;
    ASSERT_TRUE(encoder.StartEncoder(sink));
    for (std::size_t at = 0; at < input.size(); at += piece) {
      const std::size_t size = std::min(piece, input.size() - at);
      if (size == 1) {
        encoder.EncodeByte(input[at]);
      } else {
        encoder.Encode({input.data() + at, size});
      }
    }
    std::uint32_t inputCount = 0;
    EXPECT_EQ(encoder.FinishEncoder(&inputCount), whole.size());
    EXPECT_EQ(inputCount, input.size());
    EXPECT_EQ(sink.Bytes(), whole);
  }
}

TEST(Encoder, WaitsForInputAtTheFirstFillAndAtEachSlide) {
  struct Case {
    const char* name;
    Bytes input;
    Encoder::State expected;
  };
  const Case cases[] = {
      {"one byte short of the first fill", test::RandomBytes(8447, 1), Encoder::kFilling},
      // Random bytes hold no match: the window slides between two positions.
      {"the first fill parses up to the first slide", test::RandomBytes(8448, 1),
       Encoder::kWaitingInStep},
      {"one refill short", test::RandomBytes(8448 + 8191, 1), Encoder::kWaitingInStep},
      {"the second slide", test::RandomBytes(8448 + 8192, 1), Encoder::kWaitingInStep},
      // Zeros are one long match: the window slides inside a sent match.
      {"a slide inside a match", Bytes(8448, 0), Encoder::kWaitingInMatch},
      {"a slide inside a match after a refill", Bytes(8448 + 8192, 0), Encoder::kWaitingInMatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorByteSink sink;
    Encoder encoder;
    ASSERT_TRUE(encoder.StartEncoder(sink));
    encoder.Encode(c.input);
    EXPECT_EQ(encoder.CurrentState(), c.expected);
    std::uint32_t inputCount = 0;
    encoder.FinishEncoder(&inputCount);
    EXPECT_EQ(encoder.CurrentState(), Encoder::kComplete);
    EXPECT_EQ(inputCount, c.input.size());
    ExpectRoundTrip(c.input, sink.Bytes());
  }
}

TEST(Encoder, IgnoresBytesAfterFinish) {
  VectorByteSink sink;
  Encoder encoder;
  ASSERT_TRUE(encoder.StartEncoder(sink));
  encoder.Encode(test::FromText("abcabcabc"));
  EXPECT_EQ(encoder.FinishEncoder(), 11u);
  encoder.EncodeByte('x');
  EXPECT_EQ(sink.Bytes().size(), 11u);
}

TEST(Encoder, ReportsMemoryAndProgressWhenVerbose) {
  struct Case {
    const char* name;
    int verbosity;
    std::size_t bytes;
    std::string expected;
  };
  const std::string memoryLine = "使用メモリ:4605+3224+174814+16384=199027バイト\n";
  const Case cases[] = {
      {"silent", 0, 20000, ""},
      {"memory line only", 1, 20000, memoryLine},
      // A dot when the parse begins and one per refill (the last one partial).
      {"memory line and dots", 2, 20000, memoryLine + "..."},
      {"empty input: no parse, no dot", 2, 0, memoryLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream log;
    EncoderOptions options;
    options.verbosity = c.verbosity;
    options.diagnostics = &log;
    ASSERT_TRUE(CompressBytes(test::Text(c.bytes), options).has_value());
    EXPECT_EQ(log.str(), c.expected);
  }
}

}  // namespace
}  // namespace zentrova
