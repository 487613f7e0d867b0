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
  m_bufferSize = lh5::kBlockBufferSize;
  for (;;) {
    if (m_bufferSize <= largestGranted) {
      m_buffer.reset(new (std::nothrow) std::uint8_t[m_bufferSize]());
      if (m_buffer) return true;
    }
    m_bufferSize = m_bufferSize / 10 * 9;
    if (diagnostics != nullptr) *diagnostics << "huf_bufS=" << m_bufferSize << '\n';
    if (m_bufferSize < lh5::kSmallestBlockBuffer) return false;
  }
}

void BlockCoder::ReleaseBlockBuffer() { m_buffer.reset(); }

void BlockCoder::StartBlockCoder(ByteSink* sink) {
  std::fill(std::begin(m_mainCounts), std::end(m_mainCounts), std::uint16_t{0});
  std::fill(std::begin(m_distanceCounts), std::end(m_distanceCounts), std::uint16_t{0});
  m_position = 0;
  m_flagPosition = 0;
  m_flagMask = 0;
  m_buffer[0] = 0;
  m_bits.Reset(sink);
}

// Every eighth item begins a group with its flag byte. Only here is the
// buffer tested for room, so every block but the last holds a multiple of
// eight items; a group takes at most 25 bytes, hence the margin of 24.
void BlockCoder::StartGroup() {
  m_flagMask = 0x80;
  if (m_position >= m_bufferSize - lh5::kFlushMargin) {
    FlushBlock();
    m_position = 0;
  }
  m_flagPosition = m_position;
  m_buffer[m_position++] = 0;
}

void BlockCoder::EndBlockCoder() {
  FlushBlock();
  m_bits.Finish();
}

void BlockCoder::FlushBlock() {
  const unsigned mainRoot =
      m_builder.BuildCode(lh5::kMainSymbols, m_mainCounts, m_mainLengths, m_mainCodes);
  const unsigned itemCount = m_mainCounts[mainRoot];  // the sum of all main counts
  m_bits.WriteBits(16, itemCount);

  if (mainRoot >= lh5::kMainSymbols) {
    CountTableSymbols();
    const unsigned tableRoot =
        m_builder.BuildCode(lh5::kTableSymbols, m_tableCounts, m_smallLengths, m_smallCodes);
    if (tableRoot >= lh5::kTableSymbols) {
      WriteLengths(lh5::kTableSymbols, 5, 3);
    } else {
      m_bits.WriteBits(5, 0);
      m_bits.WriteBits(5, tableRoot);
    }
    WriteMainLengths();
  } else {
    // One main symbol: no table code, and the symbol's code has zero bits.
    m_bits.WriteBits(5, 0);
    m_bits.WriteBits(5, 0);
    m_bits.WriteBits(9, 0);
    m_bits.WriteBits(9, mainRoot);
  }

  const unsigned distanceRoot =
      m_builder.BuildCode(lh5::kDistanceClasses, m_distanceCounts, m_smallLengths, m_smallCodes);
  if (distanceRoot >= lh5::kDistanceClasses) {
    WriteLengths(lh5::kDistanceClasses, 4, 0);
  } else {
    m_bits.WriteBits(4, 0);
    m_bits.WriteBits(4, distanceRoot);  // 0 also when the block holds no match
  }

  unsigned flags = 0;
  std::size_t at = 0;
  for (unsigned item = 0; item < itemCount; ++item) {
    if (item % 8 == 0) {
      flags = m_buffer[at++];
    } else {
      flags <<= 1;
    }
    if (flags & 0x80) {
      WriteSymbol(m_buffer[at] + 256u);
      WriteDistance(static_cast<unsigned>(m_buffer[at + 1] << 8) | m_buffer[at + 2]);
      at += 3;
    } else {
      WriteSymbol(m_buffer[at++]);
    }
  }

  std::fill(std::begin(m_mainCounts), std::end(m_mainCounts), std::uint16_t{0});
  std::fill(std::begin(m_distanceCounts), std::end(m_distanceCounts), std::uint16_t{0});
}

// Counts the table symbols that WriteMainLengths will send.
void BlockCoder::CountTableSymbols() {
  std::fill(std::begin(m_tableCounts), std::end(m_tableCounts), std::uint16_t{0});
  const unsigned n = UsedLength(m_mainLengths, lh5::kMainSymbols);
  for (unsigned i = 0; i < n;) {
    const unsigned length = m_mainLengths[i++];
    if (length != 0) {
      ++m_tableCounts[length + kTableLengthBase];
      continue;
    }
    unsigned run = 1;
    while (i < n && m_mainLengths[i] == 0) ++i, ++run;
    if (run <= 2) {
      m_tableCounts[kTableRunShort] =
          static_cast<std::uint16_t>(m_tableCounts[kTableRunShort] + run);
    } else if (run <= 18) {
      ++m_tableCounts[kTableRun3];
    } else if (run == 19) {
      ++m_tableCounts[kTableRunShort];
      ++m_tableCounts[kTableRun3];
    } else {
      ++m_tableCounts[kTableRun20];
    }
  }
}

// Writes the small code's lengths: the count in `countBits` bits, then each
// length in the length form. After index skipIndex - 1 (the table code's
// index 2) a 2-bit number says how many of indexes 3..5 are zero; those are
// skipped.
void BlockCoder::WriteLengths(unsigned n, unsigned countBits, unsigned skipIndex) {
  n = UsedLength(m_smallLengths, n);
  m_bits.WriteBits(countBits, n);
  for (unsigned i = 0; i < n;) {
    WriteLengthForm(m_smallLengths[i++]);
    if (i == skipIndex) {
      while (i < 6 && m_smallLengths[i] == 0) ++i;
      m_bits.WriteBits(2, i - 3);
    }
  }
}

// 0..6 in 3 bits; L = 7..16 as L - 4 one bits and a zero bit.
void BlockCoder::WriteLengthForm(unsigned length) {
  if (length <= 6) {
    m_bits.WriteBits(3, length);
  } else {
    m_bits.WriteBits(length - 3, (1u << (length - 3)) - 2u);
  }
}

void BlockCoder::WriteMainLengths() {
  const unsigned n = UsedLength(m_mainLengths, lh5::kMainSymbols);
  m_bits.WriteBits(9, n);
  for (unsigned i = 0; i < n;) {
    const unsigned length = m_mainLengths[i++];
    if (length != 0) {
      WriteSmallCode(length + kTableLengthBase);
      continue;
    }
    // A run of zero lengths is always taken whole.
    unsigned run = 1;
    while (i < n && m_mainLengths[i] == 0) ++i, ++run;
    if (run <= 2) {
      for (unsigned k = 0; k < run; ++k) WriteSmallCode(kTableRunShort);
    } else if (run <= 18) {
      WriteSmallCode(kTableRun3);
      m_bits.WriteBits(4, run - 3);
    } else if (run == 19) {
      WriteSmallCode(kTableRunShort);
      WriteSmallCode(kTableRun3);
      m_bits.WriteBits(4, 15);
    } else {
      WriteSmallCode(kTableRun20);
      m_bits.WriteBits(9, run - 20);
    }
  }
}

// The class's code, then the c - 1 bits below the implied top bit.
void BlockCoder::WriteDistance(unsigned distanceValue) {
  const unsigned c = DistanceClass(distanceValue);
  WriteSmallCode(c);
  if (c > 1) m_bits.WriteBits(c - 1, distanceValue & ((1u << (c - 1)) - 1u));
}

}  // namespace zentrova
