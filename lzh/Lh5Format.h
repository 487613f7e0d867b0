#pragma once

// The fixed parameters of the "-lh5-" stream: 13 dictionary bits, an 8 KiB
// window, matches of 3..256 bytes. The router's decoder is built for exactly
// these values, so they are compile-time constants rather than options.

#include <cstddef>

namespace zentrova::lh5 {

constexpr unsigned kDictionaryBits = 13;
constexpr unsigned kWindowSize = 1u << kDictionaryBits;  // D
constexpr unsigned kMaxMatch = 256;                       // look-ahead
constexpr unsigned kMinMatch = 3;                         // shortest match sent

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

static_assert(kMainSymbols == 510);
static_assert(kMaxMatch - kMinMatch <= 0xFF, "a match length must fit in one buffer byte");

}  // namespace zentrova::lh5
