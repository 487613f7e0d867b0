#include "lzh/Decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "lzh/BitReader.h"
#include "lzh/CompressedImageFile.h"
#include "lzh/HuffmanDecoder.h"
#include "lzh/Lh5Format.h"

namespace zentrova {

namespace {

// Root lookup widths. Main codes of up to 12 bits, nearly all of them in
// practice, resolve in one lookup into a root of 8 KiB; the rare longer ones
// take a second. The table and distance codes have at most 19 symbols and
// are rebuilt every block: 10 bits keep their tables small to build.
using MainDecoder = HuffmanDecoder<lh5::kMainSymbols, 12>;
using SmallDecoder = HuffmanDecoder<lh5::kSmallSymbols, 10>;

// One item needs at most a main code, a distance code and 12 extra bits: one
// refill before each item is enough.
static_assert(BitReader::kRefilledBits >= 2 * lh5::kMaxCodeLength + (lh5::kDistanceClasses - 2));

// The output grows geometrically from this size, never beyond the limit.
constexpr std::size_t kFirstOutputSize = 64 * 1024;

// Decodes one stream. Each Read* and Decode* step returns false once it has
// recorded an error; the steps after it are not run.
class StreamDecoder {
 public:
  StreamDecoder(std::span<const std::uint8_t> stream, std::size_t outputLimit)
      : m_bits(stream), m_limit(outputLimit) {}

  DecodeResult Run();

 private:
  bool DecodeBlock();
  bool ReadTableCode();
  bool ReadMainCode();
  bool ReadDistanceCode();
  bool ReadLengthForm(std::uint8_t& length);
  template <typename Code>
  bool Build(Code& code, const std::uint8_t* lengths, unsigned n, std::uint64_t at);
  bool DecodeItems(unsigned count);
  void Grow(std::size_t needed);

  // Records `error` at bit `at` and returns false. Bits read past the end of
  // the data are zeros the reader made up: when any was consumed, the defect
  // is the cut, whatever those zeros seemed to say. The item count, the
  // main code's count, each code table, each table symbol of the main
  // lengths and each item is checked for overrun where it ends, so none of
  // them starts past the data and `at` never lies beyond it.
  bool Fail(DecodeError error, std::uint64_t at) {
    m_error = m_bits.Overrun() ? DecodeError::Truncated : error;
    m_errorAt = at;
    return false;
  }
  // Ends a field, table or item that began at bit `at`.
  bool EndOfField(std::uint64_t at) {
    return !m_bits.Overrun() || Fail(DecodeError::Truncated, at);
  }

  BitReader m_bits;
  const std::size_t m_limit;
  std::vector<std::uint8_t> m_out;  // m_out.size() bytes allocated, m_produced of them written
  std::size_t m_produced = 0;
  DecodeError m_error = DecodeError::None;
  std::uint64_t m_errorAt = 0;
  MainDecoder m_main;
  SmallDecoder m_table;
  SmallDecoder m_distance;
};

// Blocks follow each other while 8 or more bits are left. A block needs at
// least 52 bits, and the encoder pads the last byte with 0 to 7 zero bits:
// 8 bits or more can only be another block, fewer only padding. Each block
// consumes at least its 16-bit item count, so the loop ends.
DecodeResult StreamDecoder::Run() {
  std::uint64_t end = 0;
  for (;;) {
    end = m_bits.Position();  // never past the data here: every block checks for overrun
    const std::uint64_t left = m_bits.TotalBits() - end;
    if (left < 8) {
      if (left != 0 && m_bits.Read(static_cast<unsigned>(left)) != 0) {
        Fail(DecodeError::TrailingBits, end);
      }
      break;
    }
    if (!DecodeBlock()) break;
  }
  m_out.resize(m_produced);
  return {std::move(m_out), m_error, m_error == DecodeError::None ? end : m_errorAt};
}

bool StreamDecoder::DecodeBlock() {
  const std::uint64_t at = m_bits.Position();
  const unsigned items = m_bits.Read(lh5::kItemCountBits);
  if (items == 0) return Fail(DecodeError::EmptyBlock, at);
  return EndOfField(at) && ReadTableCode() && ReadMainCode() && ReadDistanceCode() &&
         DecodeItems(items);
}

// The table code: a 5-bit count and that many lengths in the length form,
// with the 2-bit skip of zero lengths after index 2; or count 0 and the
// single symbol. A skip may reach past the count: those lengths are zero
// either way.
bool StreamDecoder::ReadTableCode() {
  const std::uint64_t at = m_bits.Position();
  const unsigned n = m_bits.Read(lh5::kTableCountBits);
  if (n == 0) {
    const unsigned symbol = m_bits.Read(lh5::kTableCountBits);
    if (symbol >= lh5::kTableSymbols) return Fail(DecodeError::SymbolOutOfRange, at);
    m_table.BuildSingle(symbol);
    return EndOfField(at);
  }
  if (n > lh5::kTableSymbols) return Fail(DecodeError::CountOutOfRange, at);
  std::array<std::uint8_t, lh5::kTableSymbols> lengths{};
  for (unsigned i = 0; i < n;) {
    if (!ReadLengthForm(lengths[i++])) return false;
    if (i == lh5::kTableSkipIndex) i += m_bits.Read(lh5::kTableSkipBits);
  }
  return Build(m_table, lengths.data(), lh5::kTableSymbols, at) && EndOfField(at);
}

// The main code: a 9-bit count and the lengths through the table code, zero
// lengths mostly as runs; or count 0 and the single symbol in 9 bits. Every
// table symbol covers at least one length, so the loop ends within n steps.
bool StreamDecoder::ReadMainCode() {
  const std::uint64_t at = m_bits.Position();
  const unsigned n = m_bits.Read(lh5::kMainCountBits);
  if (n == 0) {
    const unsigned symbol = m_bits.Read(lh5::kMainCountBits);
    if (symbol >= lh5::kMainSymbols) return Fail(DecodeError::SymbolOutOfRange, at);
    m_main.BuildSingle(symbol);
    return EndOfField(at);
  }
  if (n > lh5::kMainSymbols) return Fail(DecodeError::CountOutOfRange, at);
  if (!EndOfField(at)) return false;
  std::array<std::uint8_t, lh5::kMainSymbols> lengths{};
  for (unsigned i = 0; i < n;) {
    const std::uint64_t symbolAt = m_bits.Position();
    m_bits.Refill();
    const unsigned symbol = m_table.Decode(m_bits);
    unsigned zeros = 0;  // table symbols 3..18: a length of 1..16
    if (symbol == lh5::kTableOneZero) {
      zeros = 1;
    } else if (symbol == lh5::kTableZeroRun) {
      zeros = lh5::kZeroRunMin + m_bits.Read(lh5::kZeroRunBits);
    } else if (symbol == lh5::kTableLongZeroRun) {
      zeros = lh5::kLongZeroRunMin + m_bits.Read(lh5::kLongZeroRunBits);
    }
    if (!EndOfField(symbolAt)) return false;
    if (zeros == 0) {
      lengths[i++] = static_cast<std::uint8_t>(symbol - lh5::kTableLengthBase);
      continue;
    }
    if (zeros > n - i) return Fail(DecodeError::CountOutOfRange, symbolAt);
    i += zeros;  // the lengths are zero already
  }
  return Build(m_main, lengths.data(), lh5::kMainSymbols, at) && EndOfField(at);
}

// The distance code: a 4-bit count and that many lengths in the length form
// (no skip); or count 0 and the single class, which is also how a block
// without matches ends its tables.
bool StreamDecoder::ReadDistanceCode() {
  const std::uint64_t at = m_bits.Position();
  const unsigned n = m_bits.Read(lh5::kDistanceCountBits);
  if (n == 0) {
    const unsigned symbol = m_bits.Read(lh5::kDistanceCountBits);
    if (symbol >= lh5::kDistanceClasses) return Fail(DecodeError::SymbolOutOfRange, at);
    m_distance.BuildSingle(symbol);
    return EndOfField(at);
  }
  if (n > lh5::kDistanceClasses) return Fail(DecodeError::CountOutOfRange, at);
  std::array<std::uint8_t, lh5::kDistanceClasses> lengths{};
  for (unsigned i = 0; i < n; ++i) {
    if (!ReadLengthForm(lengths[i])) return false;
  }
  return Build(m_distance, lengths.data(), lh5::kDistanceClasses, at) && EndOfField(at);
}

// 0..6 in 3 bits; 7 in 3 bits then one 1 bit per step above 7 and a 0 bit.
// At most 16 - 7 further ones are allowed, so the loop reads at most 10 bits.
bool StreamDecoder::ReadLengthForm(std::uint8_t& length) {
  const std::uint64_t at = m_bits.Position();
  unsigned value = m_bits.Read(lh5::kLengthFormBits);
  if (value == lh5::kLengthFormEscape) {
    while (m_bits.Read(1) != 0) {
      if (++value > lh5::kMaxCodeLength) return Fail(DecodeError::CodeLengthTooLong, at);
    }
  }
  length = static_cast<std::uint8_t>(value);
  return true;
}

template <typename Code>
bool StreamDecoder::Build(Code& code, const std::uint8_t* lengths, unsigned n, std::uint64_t at) {
  switch (code.BuildFromLengths(lengths, n)) {
    case Code::Build::Complete:
      return true;
    case Code::Build::Oversubscribed:
      return Fail(DecodeError::OversubscribedCode, at);
    case Code::Build::Incomplete:
      return Fail(DecodeError::IncompleteCode, at);
  }
  return Fail(DecodeError::IncompleteCode, at);  // not reached: the switch covers every value
}

// The items: a main code; for a match, a distance class code and the class's
// extra bits. Each item is checked for overrun before its bytes go out, so
// no byte comes from bits past the data. Every item writes at least one
// byte and the output never passes the limit: the loop is bounded by both
// the item count and the limit.
bool StreamDecoder::DecodeItems(unsigned count) {
  for (unsigned item = 0; item < count; ++item) {
    const std::uint64_t at = m_bits.Position();
    m_bits.Refill();
    const unsigned symbol = m_main.Decode(m_bits);
    if (symbol < lh5::kFirstMatchSymbol) {
      if (m_bits.Overrun()) return Fail(DecodeError::Truncated, at);
      if (m_produced == m_limit) return Fail(DecodeError::OutputLimit, at);
      if (m_produced == m_out.size()) Grow(1);
      m_out[m_produced++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    const unsigned length = symbol - lh5::kMatchSymbolBias;  // 3..256
    const unsigned distanceClass = m_distance.Decode(m_bits);
    // Classes 0 and 1 are the values themselves; a class c >= 2 is 2^(c-1)
    // plus c - 1 extra bits. The refill above left room for them.
    unsigned value = distanceClass;
    if (distanceClass >= 2) {
      const unsigned extra = distanceClass - 1;
      value = (1u << extra) | m_bits.Peek(extra);
      m_bits.Consume(extra);
    }
    if (m_bits.Overrun()) return Fail(DecodeError::Truncated, at);
    if (value > lh5::kMaxDistanceValue) return Fail(DecodeError::DistanceBeyondWindow, at);
    const std::size_t distance = value + 1u;
    if (distance > m_produced) return Fail(DecodeError::DistanceBeforeStart, at);
    if (length > m_limit - m_produced) return Fail(DecodeError::OutputLimit, at);
    if (length > m_out.size() - m_produced) Grow(length);

    std::uint8_t* to = m_out.data() + m_produced;
    const std::uint8_t* from = to - distance;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);  // a run of the previous byte
    } else {
      // The source overlaps the bytes being written: byte by byte, so the
      // match repeats its first `distance` bytes.
      for (unsigned k = 0; k < length; ++k) to[k] = from[k];
    }
    m_produced += length;
  }
  return true;
}

// Called with m_produced + needed <= m_limit.
void StreamDecoder::Grow(std::size_t needed) {
  const std::size_t wanted = std::max({m_produced + needed, 2 * m_out.size(), kFirstOutputSize});
  m_out.resize(std::min(wanted, m_limit));
}

}  // namespace

std::string_view DescribeDecodeError(DecodeError error) {
  switch (error) {
    case DecodeError::None:
      return "no error";
    case DecodeError::Truncated:
      return "the stream ends inside a block";
    case DecodeError::EmptyBlock:
      return "a block with no items";
    case DecodeError::CountOutOfRange:
      return "a code-length count or zero run beyond its alphabet";
    case DecodeError::SymbolOutOfRange:
      return "a single-symbol code names a symbol outside its alphabet";
    case DecodeError::CodeLengthTooLong:
      return "a code length above 16 bits";
    case DecodeError::OversubscribedCode:
      return "code lengths with more codes than bit patterns";
    case DecodeError::IncompleteCode:
      return "code lengths that leave bit patterns unused";
    case DecodeError::DistanceBeyondWindow:
      return "a match distance beyond the 8 KiB window";
    case DecodeError::DistanceBeforeStart:
      return "a match reaches before the start of the output";
    case DecodeError::TrailingBits:
      return "non-zero bits after the last block";
    case DecodeError::OutputLimit:
      return "the output exceeds its limit";
    case DecodeError::MissingTrailer:
      return "the compressed image does not end with its trailer";
  }
  return "unknown decode error";
}

DecodeResult DecodeLh5(std::span<const std::uint8_t> stream, std::size_t outputLimit) {
  // About 34 KiB of lookup tables: keep them off the stack.
  return std::make_unique<StreamDecoder>(stream, outputLimit)->Run();
}

DecodeResult DecompressImage(std::span<const std::uint8_t> file, std::size_t outputLimit) {
  constexpr std::size_t kTrailerSize = sizeof kCompressedImageTrailer - 1;
  if (file.size() < kTrailerSize || std::memcmp(file.data() + file.size() - kTrailerSize,
                                                kCompressedImageTrailer, kTrailerSize) != 0) {
    DecodeResult result;
    result.error = DecodeError::MissingTrailer;
    result.bitOffset =
        file.size() < kTrailerSize ? 0 : 8 * std::uint64_t{file.size() - kTrailerSize};
    return result;
  }
  return DecodeLh5(file.first(file.size() - kTrailerSize), outputLimit);
}

}  // namespace zentrova
