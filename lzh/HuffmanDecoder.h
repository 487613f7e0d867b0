#pragma once

// Decodes one canonical Huffman code of a block, rebuilt from its code
// lengths alone.
//
// Canonical codes: list the symbols that have a length by (length, symbol).
// Each code of length L, read as a 16-bit number with its bits at the top
// (left-aligned), owns 2^(16 - L) of the 65536 bit patterns, and the codes
// take their ranges one after another in that order from pattern 0. This is
// the DEFLATE construction (first code of length L + 1 = (first code of
// length L + codes of length L) x 2, consecutive within a length), stated on
// left-aligned values. The lengths form a prefix code exactly when the ranges
// fit into the 65536 patterns (Kraft sum <= 1); the encoder's codes fill them
// exactly, so a sum below 1 is refused as well as one above.
//
// Lookup: the next 16 bits of the stream select a pattern. Its top kRootBits
// bits index the root table; a code of at most kRootBits bits fills every
// root entry its range covers. Longer codes share a root entry per distinct
// kRootBits-bit prefix, which links to a subtable indexed by the remaining
// 16 - kRootBits bits; all of a long code's range lies inside one prefix, so
// one subtable level always suffices for 16-bit codes.
//
// A code of a single symbol has zero bits: every root entry names it with
// length 0, and decoding it consumes nothing.

#include <array>
#include <cstdint>

#include "lzh/BitReader.h"
#include "lzh/Lh5Format.h"

namespace zentrova {

// kMaxSymbols: the largest alphabet the object decodes; kRootBits: the bits
// resolved by the first lookup.
template <unsigned kMaxSymbols, unsigned kRootBits>
class HuffmanDecoder {
 public:
  enum class Build {
    Complete,        // the lengths make a prefix code that covers every bit pattern
    Oversubscribed,  // more codes than the patterns of their lengths can hold (Kraft sum > 1)
    Incomplete,      // patterns left without a symbol (Kraft sum < 1), all lengths 0 included
  };

  // Builds the code of symbols 0..n-1 (n <= kMaxSymbols) from `lengths`, each
  // 0..16 (0: the symbol has no code). Only a Complete code may be decoded.
  Build BuildFromLengths(const std::uint8_t* lengths, unsigned n) {
    // Codes per length, and the Kraft sum in units of 2^-16: `room` is the
    // number of patterns of the current length still free. Once negative it
    // can only fall further, so the first negative value decides.
    std::array<unsigned, lh5::kMaxCodeLength + 1> perLength{};
    for (unsigned symbol = 0; symbol < n; ++symbol) ++perLength[lengths[symbol]];
    int room = 1;
    for (unsigned length = 1; length <= lh5::kMaxCodeLength; ++length) {
      room = 2 * room - static_cast<int>(perLength[length]);
      if (room < 0) return Build::Oversubscribed;
    }
    if (room != 0) return Build::Incomplete;

    // Symbols in canonical order: by length, then by symbol (a counting sort).
    std::array<unsigned, lh5::kMaxCodeLength + 2> next{};
    for (unsigned length = 1; length <= lh5::kMaxCodeLength; ++length) {
      next[length + 1] = next[length] + perLength[length];
    }
    std::array<std::uint16_t, kMaxSymbols> sorted{};
    for (unsigned symbol = 0; symbol < n; ++symbol) {
      if (lengths[symbol] != 0)
        sorted[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    }

    // Hand out the ranges in canonical order. `pattern` is the left-aligned
    // start of the next code's range; the Kraft check above guarantees that
    // the last range ends exactly at 65536.
    std::uint32_t pattern = 0;
    unsigned subtableEnd = kRootSize;
    unsigned linkedPrefix = kRootSize;  // none yet
    const unsigned total =
        next[lh5::kMaxCodeLength + 1];  // never advanced: the symbols with a code
    for (unsigned i = 0; i < total; ++i) {
      const unsigned symbol = sorted[i];
      const unsigned length = lengths[symbol];
      const std::uint32_t span = 1u << (lh5::kMaxCodeLength - length);
      const auto entry = static_cast<std::uint16_t>(symbol | (length << kLengthShift));
      if (length <= kRootBits) {
        const std::uint32_t first = pattern >> kSubBits;
        const std::uint32_t count = span >> kSubBits;
        for (std::uint32_t k = 0; k < count; ++k) m_table[first + k] = entry;
      } else {
        // Long codes come after all short ones and in increasing pattern
        // order, so the codes of one prefix are consecutive: a new prefix
        // opens the next subtable.
        const std::uint32_t prefix = pattern >> kSubBits;
        if (prefix != linkedPrefix) {
          linkedPrefix = prefix;
          m_table[prefix] = static_cast<std::uint16_t>(kLink | subtableEnd);
          subtableEnd += kSubSize;
        }
        const unsigned base = (m_table[prefix] & kOffsetMask) + (pattern & (kSubSize - 1));
        for (std::uint32_t k = 0; k < span; ++k) m_table[base + k] = entry;
      }
      pattern += span;
    }
    return Build::Complete;
  }

  // The code of the single symbol `symbol`: zero bits.
  void BuildSingle(unsigned symbol) {
    for (unsigned k = 0; k < kRootSize; ++k) m_table[k] = static_cast<std::uint16_t>(symbol);
  }

  // Decodes one symbol. The reader must hold at least 16 bits (Refill()).
  unsigned Decode(BitReader& bits) const {
    const std::uint32_t pattern = bits.Peek(lh5::kMaxCodeLength);
    unsigned entry = m_table[pattern >> kSubBits];
    if (entry & kLink) entry = m_table[(entry & kOffsetMask) + (pattern & (kSubSize - 1))];
    bits.Consume(entry >> kLengthShift);
    return entry & kSymbolMask;
  }

 private:
  // An entry is a leaf (symbol in bits 0..8, code length 0..16 in bits 9..13)
  // or, with bit 15 set, the index of a subtable.
  static constexpr unsigned kLengthShift = 9;
  static constexpr unsigned kSymbolMask = (1u << kLengthShift) - 1;
  static constexpr unsigned kLink = 0x8000;
  static constexpr unsigned kOffsetMask = kLink - 1;
  static constexpr unsigned kSubBits = lh5::kMaxCodeLength - kRootBits;
  static constexpr unsigned kRootSize = 1u << kRootBits;
  static constexpr unsigned kSubSize = 1u << kSubBits;
  // Each subtable belongs to a distinct prefix, and each such prefix to at
  // least one long code: at most kMaxSymbols subtables.
  static constexpr unsigned kTableSize = kRootSize + kMaxSymbols * kSubSize;

  static_assert(kMaxSymbols <= kSymbolMask + 1, "a symbol fits below the length bits");
  static_assert(((lh5::kMaxCodeLength << kLengthShift) | kSymbolMask) < kLink,
                "a leaf never looks like a link");
  static_assert(kTableSize <= kOffsetMask + 1, "every subtable index fits in a link");
  static_assert(kRootBits >= 1 && kRootBits <= lh5::kMaxCodeLength);

  std::array<std::uint16_t, kTableSize> m_table{};
};

}  // namespace zentrova
