// Differential check of the match finder: the input is parsed position by
// position, as the encoder walks it, by lzh/MatchFinder and by the reference
// finder in fuzz/reference side by side, and after every step both must
// report the same match length and position. Those results alone fix the
// compressed stream, so equal results mean equal streams.
//
// Short inputs are stretched (repeated with every k-th byte changed) when
// the first byte asks for it, so that the search crosses window slides and
// meets long repeats, replaced leaves and node removals.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "lzh/MatchFinder.h"
#include "reference/ReferenceMatchFinder.h"

namespace {

using zentrova::MatchFinder;
using zentrova::reference::ReferenceMatchFinder;
constexpr unsigned D = MatchFinder::D;
constexpr unsigned kLookAhead = zentrova::lh5::kMaxMatch;

std::vector<std::uint8_t> Stretch(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  if (data.size() < 2 || (data[0] & 1) == 0) return bytes;
  const std::size_t every = 1 + data[1] * 13u;
  bytes.reserve(3 * D + 500);
  for (std::size_t i = 0; bytes.size() < 3 * D + 500; ++i) {
    const std::uint8_t byte = data[i % data.size()];
    bytes.push_back(i % every == every - 1 ? static_cast<std::uint8_t>(byte + 1) : byte);
  }
  return bytes;
}

// Both finders, fed and stepped together.
class SideBySide {
 public:
  SideBySide() : m_finder(MatchFinder::Create()) {
    if (!m_finder || !m_reference.Allocate()) std::abort();
    m_finder->Reset();
    m_reference.Reset();
  }
  ~SideBySide() { m_reference.Release(); }

  void Put(std::size_t at, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::memcpy(m_finder->Window() + at, bytes.data(), bytes.size());
    std::memcpy(m_reference.Window() + at, bytes.data(), bytes.size());
  }
  void Start() {
    m_finder->p = m_reference.p = D;
    m_finder->matchLength = m_reference.matchLength = 0;
  }
  void Step(bool first) {
    if (!first) {
      m_finder->RemovePosition();
      m_reference.RemovePosition();
    }
    m_finder->InsertPosition();
    m_reference.InsertPosition();
    if (m_finder->matchLength != m_reference.matchLength ||
        m_finder->matchPosition != m_reference.matchPosition) {
      std::abort();
    }
  }
  // As the parse does at the end of the data: no match reaches past it.
  void Clamp(unsigned ahead) {
    if (m_finder->matchLength > ahead) m_finder->matchLength = m_reference.matchLength = ahead;
  }
  // True when the window slid: p is back at D.
  bool Advance() {
    ++m_reference.p;
    if (++m_finder->p < 2 * D) return false;
    m_finder->SlideWindow();
    m_reference.SlideWindow();
    m_finder->p = m_reference.p = D;
    return true;
  }

 private:
  std::unique_ptr<MatchFinder> m_finder;
  ReferenceMatchFinder m_reference;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input = Stretch({data, size});
  const std::span<const std::uint8_t> bytes(input);
  SideBySide finders;
  std::size_t taken = std::min<std::size_t>(bytes.size(), D + kLookAhead);
  finders.Put(D, bytes.first(taken));
  finders.Start();
  unsigned ahead = static_cast<unsigned>(taken);
  for (bool first = true; ahead > 0; first = false) {
    finders.Step(first);
    finders.Clamp(ahead);
    --ahead;
    if (finders.Advance()) {
      // The look-ahead moved down with the slide; D more bytes follow it.
      const std::size_t refill = std::min<std::size_t>(bytes.size() - taken, D);
      finders.Put(D + kLookAhead, bytes.subspan(taken, refill));
      taken += refill;
      ahead += static_cast<unsigned>(refill);
    }
  }
  return 0;
}
