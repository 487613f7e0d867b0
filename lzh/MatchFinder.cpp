#include "lzh/MatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace zentrova {

std::unique_ptr<MatchFinder> MatchFinder::Create() {
  return std::unique_ptr<MatchFinder>(new (std::nothrow) MatchFinder);
}

void MatchFinder::Reset() {
  // The window is cleared too, so that comparisons running past the end of a
  // short input read zeros and the stream depends on the input alone.
  std::fill(std::begin(m_window), std::end(m_window), std::uint8_t{0});
  std::fill(std::begin(m_parent), std::end(m_parent), std::uint16_t{0});
  std::fill(m_next + 2 * D, std::end(m_next), std::uint16_t{0});  // bucket heads
  std::fill(std::begin(m_rootChildren), std::end(m_rootChildren), std::uint16_t{0});
  for (unsigned c = 0; c < 256; ++c) m_nodes[D + c] = NodeData{0, 1, 0};
  for (unsigned node = 1; node < D; ++node) m_next[node] = static_cast<std::uint16_t>(node + 1);
  m_next[D - 1] = 0;
  m_freeHead = 1;
  p = 0;
  matchLength = 0;
  matchPosition = 0;
}

void MatchFinder::SlideWindow() { std::memmove(m_window, m_window + D, D + lh5::kMaxMatch); }

namespace {

// The length of the common prefix of a and b, at least `from` (whose bytes
// are known equal) and at most `limit`. Eight bytes at a time, never reading
// at or beyond `limit`.
unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned from, unsigned limit) {
  unsigned n = from;
  while (n + 8 <= limit) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (const std::uint64_t diff = x ^ y; diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return n + static_cast<unsigned>(std::countr_zero(diff)) / 8;
      } else {
        return n + static_cast<unsigned>(std::countl_zero(diff)) / 8;
      }
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

unsigned MatchFinder::FindChild(unsigned q, unsigned c) {
  m_parent[0] = static_cast<std::uint16_t>(q);  // stops the walk at the bucket's end
  unsigned r = m_next[Bucket(q, c)];
  while (m_parent[r] != q) r = m_next[r];
  return r;
}

void MatchFinder::AddChild(unsigned q, unsigned c, unsigned r) {
  const unsigned h = Bucket(q, c);
  const unsigned head = m_next[h];
  m_next[r] = static_cast<std::uint16_t>(head);
  m_previous[head] = static_cast<std::uint16_t>(r);
  m_previous[r] = static_cast<std::uint16_t>(h);
  m_next[h] = static_cast<std::uint16_t>(r);
  m_parent[r] = static_cast<std::uint16_t>(q);
  ++m_nodes[q].childCount;  // 8-bit; a count of 256 wraps, but only "> 1" after a decrement is read
}

void MatchFinder::AddRootChild(unsigned c0, unsigned c1, unsigned r) {
  const unsigned key = RootKey(c0, c1);
  m_rootChildren[key] = static_cast<std::uint16_t>(r);
  m_previous[r] = static_cast<std::uint16_t>(key);
  m_parent[r] = static_cast<std::uint16_t>(D + c0);
}

void MatchFinder::ReplaceChild(unsigned old, unsigned n) {
  if (m_parent[old] >= D) {
    const unsigned key = m_previous[old];
    m_rootChildren[key] = static_cast<std::uint16_t>(n);
    m_previous[n] = static_cast<std::uint16_t>(key);
    return;
  }
  m_previous[n] = m_previous[old];
  m_next[m_previous[old]] = static_cast<std::uint16_t>(n);
  m_next[n] = m_next[old];
  m_previous[m_next[old]] = static_cast<std::uint16_t>(n);
}

void MatchFinder::Unlink(unsigned node) {
  m_next[m_previous[node]] = m_next[node];
  m_previous[m_next[node]] = m_previous[node];
}

// p's string and r's part after matchLength bytes, inside the edge into r: a
// new branch node n of that depth takes r's place, with r and p below it.
void MatchFinder::SplitEdge(unsigned r) {
  const unsigned n = m_freeHead;
  m_freeHead = m_next[n];
  m_nodes[n] = NodeData{static_cast<std::uint16_t>(p), static_cast<std::uint8_t>(matchLength), 0};
  ReplaceChild(r, n);
  m_parent[n] = m_parent[r];
  const std::uint8_t* window = m_window;
  AddChild(n, window[matchPosition + matchLength], r);
  AddChild(n, window[p + matchLength], p);
}

void MatchFinder::InsertPosition() {
  const std::uint8_t* window = m_window;
  unsigned q;
  unsigned r;
  if (matchLength >= 4) {
    // Shortcut: the previous match's source, one position on, matches p's
    // string for at least matchLength - 1 bytes. Start from its leaf (or the
    // newer leaf that replaced it) and climb to the node on its path whose
    // depth first reaches that length.
    --matchLength;
    r = (matchPosition + 1) | D;
    while (m_parent[r] == 0) r = m_next[r];
    q = m_parent[r];
    while (m_nodes[q].depth >= matchLength) {
      r = q;
      q = m_parent[q];
    }
    // The nodes above q are not visited: hand p to the marked chain above q
    // and leave a mark at the first unmarked branch node for later.
    unsigned t = q;
    while (m_nodes[t].recent & kMark) {
      m_nodes[t].recent = static_cast<std::uint16_t>(p);
      t = m_parent[t];
    }
    if (t < D) m_nodes[t].recent = static_cast<std::uint16_t>(p | kMark);
  } else {
    q = D + window[p];
    r = m_rootChildren[RootKey(window[p], window[p + 1])];
    if (r == 0) {
      AddRootChild(window[p], window[p + 1], p);
      matchLength = 1;
      return;
    }
    matchLength = 2;
  }

  // Descent; q is always r's parent and the first matchLength bytes match.
  for (;;) {
    unsigned limit;
    if (r >= D) {
      limit = lh5::kMaxMatch;
      matchPosition = r;
    } else {
      limit = m_nodes[r].depth;
      matchPosition = m_nodes[r].recent & kUnmarked;
    }
    if (matchPosition >= p) matchPosition -= D;

    matchLength = CommonLength(window + p, window + matchPosition, matchLength, limit);
    if (matchLength < limit) {
      SplitEdge(r);
      return;
    }
    if (matchLength >= lh5::kMaxMatch) {
      // p's string equals leaf r's over all 256 bytes: p replaces r, and r
      // forwards to p for the shortcut.
      ReplaceChild(r, p);
      m_parent[p] = static_cast<std::uint16_t>(q);
      m_parent[r] = 0;
      m_next[r] = static_cast<std::uint16_t>(p);
      return;
    }
    m_nodes[r].recent = static_cast<std::uint16_t>(p);
    q = r;
    r = FindChild(q, window[p + matchLength]);
    if (r == 0) {
      AddChild(q, window[p + matchLength], p);
      return;
    }
    ++matchLength;
  }
}

void MatchFinder::RemovePosition() {
  const unsigned leaf = p;
  const unsigned r = m_parent[leaf];
  if (r == 0) return;  // never added, or replaced by an equal newer string
  m_parent[leaf] = 0;
  if (r >= D) {  // a root stays
    m_rootChildren[m_previous[leaf]] = 0;
    return;
  }
  Unlink(leaf);
  if (--m_nodes[r].childCount > 1) return;

  // r keeps one child and goes. First settle the recent positions that r's
  // ancestors still owe (the marked chain above r), taking the newest of them
  // and r's own, so that no position is lost with r.
  unsigned t = m_nodes[r].recent & kUnmarked;
  if (t >= p) t -= D;
  unsigned newest = t;
  unsigned q = m_parent[r];
  while (m_nodes[q].recent & kMark) {
    unsigned u = m_nodes[q].recent & kUnmarked;
    if (u >= p) u -= D;
    if (u > newest) newest = u;
    m_nodes[q].recent = static_cast<std::uint16_t>(newest | D);
    q = m_parent[q];
  }
  if (q < D) {
    unsigned u = m_nodes[q].recent;
    if (u >= p) u -= D;
    if (u > newest) newest = u;
    m_nodes[q].recent = static_cast<std::uint16_t>(newest | D | kMark);
  }

  // t's string passes r, so the child left is on its path: often t's own
  // leaf; otherwise t's byte after r's depth selects it.
  unsigned c = t | D;
  if (m_parent[c] != r) c = FindChild(r, m_window[t + m_nodes[r].depth]);
  Unlink(c);
  ReplaceChild(r, c);
  m_parent[c] = m_parent[r];
  m_parent[r] = 0;
  m_next[r] = static_cast<std::uint16_t>(m_freeHead);
  m_freeHead = r;
}

// One call per position, with the removal, the search and their helpers
// compiled into it as one piece.
[[gnu::flatten]] void MatchFinder::NextPosition() {
  RemovePosition();
  InsertPosition();
}

}  // namespace zentrova
