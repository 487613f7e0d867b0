#include "lzh/HuffmanCode.h"

#include <algorithm>

namespace zentrova {

namespace {
constexpr std::uint32_t kKraftTotal = 1u << lh5::kMaxCodeLength;  // 65536
}

unsigned HuffmanCodeBuilder::BuildCode(unsigned n, std::uint16_t* counts, std::uint8_t* lengths,
                                       std::uint16_t* codes) {
  symbolCount_ = n;
  counts_ = counts;
  std::fill_n(lengths, n, std::uint8_t{0});

  // The heap starts with the used symbols in increasing order; slot 1 stays 0
  // when none is used.
  heap_[1] = 0;
  heapSize_ = 0;
  for (unsigned symbol = 0; symbol < n; ++symbol) {
    if (counts[symbol] != 0) heap_[++heapSize_] = static_cast<std::uint16_t>(symbol);
  }
  if (heapSize_ < 2) {
    codes[heap_[1]] = 0;
    return heap_[1];
  }
  for (unsigned slot = heapSize_ / 2; slot >= 1; --slot) SiftDown(slot);

  // Merge the two smallest until one node is left. A leaf is recorded when it
  // leaves the heap; internal nodes are numbered n, n + 1, ... in order.
  leafCount_ = 0;
  unsigned next = n;
  do {
    const unsigned i = heap_[1];
    if (i < n) leafOrder_[leafCount_++] = static_cast<std::uint16_t>(i);
    heap_[1] = heap_[heapSize_--];
    SiftDown(1);
    const unsigned j = heap_[1];
    if (j < n) leafOrder_[leafCount_++] = static_cast<std::uint16_t>(j);
    const unsigned k = next++;
    counts[k] = static_cast<std::uint16_t>(counts[i] + counts[j]);
    heap_[1] = static_cast<std::uint16_t>(k);
    SiftDown(1);
    left_[k] = static_cast<std::uint16_t>(i);
    right_[k] = static_cast<std::uint16_t>(j);
  } while (heapSize_ > 1);
  const unsigned root = next - 1;

  CountLeafDepths(root);
  LimitLengths();

  // The leaves that left the heap first (smallest counts) take the longest
  // lengths, as many per length as the limited counts say.
  unsigned leaf = 0;
  for (unsigned length = lh5::kMaxCodeLength; length >= 1; --length) {
    for (unsigned c = lengthCounts_[length]; c > 0; --c) {
      lengths[leafOrder_[leaf++]] = static_cast<std::uint8_t>(length);
    }
  }

  // Canonical codes (as in DEFLATE): consecutive within a length, in symbol order.
  std::array<std::uint16_t, lh5::kMaxCodeLength + 2> firstCode{};
  for (unsigned length = 1; length <= lh5::kMaxCodeLength; ++length) {
    firstCode[length + 1] =
        static_cast<std::uint16_t>((firstCode[length] + lengthCounts_[length]) << 1);
  }
  for (unsigned symbol = 0; symbol < n; ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = firstCode[lengths[symbol]]++;
  }
  return root;
}

// Moves the entry at `slot` down below every child with a smaller count. On
// equal counts the left child is taken, and an entry stays above a child with
// an equal count.
void HuffmanCodeBuilder::SiftDown(unsigned slot) {
  const std::uint16_t entry = heap_[slot];
  unsigned child = 2 * slot;
  while (child <= heapSize_) {
    if (child < heapSize_ && counts_[heap_[child]] > counts_[heap_[child + 1]]) ++child;
    if (counts_[entry] <= counts_[heap_[child]]) break;
    heap_[slot] = heap_[child];
    slot = child;
    child = 2 * slot;
  }
  heap_[slot] = entry;
}

// Counts the leaves per depth, depths beyond 16 as 16. Iterative: a tree over
// 510 symbols can be 509 levels deep.
void HuffmanCodeBuilder::CountLeafDepths(unsigned root) {
  lengthCounts_.fill(0);
  struct Pending {
    std::uint16_t node;
    std::uint16_t depth;
  };
  std::array<Pending, lh5::kMainSymbols + 1> stack{};
  unsigned top = 0;
  stack[top++] = {static_cast<std::uint16_t>(root), 0};
  while (top != 0) {
    const Pending item = stack[--top];
    if (item.node < symbolCount_) {
      ++lengthCounts_[std::min<unsigned>(item.depth, lh5::kMaxCodeLength)];
      continue;
    }
    const auto childDepth = static_cast<std::uint16_t>(item.depth + 1);
    stack[top++] = {left_[item.node], childDepth};
    stack[top++] = {right_[item.node], childDepth};
  }
}

// Clamping depths to 16 over-fills the code space. Each round removes one
// code of length 16 and splits the longest shorter code into two one bit
// longer: the Kraft sum drops by exactly one unit of 2^-16 per round.
void HuffmanCodeBuilder::LimitLengths() {
  std::uint32_t sum = 0;
  for (unsigned length = 1; length <= lh5::kMaxCodeLength; ++length) {
    sum += static_cast<std::uint32_t>(lengthCounts_[length]) << (lh5::kMaxCodeLength - length);
  }
  for (; sum > kKraftTotal; --sum) {
    --lengthCounts_[lh5::kMaxCodeLength];
    for (unsigned length = lh5::kMaxCodeLength - 1; length >= 1; --length) {
      if (lengthCounts_[length] != 0) {
        --lengthCounts_[length];
        lengthCounts_[length + 1] = static_cast<std::uint16_t>(lengthCounts_[length + 1] + 2);
        break;
      }
    }
  }
}

}  // namespace zentrova
