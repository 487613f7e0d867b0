#include "reference/ReferenceMatchFinder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentrova::reference {

namespace {
template <typename T>
std::unique_ptr<T[]> AllocateZeroed(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}
}  // namespace

bool ReferenceMatchFinder::Allocate() {
  m_window = AllocateZeroed<std::uint8_t>(kWindowBytes);
  m_nodes = AllocateZeroed<NodeData>(kNodeEntries);
  m_next = AllocateZeroed<std::uint16_t>(kNextEntries);
  m_parent = AllocateZeroed<std::uint16_t>(2 * D);
  m_previous = AllocateZeroed<std::uint16_t>(2 * D);
  return m_window && m_nodes && m_next && m_parent && m_previous;
}

void ReferenceMatchFinder::Release() {
  m_window.reset();
  m_nodes.reset();
  m_next.reset();
  m_parent.reset();
  m_previous.reset();
}

void ReferenceMatchFinder::Reset() {
  // The window is cleared too, so that comparisons running past the end of a
  // short input read zeros and the stream depends on the input alone.
  std::memset(m_window.get(), 0, kWindowBytes);
  std::fill_n(m_parent.get(), 2 * D, std::uint16_t{0});
  std::fill_n(m_next.get() + 2 * D, kNextEntries - 2 * D, std::uint16_t{0});  // bucket heads
  for (unsigned c = 0; c < 256; ++c) {
    m_nodes[D + c].depth = 1;
    m_nodes[D + c].recent = 0;
  }
  for (unsigned node = 1; node < D; ++node) m_next[node] = static_cast<std::uint16_t>(node + 1);
  m_next[D - 1] = 0;
  m_freeHead = 1;
  p = 0;
  matchLength = 0;
  matchPosition = 0;
}

void ReferenceMatchFinder::SlideWindow() {
  std::memmove(m_window.get(), m_window.get() + D, D + lh5::kMaxMatch);
}

unsigned ReferenceMatchFinder::FindChild(unsigned q, unsigned c) {
  m_parent[0] = static_cast<std::uint16_t>(q);  // stops the walk at the bucket's end
  unsigned r = m_next[Bucket(q, c)];
  while (m_parent[r] != q) r = m_next[r];
  return r;
}

void ReferenceMatchFinder::AddChild(unsigned q, unsigned c, unsigned r) {
  const unsigned h = Bucket(q, c);
  const unsigned head = m_next[h];
  m_next[r] = static_cast<std::uint16_t>(head);
  m_previous[head] = static_cast<std::uint16_t>(r);
  m_previous[r] = static_cast<std::uint16_t>(h);
  m_next[h] = static_cast<std::uint16_t>(r);
  m_parent[r] = static_cast<std::uint16_t>(q);
  ++m_nodes[q].childCount;  // 8-bit; a count of 256 wraps, but only "> 1" after a decrement is read
}

void ReferenceMatchFinder::ReplaceInBucket(unsigned old, unsigned n) {
  m_previous[n] = m_previous[old];
  m_next[m_previous[old]] = static_cast<std::uint16_t>(n);
  m_next[n] = m_next[old];
  m_previous[m_next[old]] = static_cast<std::uint16_t>(n);
}

void ReferenceMatchFinder::Unlink(unsigned node) {
  m_next[m_previous[node]] = m_next[node];
  m_previous[m_next[node]] = m_previous[node];
}

// p's string and r's part after matchLength bytes, inside the edge into r: a
// new branch node n of that depth takes r's place, with r and p below it.
void ReferenceMatchFinder::SplitEdge(unsigned r) {
  const unsigned n = m_freeHead;
  m_freeHead = m_next[n];
  m_nodes[n] = NodeData{static_cast<std::uint16_t>(p), static_cast<std::uint8_t>(matchLength), 0};
  ReplaceInBucket(r, n);
  m_parent[n] = m_parent[r];
  const std::uint8_t* window = m_window.get();
  AddChild(n, window[matchPosition + matchLength], r);
  AddChild(n, window[p + matchLength], p);
}

void ReferenceMatchFinder::InsertPosition() {
  const std::uint8_t* window = m_window.get();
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
    r = FindChild(q, window[p + 1]);
    if (r == 0) {
      AddChild(q, window[p + 1], p);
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

    const std::uint8_t* current = window + p;
    const std::uint8_t* earlier = window + matchPosition;
    while (matchLength < limit) {
      if (current[matchLength] != earlier[matchLength]) {
        SplitEdge(r);
        return;
      }
      ++matchLength;
    }
    if (matchLength >= lh5::kMaxMatch) {
      // p's string equals leaf r's over all 256 bytes: p replaces r, and r
      // forwards to p for the shortcut.
      ReplaceInBucket(r, p);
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

void ReferenceMatchFinder::RemovePosition() {
  const unsigned leaf = p;
  if (m_parent[leaf] == 0) return;  // never added, or replaced by an equal newer string
  Unlink(leaf);
  const unsigned r = m_parent[leaf];
  m_parent[leaf] = 0;
  if (r >= D) return;  // a root stays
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

  // t's string passes r, so its byte after r's depth selects the child left.
  const unsigned c = FindChild(r, m_window[t + m_nodes[r].depth]);
  Unlink(c);
  ReplaceInBucket(r, c);
  m_parent[c] = m_parent[r];
  m_parent[r] = 0;
  m_next[r] = static_cast<std::uint16_t>(m_freeHead);
  m_freeHead = r;
}

}  // namespace zentrova::reference
