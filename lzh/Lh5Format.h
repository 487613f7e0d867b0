#pragma once

// The fixed parameters of the "-lh5-" stream: 13 dictionary bits, an 8 KiB
// window, matches of 3..256 bytes. The router's decoder is built for exactly
// these values, so they are compile-time constants rather than options.

#include <cstddef>

namespace zentrova::lh5 {

constexpr unsigned kDictionaryBits = 13;
constexpr unsigned kWindowSize = 1u << kDictionaryBits;  // D
constexpr unsigned kMaxMatch = 256;                      // look-ahead
constexpr unsigned kMinMatch = 3;                        // shortest match sent

// Alphabets of the three Huffman codes.
constexpr unsigned kMainSymbols = 256 + kMaxMatch - kMinMatch + 1;  // 510: literals, then lengths
constexpr unsigned kDistanceClasses = kDictionaryBits + 1;          // 14
constexpr unsigned kTableSymbols = 19;                              // code-length alphabet
constexpr unsigned kSmallSymbols =
    kTableSymbols > kDistanceClasses ? kTableSymbols : kDistanceClasses;
constexpr unsigned kMaxCodeLength = 16;

// A Huffman tree over n symbols has n - 1 internal nodes, numbered n, n + 1, ...
constexpr unsigned TreeNodes(unsigned symbols) { return 2 * symbols - 1; }

// Block buffer: 16384 bytes unless memory is short. A new group of eight items
// (a flag byte plus at most 8 x 3 bytes) starts a new block once the buffer
// position reaches size - 24.
constexpr std::size_t kBlockBufferSize = 16384;
constexpr std::size_t kSmallestBlockBuffer = 4096;
constexpr std::size_t kFlushMargin = 24;
// A group: its flag byte, then up to eight items of at most three bytes (a
// match: its length byte and two distance bytes). A group is started only at
// a position below size - kFlushMargin, so it must fit in what is left.
constexpr std::size_t kItemsPerGroup = 8;
constexpr std::size_t kLargestItemBytes = 3;
constexpr std::size_t kLargestGroupBytes = 1 + kItemsPerGroup * kLargestItemBytes;
static_assert(kLargestGroupBytes <= kFlushMargin + 1,
              "a group started below the flush margin fits in the block buffer");
static_assert(kFlushMargin < kSmallestBlockBuffer);

// Widths of the fields that head a block and its three code tables. A count
// of 0 announces the single-symbol form: the symbol follows in the same
// width (for the main code after the 9-bit count, in 9 bits).
constexpr unsigned kItemCountBits = 16;
constexpr unsigned kTableCountBits = 5;
constexpr unsigned kMainCountBits = 9;
constexpr unsigned kDistanceCountBits = 4;
static_assert((1u << kTableCountBits) > kTableSymbols && (1u << kMainCountBits) > kMainSymbols &&
                  (1u << kDistanceCountBits) > kDistanceClasses,
              "every count field holds its alphabet's size");

// The table code's lengths carry a 2-bit count of zero lengths after index
// 2: the lengths of symbols 3, 4, 5 up to the first non-zero one are skipped.
constexpr unsigned kTableSkipIndex = 3;
constexpr unsigned kTableSkipBits = 2;

// Table symbols: 0..2 stand for runs of zero main lengths, 3..18 for a main
// length of 1..16 (symbol = length + 2).
constexpr unsigned kTableOneZero = 0;      // one zero length
constexpr unsigned kTableZeroRun = 1;      // 3..18 zero lengths: run - 3 follows in 4 bits
constexpr unsigned kTableLongZeroRun = 2;  // 20 or more: run - 20 follows in 9 bits
constexpr unsigned kTableLengthBase = 2;
constexpr unsigned kZeroRunBits = 4, kZeroRunMin = 3;
constexpr unsigned kLongZeroRunBits = 9, kLongZeroRunMin = 20;
static_assert(kTableSymbols == kTableLengthBase + kMaxCodeLength + 1);

// A code length of 0..6 is sent in 3 bits; 7..16 as 7 (111) followed by one
// 1 bit per step above 7 and a closing 0 bit.
constexpr unsigned kLengthFormBits = 3;
constexpr unsigned kLengthFormEscape = 7;

// Main symbols 256..509 are matches of length symbol - 253.
constexpr unsigned kFirstMatchSymbol = 256;
constexpr unsigned kMatchSymbolBias = kFirstMatchSymbol - kMinMatch;  // 253
static_assert(kMainSymbols - 1 - kMatchSymbolBias == kMaxMatch);

// A match carries its distance d (1..D - 1) as the distance value d - 1. The
// value's class is its number of significant bits (0..13); a class c >= 2 is
// followed by the c - 1 bits below the value's implied top bit.
constexpr unsigned kMaxDistanceValue = kWindowSize - 2;  // 8190
static_assert(kDistanceClasses - 1 == kDictionaryBits &&
                  (1u << (kDistanceClasses - 1)) - 1 > kMaxDistanceValue,
              "the top class reaches one value beyond the window");

static_assert(kMainSymbols == 510);
static_assert(kMaxMatch - kMinMatch <= 0xFF, "a match length must fit in one buffer byte");

}  // namespace zentrova::lh5
