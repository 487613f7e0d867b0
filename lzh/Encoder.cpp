#include "lzh/Encoder.h"

#include <algorithm>
#include <cstring>

namespace zentrova {

bool Encoder::StartEncoder(ByteSink& sink, const EncoderOptions& options) {
  m_options = options;
  m_finder = MatchFinder::Create();
  const bool tablesReady = m_finder != nullptr;
  const bool bufferReady =
      m_coder.AllocateBlockBuffer(m_options.largestBlockBuffer, m_options.diagnostics);
  if (m_options.verbosity != 0 && m_options.diagnostics != nullptr) {
    // The sizes asked for, also when an allocation failed.
    const std::size_t total = EncoderMemory::kCodeLengthsAndLinks + EncoderMemory::kCountsAndCodes +
                              EncoderMemory::kWindowAndTree + m_coder.BufferSize();
    *m_options.diagnostics << "使用メモリ:" << EncoderMemory::kCodeLengthsAndLinks << '+'
                           << EncoderMemory::kCountsAndCodes << '+' << EncoderMemory::kWindowAndTree
                           << '+' << m_coder.BufferSize() << '=' << total << "バイト\n";
  }
  if (!tablesReady || !bufferReady) {
    Release();
    m_state = kComplete;
    return false;
  }
  m_finder->Reset();
  m_coder.StartBlockCoder(&sink);
  m_coder.ResetOutputCount();
  m_state = kFilling;
  m_ahead = 0;
  m_heldLength = 0;
  m_heldPosition = 0;
  m_refillCount = 0;
  m_inputCount = 0;
  return true;
}

void Encoder::Release() {
  m_finder.reset();
  m_coder.ReleaseBlockBuffer();
}

void Encoder::Dot() {
  if (m_options.verbosity == 2 && m_options.diagnostics != nullptr) *m_options.diagnostics << '.';
}

// Copies the input into the window in runs: up to D + 256 bytes before the
// parse begins, then D bytes behind the look-ahead after every slide.
void Encoder::Encode(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    switch (m_state) {
      case kFilling: {
        const auto taken =
            std::min<std::size_t>(bytes.size(), kFillTarget - static_cast<unsigned>(m_ahead));
        std::memcpy(m_finder->Window() + D + m_ahead, bytes.data(), taken);
        m_ahead += static_cast<int>(taken);
        bytes = bytes.subspan(taken);
        if (static_cast<unsigned>(m_ahead) == kFillTarget) {
          m_refillCount = 0;
          Dot();
          m_state = kParsing;
          Parse(Resume::kBegin);
        }
        break;
      }
      case kWaitingInStep:
      case kWaitingInMatch: {
        const auto taken = std::min<std::size_t>(bytes.size(), D - m_refillCount);
        std::memcpy(m_finder->Window() + D + lh5::kMaxMatch + m_refillCount, bytes.data(), taken);
        m_refillCount += static_cast<unsigned>(taken);
        bytes = bytes.subspan(taken);
        if (m_refillCount == D) {
          const Resume resume =
              m_state == kWaitingInStep ? Resume::kAfterStepSlide : Resume::kAfterMatchSlide;
          m_state = kParsing;
          CompleteRefill();
          Parse(resume);
        }
        break;
      }
      case kParsing:
      case kFinishingStep:
      case kFinishingMatch:
      case kComplete:
        return;  // bytes after FinishEncoder are not taken
    }
  }
}

std::uint32_t Encoder::FinishEncoder(std::uint32_t* inputCount) {
  if (m_state == kFilling && m_ahead == 0) m_state = kComplete;  // no input: an empty stream
  while (m_state != kComplete) {
    switch (m_state) {
      case kFilling:
        Dot();
        m_state = kParsing;
        Parse(Resume::kBegin);
        break;
      case kWaitingInStep:
        m_state = kFinishingStep;
        CompleteRefill();
        Parse(Resume::kAfterStepSlide);
        break;
      case kWaitingInMatch:
        m_state = kFinishingMatch;
        CompleteRefill();
        Parse(Resume::kAfterMatchSlide);
        break;
      case kParsing:
      case kFinishingStep:
      case kFinishingMatch:
      case kComplete:
        m_state = kComplete;  // not reached: the parse always stops in 2, 3 or 999
        break;
    }
  }
  if (inputCount != nullptr) *inputCount = m_inputCount;
  Release();
  return m_coder.OutputCount();
}

void Encoder::CompleteRefill() {
  m_ahead += static_cast<int>(m_refillCount);
  m_inputCount += m_refillCount;
  m_refillCount = 0;
  m_finder->p = D;
  Dot();
}

// The one-step lazy parse. The match found at a position is held for one
// step: it is sent only if the match at the next position is not longer;
// otherwise the held position's byte goes out as a literal. Returns when the
// window must slide (state 2 or 3, waiting for D bytes) or the data ends.
void Encoder::Parse(Resume from) {
  MatchFinder& f = *m_finder;
  switch (from) {
    case Resume::kBegin:
      m_inputCount += static_cast<std::uint32_t>(m_ahead);
      f.p = D;
      f.matchLength = 0;
      f.InsertPosition();  // the first position has nothing to remove
      Clamp();
      break;
    case Resume::kAfterStepSlide:
      if (!CodeNextPosition()) return;
      break;
    case Resume::kAfterMatchSlide:
      if (!SendRestOfMatch(true)) return;
      Clamp();
      break;
  }
  for (;;) {
    if (m_ahead <= 0) {
      m_coder.EndBlockCoder();
      m_state = kComplete;
      return;
    }
    m_heldLength = static_cast<int>(f.matchLength);
    m_heldPosition = f.matchPosition;
    --m_ahead;
    if (++f.p == 2 * D) {
      Slide(kWaitingInStep);
      return;
    }
    if (!CodeNextPosition()) return;
  }
}

// Searches at p and decides about the match held from p - 1. False when a
// slide inside the sent match waits for input.
bool Encoder::CodeNextPosition() {
  MatchFinder& f = *m_finder;
  f.NextPosition();
  Clamp();
  if (static_cast<int>(f.matchLength) > m_heldLength ||
      m_heldLength < static_cast<int>(lh5::kMinMatch)) {
    m_coder.StoreItem(f.Window()[f.p - 1], 0);
    return true;
  }
  // The match begins at p - 1; masking keeps the distance right when the
  // window slid between the held position and p.
  m_coder.StoreItem(static_cast<unsigned>(m_heldLength) + 256 - lh5::kMinMatch,
                    (f.p - m_heldPosition - 2) & (D - 1));
  --m_heldLength;
  if (!SendRestOfMatch(false)) return false;
  Clamp();
  return true;
}

// Steps over the rest of a sent match, adding each position to the tree
// (no clamping here: the next search may start from an unclamped length).
bool Encoder::SendRestOfMatch(bool resumedAfterSlide) {
  MatchFinder& f = *m_finder;
  if (resumedAfterSlide) {
    f.NextPosition();
    --m_heldLength;
  }
  while (m_heldLength > 0) {
    --m_ahead;
    if (++f.p == 2 * D) {
      Slide(kWaitingInMatch);
      return false;
    }
    f.NextPosition();
    --m_heldLength;
  }
  return true;
}

void Encoder::Slide(State waitingState) {
  m_finder->SlideWindow();
  m_state = waitingState;
}

}  // namespace zentrova
