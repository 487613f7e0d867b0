#include "lzh/MatchFinder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentrova {

namespace {
template <typename T>
std::unique_ptr<T[]> AllocateZeroed(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}
}  // namespace

bool MatchFinder::Allocate() {
  window_ = AllocateZeroed<std::uint8_t>(kWindowBytes);
  nodes_ = AllocateZeroed<NodeData>(kNodeEntries);
  next_ = AllocateZeroed<std::uint16_t>(kNextEntries);
  parent_ = AllocateZeroed<std::uint16_t>(2 * D);
  previous_ = AllocateZeroed<std::uint16_t>(2 * D);
  return window_ && nodes_ && next_ && parent_ && previous_;
}

void MatchFinder::Release() {
  window_.reset();
  nodes_.reset();
  next_.reset();
  parent_.reset();
  previous_.reset();
}

void MatchFinder::Reset() {
  // The window is cleared too, so that comparisons running past the end of a
  // short input read zeros and the stream depends on the input alone.
  std::memset(window_.get(), 0, kWindowBytes);
  std::fill_n(parent_.get(), 2 * D, std::uint16_t{0});
  std::fill_n(next_.get() + 2 * D, kNextEntries - 2 * D, std::uint16_t{0});  // bucket heads
  for (unsigned c = 0; c < 256; ++c) {
    nodes_[D + c].depth = 1;
    nodes_[D + c].recent = 0;
  }
  for (unsigned node = 1; node < D; ++node) next_[node] = static_cast<std::uint16_t>(node + 1);
  next_[D - 1] = 0;
  freeHead_ = 1;
  p = 0;
  matchLength = 0;
  matchPosition = 0;
}

void MatchFinder::SlideWindow() {
  std::memmove(window_.get(), window_.get() + D, D + lh5::kMaxMatch);
}

unsigned MatchFinder::FindChild(unsigned q, unsigned c) {
  parent_[0] = static_cast<std::uint16_t>(q);  // stops the walk at the bucket's end
  unsigned r = next_[Bucket(q, c)];
  while (parent_[r] != q) r = next_[r];
  return r;
}

void MatchFinder::AddChild(unsigned q, unsigned c, unsigned r) {
  const unsigned h = Bucket(q, c);
  const unsigned head = next_[h];
  next_[r] = static_cast<std::uint16_t>(head);
  previous_[head] = static_cast<std::uint16_t>(r);
  previous_[r] = static_cast<std::uint16_t>(h);
  next_[h] = static_cast<std::uint16_t>(r);
  parent_[r] = static_cast<std::uint16_t>(q);
  ++nodes_[q].childCount;  // 8-bit; a count of 256 wraps, but only "> 1" after a decrement is read
}

void MatchFinder::ReplaceInBucket(unsigned old, unsigned n) {
  previous_[n] = previous_[old];
  next_[previous_[old]] = static_cast<std::uint16_t>(n);
  next_[n] = next_[old];
  previous_[next_[old]] = static_cast<std::uint16_t>(n);
}

void MatchFinder::Unlink(unsigned node) {
  next_[previous_[node]] = next_[node];
  previous_[next_[node]] = previous_[node];
}

// p's string and r's part after matchLength bytes, inside the edge into r: a
// new branch node n of that depth takes r's place, with r and p below it.
void MatchFinder::SplitEdge(unsigned r) {
  const unsigned n = freeHead_;
  freeHead_ = next_[n];
  nodes_[n] = NodeData{static_cast<std::uint16_t>(p), static_cast<std::uint8_t>(matchLength), 0};
  ReplaceInBucket(r, n);
  parent_[n] = parent_[r];
  const std::uint8_t* window = window_.get();
  AddChild(n, window[matchPosition + matchLength], r);
  AddChild(n, window[p + matchLength], p);
}

void MatchFinder::InsertPosition() {
  const std::uint8_t* window = window_.get();
  unsigned q;
  unsigned r;
  if (matchLength >= 4) {
    // Shortcut: the previous match's source, one position on, matches p's
    // string for at least matchLength - 1 bytes. Start from its leaf (or the
    // newer leaf that replaced it) and climb to the node on its path whose
    // depth first reaches that length.
    --matchLength;
    r = (matchPosition + 1) | D;
    while (parent_[r] == 0) r = next_[r];
    q = parent_[r];
    while (nodes_[q].depth >= matchLength) {
      r = q;
      q = parent_[q];
    }
    // The nodes above q are not visited: hand p to the marked chain above q
    // and leave a mark at the first unmarked branch node for later.
    unsigned t = q;
    while (nodes_[t].recent & kMark) {
      nodes_[t].recent = static_cast<std::uint16_t>(p);
      t = parent_[t];
    }
    if (t < D) nodes_[t].recent = static_cast<std::uint16_t>(p | kMark);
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
      limit = nodes_[r].depth;
      matchPosition = nodes_[r].recent & kUnmarked;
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
      parent_[p] = static_cast<std::uint16_t>(q);
      parent_[r] = 0;
      next_[r] = static_cast<std::uint16_t>(p);
      return;
    }
    nodes_[r].recent = static_cast<std::uint16_t>(p);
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
  if (parent_[leaf] == 0) return;  // never added, or replaced by an equal newer string
  Unlink(leaf);
  const unsigned r = parent_[leaf];
  parent_[leaf] = 0;
  if (r >= D) return;  // a root stays
  if (--nodes_[r].childCount > 1) return;

  // r keeps one child and goes. First settle the recent positions that r's
  // ancestors still owe (the marked chain above r), taking the newest of them
  // and r's own, so that no position is lost with r.
  unsigned t = nodes_[r].recent & kUnmarked;
  if (t >= p) t -= D;
  unsigned newest = t;
  unsigned q = parent_[r];
  while (nodes_[q].recent & kMark) {
    unsigned u = nodes_[q].recent & kUnmarked;
    if (u >= p) u -= D;
    if (u > newest) newest = u;
    nodes_[q].recent = static_cast<std::uint16_t>(newest | D);
    q = parent_[q];
  }
  if (q < D) {
    unsigned u = nodes_[q].recent;
    if (u >= p) u -= D;
    if (u > newest) newest = u;
    nodes_[q].recent = static_cast<std::uint16_t>(newest | D | kMark);
  }

  // t's string passes r, so its byte after r's depth selects the child left.
  const unsigned c = FindChild(r, window_[t + nodes_[r].depth]);
  Unlink(c);
  ReplaceInBucket(r, c);
  parent_[c] = parent_[r];
  parent_[r] = 0;
  next_[r] = static_cast<std::uint16_t>(freeHead_);
  freeHead_ = r;
}

}  // namespace zentrova
