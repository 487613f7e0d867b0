#include "lzh/BlockCoder.h"

#include <algorithm>
#include <new>

namespace zentrova {

namespace {

// Index + 1 of the last non-zero length, 0 when all are zero.
unsigned UsedLength(const std::uint8_t* lengths, unsigned n) {
  while (n > 0 && lengths[n - 1] == 0) --n;
  return n;
}

// Table symbols 0..2 code runs of zero main lengths; 3..18 a length of 1..16.
constexpr unsigned kTableRunShort = 0;  // one zero, sent once or twice
constexpr unsigned kTableRun3 = 1;      // 3..18 zeros, then 4 bits
constexpr unsigned kTableRun20 = 2;     // 20 zeros or more, then 9 bits
constexpr unsigned kTableLengthBase = 2;

}  // namespace

bool BlockCoder::AllocateBlockBuffer(std::size_t largestGranted, std::ostream* diagnostics) {
  bufferSize_ = lh5::kBlockBufferSize;
  for (;;) {
    if (bufferSize_ <= largestGranted) {
      buffer_.reset(new (std::nothrow) std::uint8_t[bufferSize_]());
      if (buffer_) return true;
    }
    bufferSize_ = bufferSize_ / 10 * 9;
    if (diagnostics != nullptr) *diagnostics << "huf_bufS=" << bufferSize_ << '\n';
    if (bufferSize_ < lh5::kSmallestBlockBuffer) return false;
  }
}

void BlockCoder::ReleaseBlockBuffer() { buffer_.reset(); }

void BlockCoder::StartBlockCoder(ByteSink* sink) {
  std::fill(std::begin(mainCounts_), std::end(mainCounts_), std::uint16_t{0});
  std::fill(std::begin(distanceCounts_), std::end(distanceCounts_), std::uint16_t{0});
  position_ = 0;
  flagPosition_ = 0;
  flagMask_ = 0;
  buffer_[0] = 0;
  bits_.Reset(sink);
}

// Every eighth item begins a group with its flag byte. Only here is the
// buffer tested for room, so every block but the last holds a multiple of
// eight items; a group takes at most 25 bytes, hence the margin of 24.
void BlockCoder::StartGroup() {
  flagMask_ = 0x80;
  if (position_ >= bufferSize_ - lh5::kFlushMargin) {
    FlushBlock();
    position_ = 0;
  }
  flagPosition_ = position_;
  buffer_[position_++] = 0;
}

void BlockCoder::EndBlockCoder() {
  FlushBlock();
  bits_.Finish();
}

void BlockCoder::FlushBlock() {
  const unsigned mainRoot = builder_.BuildCode(lh5::kMainSymbols, mainCounts_, mainLengths_,
                                               mainCodes_);
  const unsigned itemCount = mainCounts_[mainRoot];  // the sum of all main counts
  bits_.WriteBits(16, itemCount);

  if (mainRoot >= lh5::kMainSymbols) {
    CountTableSymbols();
    const unsigned tableRoot =
        builder_.BuildCode(lh5::kTableSymbols, tableCounts_, smallLengths_, smallCodes_);
    if (tableRoot >= lh5::kTableSymbols) {
      WriteLengths(lh5::kTableSymbols, 5, 3);
    } else {
      bits_.WriteBits(5, 0);
      bits_.WriteBits(5, tableRoot);
    }
    WriteMainLengths();
  } else {
    // One main symbol: no table code, and the symbol's code has zero bits.
    bits_.WriteBits(5, 0);
    bits_.WriteBits(5, 0);
    bits_.WriteBits(9, 0);
    bits_.WriteBits(9, mainRoot);
  }

  const unsigned distanceRoot = builder_.BuildCode(lh5::kDistanceClasses, distanceCounts_,
                                                   smallLengths_, smallCodes_);
  if (distanceRoot >= lh5::kDistanceClasses) {
    WriteLengths(lh5::kDistanceClasses, 4, 0);
  } else {
    bits_.WriteBits(4, 0);
    bits_.WriteBits(4, distanceRoot);  // 0 also when the block holds no match
  }

  unsigned flags = 0;
  std::size_t at = 0;
  for (unsigned item = 0; item < itemCount; ++item) {
    if (item % 8 == 0) {
      flags = buffer_[at++];
    } else {
      flags <<= 1;
    }
    if (flags & 0x80) {
      WriteSymbol(buffer_[at] + 256u);
      WriteDistance(static_cast<unsigned>(buffer_[at + 1] << 8) | buffer_[at + 2]);
      at += 3;
    } else {
      WriteSymbol(buffer_[at++]);
    }
  }

  std::fill(std::begin(mainCounts_), std::end(mainCounts_), std::uint16_t{0});
  std::fill(std::begin(distanceCounts_), std::end(distanceCounts_), std::uint16_t{0});
}

// Counts the table symbols that WriteMainLengths will send.
void BlockCoder::CountTableSymbols() {
  std::fill(std::begin(tableCounts_), std::end(tableCounts_), std::uint16_t{0});
  const unsigned n = UsedLength(mainLengths_, lh5::kMainSymbols);
  for (unsigned i = 0; i < n;) {
    const unsigned length = mainLengths_[i++];
    if (length != 0) {
      ++tableCounts_[length + kTableLengthBase];
      continue;
    }
    unsigned run = 1;
    while (i < n && mainLengths_[i] == 0) ++i, ++run;
    if (run <= 2) {
      tableCounts_[kTableRunShort] = static_cast<std::uint16_t>(tableCounts_[kTableRunShort] + run);
    } else if (run <= 18) {
      ++tableCounts_[kTableRun3];
    } else if (run == 19) {
      ++tableCounts_[kTableRunShort];
      ++tableCounts_[kTableRun3];
    } else {
      ++tableCounts_[kTableRun20];
    }
  }
}

// Writes the small code's lengths: the count in `countBits` bits, then each
// length in the length form. After index skipIndex - 1 (the table code's
// index 2) a 2-bit number says how many of indexes 3..5 are zero; those are
// skipped.
void BlockCoder::WriteLengths(unsigned n, unsigned countBits, unsigned skipIndex) {
  n = UsedLength(smallLengths_, n);
  bits_.WriteBits(countBits, n);
  for (unsigned i = 0; i < n;) {
    WriteLengthForm(smallLengths_[i++]);
    if (i == skipIndex) {
      while (i < 6 && smallLengths_[i] == 0) ++i;
      bits_.WriteBits(2, i - 3);
    }
  }
}

// 0..6 in 3 bits; L = 7..16 as L - 4 one bits and a zero bit.
void BlockCoder::WriteLengthForm(unsigned length) {
  if (length <= 6) {
    bits_.WriteBits(3, length);
  } else {
    bits_.WriteBits(length - 3, (1u << (length - 3)) - 2u);
  }
}

void BlockCoder::WriteMainLengths() {
  const unsigned n = UsedLength(mainLengths_, lh5::kMainSymbols);
  bits_.WriteBits(9, n);
  for (unsigned i = 0; i < n;) {
    const unsigned length = mainLengths_[i++];
    if (length != 0) {
      WriteSmallCode(length + kTableLengthBase);
      continue;
    }
    // A run of zero lengths is always taken whole.
    unsigned run = 1;
    while (i < n && mainLengths_[i] == 0) ++i, ++run;
    if (run <= 2) {
      for (unsigned k = 0; k < run; ++k) WriteSmallCode(kTableRunShort);
    } else if (run <= 18) {
      WriteSmallCode(kTableRun3);
      bits_.WriteBits(4, run - 3);
    } else if (run == 19) {
      WriteSmallCode(kTableRunShort);
      WriteSmallCode(kTableRun3);
      bits_.WriteBits(4, 15);
    } else {
      WriteSmallCode(kTableRun20);
      bits_.WriteBits(9, run - 20);
    }
  }
}

// The class's code, then the c - 1 bits below the implied top bit.
void BlockCoder::WriteDistance(unsigned distanceValue) {
  const unsigned c = DistanceClass(distanceValue);
  WriteSmallCode(c);
  if (c > 1) bits_.WriteBits(c - 1, distanceValue & ((1u << (c - 1)) - 1u));
}

}  // namespace zentrova
