#pragma once

// Static Huffman codes for one block, limited to 16 bits and canonical. The
// construction is fixed to the bit: the router's decoder only rebuilds codes
// from lengths, but which of several equally good length assignments a block
// carries follows from the heap's tie-breaks and the order in which leaves
// leave the heap, and the stream must come out the same every time.

#include <array>
#include <cstdint>

#include "lzh/Lh5Format.h"

namespace zentrova {

class HuffmanCodeBuilder {
 public:
  // Builds the code over symbols 0..n-1 (n <= 510). `counts` has 2n - 1
  // entries; entries n and above receive the internal nodes' counts. Fills
  // `lengths` and `codes` (n entries each) and returns the root. A root below
  // n means a code of one symbol (the root itself, code 0 of zero bits) or of
  // none (root 0, all counts zero).
  unsigned BuildCode(unsigned n, std::uint16_t* counts, std::uint8_t* lengths,
                     std::uint16_t* codes);

 private:
  void SiftDown(unsigned slot);
  void CountLeafDepths(unsigned root);
  void LimitLengths();

  unsigned m_symbolCount = 0;
  const std::uint16_t* m_counts = nullptr;
  unsigned m_heapSize = 0;
  // 1-based heap of node numbers; slot 0 is unused.
  std::array<std::uint16_t, lh5::kMainSymbols + 1> m_heap{};
  // Children of internal node k, indexed by k (internal nodes start at n).
  std::array<std::uint16_t, lh5::TreeNodes(lh5::kMainSymbols)> m_left{};
  std::array<std::uint16_t, lh5::TreeNodes(lh5::kMainSymbols)> m_right{};
  // Leaves in the order they left the heap: the first ones get the longest codes.
  std::array<std::uint16_t, lh5::kMainSymbols> m_leafOrder{};
  unsigned m_leafCount = 0;
  // Number of codes of each length 0..16 (depths beyond 16 are counted as 16).
  std::array<std::uint16_t, lh5::kMaxCodeLength + 1> m_lengthCounts{};
};

}  // namespace zentrova
