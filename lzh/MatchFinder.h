#pragma once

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
// A root's children are found directly: rootChildren[c0 c1] is the child
// of root D + c0 for byte c1, and previous[] of such a child holds that
// index. A branch node's children live in hashed buckets h(q, c) in
// 2D .. 2D + kBuckets - 1 (see Bucket), doubly linked through previous[] and
// next[]; the first node's previous is the bucket index. A node has at most
// one child per byte, and no two of one node's children share a bucket, so
// neither the bucket a child lands in nor its place inside the bucket can
// change a search's result: the hash only decides how long the walks are.
// recent[q] of a branch node is a position (leaf form) whose string passes q.
// Bit 15 of it, the update mark, says that q's ancestors have not yet been
// given that position; InsertPosition and RemovePosition carry it upwards.
// A leaf replaced by an equal newer string keeps parent 0 and forwards to the
// newer leaf through next[].

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lzh/Lh5Format.h"

namespace zentrova {

// The tables are arrays inside the object, so that every lookup is an offset
// from `this`: the search is a chain of dependent loads, and a table pointer
// reloaded after each byte store would add a load to every link of it.
class MatchFinder {
 public:
  static constexpr unsigned D = lh5::kWindowSize;
  static constexpr std::size_t kWindowBytes = 2 * D + lh5::kMaxMatch;
  // As many buckets as 16-bit bucket numbers (2D and up, in previous[])
  // allow: the more buckets, the fewer foreign nodes a search walks past.
  static constexpr std::size_t kBuckets = 0x10000 - 2 * D;
  static constexpr std::size_t kNextEntries = 2 * D + kBuckets;
  static constexpr std::size_t kNodeEntries = D + 256;  // branch nodes and roots
  static constexpr std::size_t kRootChildren = 256 * 256;

  // Per node below D + 256, what the descent reads of a node it passes, side
  // by side: 4 bytes, as separate recent (16-bit), depth and child count
  // (8-bit) tables would take.
  struct NodeData {
    std::uint16_t recent;     // see above; 0 for roots
    std::uint8_t depth;       // 1 for roots, 2..255 for branch nodes
    std::uint8_t childCount;  // 8-bit; not kept for roots
  };
  static_assert(sizeof(NodeData) == 4);

  // A match finder with its tables, or null when memory is short.
  static std::unique_ptr<MatchFinder> Create();
  MatchFinder(const MatchFinder&) = delete;
  MatchFinder& operator=(const MatchFinder&) = delete;

  // Empty tree, cleared window.
  void Reset();

  std::uint8_t* Window() { return m_window; }

  // Finds the longest match for the string at p among the strings in the
  // tree and adds p's string. Starts from matchLength as the parse left it.
  void InsertPosition();
  // Takes out the leaf numbered p: the string D positions back.
  void RemovePosition();
  // RemovePosition, then InsertPosition: the step of every position but the first.
  void NextPosition();

  // Moves window[D .. 2D + 255] to window[0 .. D + 255].
  void SlideWindow();

  unsigned p = 0;              // current position, D .. 2D - 1 while parsing
  unsigned matchLength = 0;    // result of the last InsertPosition
  unsigned matchPosition = 0;  // window position of the match, below p

  // Bucket of branch node q's child for byte c. q < 2^13 and c < 2^8 form
  // one key; the golden-ratio multiplier scatters it over 32 bits, and the
  // top bits, scaled to kBuckets by a multiply and shift, pick the bucket. A
  // plain q + 16c piles up: branch nodes come from the free list in order,
  // and text uses few byte values, so many live (q, c) pairs would share a
  // sum and a search would walk past foreign nodes.
  static unsigned Bucket(unsigned q, unsigned c) {
    const std::uint32_t scattered = (q | (c << 14)) * 0x9E3779B1u;
    return 2 * D + static_cast<unsigned>((std::uint64_t{scattered} * kBuckets) >> 32);
  }

 private:
  MatchFinder() = default;

  static constexpr unsigned kMark = 0x8000;
  static constexpr unsigned kUnmarked = 0x7FFF;

  static unsigned RootKey(unsigned c0, unsigned c1) { return c0 << 8 | c1; }
  void AddRootChild(unsigned c0, unsigned c1, unsigned r);
  unsigned FindChild(unsigned q, unsigned c);
  void AddChild(unsigned q, unsigned c, unsigned r);
  void SplitEdge(unsigned r);
  // Node `n` takes `old`'s place under old's parent.
  void ReplaceChild(unsigned old, unsigned n);
  void Unlink(unsigned node);

  alignas(64) std::uint8_t m_window[kWindowBytes];
  alignas(64) NodeData m_nodes[kNodeEntries];
  alignas(64) std::uint16_t m_next[kNextEntries];
  alignas(64) std::uint16_t m_parent[2 * D];
  alignas(64) std::uint16_t m_previous[2 * D];
  alignas(64) std::uint16_t m_rootChildren[kRootChildren];
  unsigned m_freeHead = 0;
};

}  // namespace zentrova
