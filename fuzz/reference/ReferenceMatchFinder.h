#pragma once

// The match finder in its plainest form, kept unchanged as the yardstick of
// the differential fuzz target: separate tables behind pointers, every
// node's children in hashed buckets, one byte compared at a time. Its
// results fix the stream; lzh/MatchFinder must give the same results after
// every step, however it finds them.
//
// Longest-match search over the sliding window with a path-compressed suffix
// tree of the window's strings (a string is the 256 bytes from a position).
//
// Node numbers (16-bit):
//   0             no node; parent[0] doubles as FindChild's search stop.
//   1 .. D-1      branch nodes, from a free list.
//   D + c         root of the strings beginning with byte c (depth 1).
//   D .. 2D-1     leaves: the leaf of position x is x | D. A leaf number v is
//                 the string at v when v < p, at v - D when v >= p (added
//                 before the last slide). Roots and leaves share numbers: the
//                 parent/previous/next entries belong to the leaves, the
//                 depth/recent/child-count entries to the roots.
// Children live in hashed buckets h(q, c) in 2D .. 2D + kBuckets - 1 (see
// Bucket), doubly linked through previous[] and next[]; the first node's
// previous is the bucket index. A node has at most one child per byte, so
// neither the bucket a child lands in nor its place inside the bucket can
// change a search's result: the hash only decides how long the walks are.
// recent[q] of a branch node is a position (leaf form) whose string passes q.
// Bit 15 of it, the update mark, says that q's ancestors have not yet been
// given that position; InsertPosition and RemovePosition carry it upwards.
// A leaf replaced by an equal newer string keeps parent 0 and forwards to the
// newer leaf through next[].

#include <cstdint>
#include <memory>

#include "lzh/Lh5Format.h"

namespace zentrova::reference {

class ReferenceMatchFinder {
 public:
  static constexpr unsigned D = lh5::kWindowSize;
  static constexpr std::size_t kWindowBytes = 2 * D + lh5::kMaxMatch;
  static constexpr std::size_t kNextEntries = 3 * D + 255 * (D / 512 + 1) + 1;
  static constexpr std::size_t kNodeEntries = D + 256;  // branch nodes and roots

  // Per node below D + 256, what the descent reads of a node it passes, side
  // by side: 4 bytes, as separate recent (16-bit), depth and child count
  // (8-bit) tables would take.
  struct NodeData {
    std::uint16_t recent;     // see above; 0 for roots
    std::uint8_t depth;       // 1 for roots, 2..255 for branch nodes
    std::uint8_t childCount;  // 8-bit; roots are counted too but never read
  };
  static_assert(sizeof(NodeData) == 4);
  // Bytes of the tree's tables and the window (the heap of the block coder
  // completes the third memory group).
  static constexpr std::size_t kTableBytes = kWindowBytes + sizeof(NodeData) * kNodeEntries +
                                             2 * kNextEntries + 2 * (2 * D) /*parent*/ +
                                             2 * (2 * D) /*previous*/;

  // Allocates the tables; false when memory is short.
  bool Allocate();
  void Release();
  // Empty tree, cleared window.
  void Reset();

  std::uint8_t* Window() { return m_window.get(); }

  // Finds the longest match for the string at p among the strings in the
  // tree and adds p's string. Starts from MatchLength() as the parse left it.
  void InsertPosition();
  // Takes out the leaf numbered p: the string D positions back.
  void RemovePosition();

  // Moves window[D .. 2D + 255] to window[0 .. D + 255].
  void SlideWindow();

  unsigned p = 0;              // current position, D .. 2D - 1 while parsing
  unsigned matchLength = 0;    // result of the last InsertPosition
  unsigned matchPosition = 0;  // window position of the match, below p

 private:
  static constexpr unsigned kMark = 0x8000;
  static constexpr unsigned kUnmarked = 0x7FFF;
  // The bucket heads: the next table's entries from 2D on.
  static constexpr std::size_t kBuckets = kNextEntries - 2 * D;

  // Bucket of q's child for byte c. q < 2^14 and c < 2^8 form one key; the
  // golden-ratio multiplier scatters it over 32 bits, and the top bits,
  // scaled to kBuckets by a multiply and shift, pick the bucket. A plain
  // q + 16c piles up: branch nodes come from the free list in order, and
  // text uses few byte values, so many live (q, c) pairs share a sum and a
  // search walked about 1.7 foreign nodes per bucket on text; scattered, 0.7.
  static unsigned Bucket(unsigned q, unsigned c) {
    static_assert(kNodeEntries <= (1u << 14));
    const std::uint32_t scattered = (q | (c << 14)) * 0x9E3779B1u;
    return 2 * D + static_cast<unsigned>((std::uint64_t{scattered} * kBuckets) >> 32);
  }

  unsigned FindChild(unsigned q, unsigned c);
  void AddChild(unsigned q, unsigned c, unsigned r);
  void SplitEdge(unsigned r);
  // Node `n` takes `old`'s place in old's bucket.
  void ReplaceInBucket(unsigned old, unsigned n);
  void Unlink(unsigned node);

  std::unique_ptr<std::uint8_t[]> m_window;
  std::unique_ptr<NodeData[]> m_nodes;
  std::unique_ptr<std::uint16_t[]> m_next;
  std::unique_ptr<std::uint16_t[]> m_parent;
  std::unique_ptr<std::uint16_t[]> m_previous;
  unsigned m_freeHead = 0;
};

}  // namespace zentrova::reference
