#include "lzh/HuffmanCode.h"

#include <algorithm>

namespace zentrova {

namespace {
constexpr std::uint32_t kKraftTotal = 1u << lh5::kMaxCodeLength;  // 65536
}

unsigned HuffmanCodeBuilder::BuildCode(unsigned n, std::uint16_t* counts, std::uint8_t* lengths,
                                       std::uint16_t* codes) {
  m_symbolCount = n;
  m_counts = counts;
  std::fill_n(lengths, n, std::uint8_t{0});

  // The heap starts with the used symbols in increasing order; slot 1 stays 0
  // when none is used.
  m_heap[1] = 0;
  m_heapSize = 0;
  for (unsigned symbol = 0; symbol < n; ++symbol) {
    if (counts[symbol] != 0) m_heap[++m_heapSize] = static_cast<std::uint16_t>(symbol);
  }
  if (m_heapSize < 2) {
    codes[m_heap[1]] = 0;
    return m_heap[1];
  }
  for (unsigned slot = m_heapSize / 2; slot >= 1; --slot) SiftDown(slot);

  // Merge the two smallest until one node is left. A leaf is recorded when it
  // leaves the heap; internal nodes are numbered n, n + 1, ... in order.
  m_leafCount = 0;
  unsigned next = n;
  do {
    const unsigned i = m_heap[1];
    if (i < n) m_leafOrder[m_leafCount++] = static_cast<std::uint16_t>(i);
    m_heap[1] = m_heap[m_heapSize--];
    SiftDown(1);
    const unsigned j = m_heap[1];
    if (j < n) m_leafOrder[m_leafCount++] = static_cast<std::uint16_t>(j);
    const unsigned k = next++;
    counts[k] = static_cast<std::uint16_t>(counts[i] + counts[j]);
    m_heap[1] = static_cast<std::uint16_t>(k);
    SiftDown(1);
    m_left[k] = static_cast<std::uint16_t>(i);
    m_right[k] = static_cast<std::uint16_t>(j);
  } while (m_heapSize > 1);
  const unsigned root = next - 1;

  CountLeafDepths(root);
  LimitLengths();

  // The leaves that left the heap first (smallest counts) take the longest
  // lengths, as many per length as the limited counts say.
  unsigned leaf = 0;
  for (unsigned length = lh5::kMaxCodeLength; length >= 1; --length) {
    for (unsigned c = m_lengthCounts[length]; c > 0; --c) {
      lengths[m_leafOrder[leaf++]] = static_cast<std::uint8_t>(length);
    }
  }

  // Canonical codes (as in DEFLATE): consecutive within a length, in symbol order.
  std::array<std::uint16_t, lh5::kMaxCodeLength + 2> firstCode{};
  for (unsigned length = 1; length <= lh5::kMaxCodeLength; ++length) {
    firstCode[length + 1] =
        static_cast<std::uint16_t>((firstCode[length] + m_lengthCounts[length]) << 1);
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
  const std::uint16_t entry = m_heap[slot];
  unsigned child = 2 * slot;
  while (child <= m_heapSize) {
    if (child < m_heapSize && m_counts[m_heap[child]] > m_counts[m_heap[child + 1]]) ++child;
    if (m_counts[entry] <= m_counts[m_heap[child]]) break;
    m_heap[slot] = m_heap[child];
    slot = child;
    child = 2 * slot;
  }
  m_heap[slot] = entry;
}

// Counts the leaves per depth, depths beyond 16 as 16. Iterative: a tree over
// 510 symbols can be 509 levels deep.
void HuffmanCodeBuilder::CountLeafDepths(unsigned root) {
  m_lengthCounts.fill(0);
  struct Pending {
    std::uint16_t node;
    std::uint16_t depth;
  };
  std::array<Pending, lh5::kMainSymbols + 1> stack{};
  unsigned top = 0;
  stack[top++] = {static_cast<std::uint16_t>(root), 0};
  while (top != 0) {
    const Pending item = stack[--top];
    if (item.node < m_symbolCount) {
      ++m_lengthCounts[std::min<unsigned>(item.depth, lh5::kMaxCodeLength)];
      continue;
    }
    const auto childDepth = static_cast<std::uint16_t>(item.depth + 1);
    stack[top++] = {m_left[item.node], childDepth};
    stack[top++] = {m_right[item.node], childDepth};
  }
}

// Clamping depths to 16 over-fills the code space. Each round removes one
// code of length 16 and splits the longest shorter code into two one bit
// longer: the Kraft sum drops by exactly one unit of 2^-16 per round.
void HuffmanCodeBuilder::LimitLengths() {
  std::uint32_t sum = 0;
  for (unsigned length = 1; length <= lh5::kMaxCodeLength; ++length) {
    sum += static_cast<std::uint32_t>(m_lengthCounts[length]) << (lh5::kMaxCodeLength - length);
  }
  for (; sum > kKraftTotal; --sum) {
    --m_lengthCounts[lh5::kMaxCodeLength];
    for (unsigned length = lh5::kMaxCodeLength - 1; length >= 1; --length) {
      if (m_lengthCounts[length] != 0) {
        --m_lengthCounts[length];
        m_lengthCounts[length + 1] = static_cast<std::uint16_t>(m_lengthCounts[length + 1] + 2);
        break;
      }
    }
  }
}

}  // namespace zentrova
