#include "lzh/Encoder.h"

#include <algorithm>
#include <cstring>

namespace zentrova {

bool Encoder::StartEncoder(ByteSink& sink, const EncoderOptions& options) {
  options_ = options;
  const bool tablesReady = finder_.Allocate();
  const bool bufferReady =
      coder_.AllocateBlockBuffer(options_.largestBlockBuffer, options_.diagnostics);
  if (options_.verbosity != 0 && options_.diagnostics != nullptr) {
    // The sizes asked for, also when an allocation failed.
    const std::size_t total = EncoderMemory::kCodeLengthsAndLinks +
                              EncoderMemory::kCountsAndCodes + EncoderMemory::kWindowAndTree +
                              coder_.BufferSize();
    *options_.diagnostics << "使用メモリ:" << EncoderMemory::kCodeLengthsAndLinks << '+'
                          << EncoderMemory::kCountsAndCodes << '+'
                          << EncoderMemory::kWindowAndTree << '+' << coder_.BufferSize() << '='
                          << total << "バイト\n";
  }
  if (!tablesReady || !bufferReady) {
    Release();
    state_ = kComplete;
    return false;
  }
  finder_.Reset();
  coder_.StartBlockCoder(&sink);
  coder_.ResetOutputCount();
  state_ = kFilling;
  ahead_ = 0;
  heldLength_ = 0;
  heldPosition_ = 0;
  refillCount_ = 0;
  inputCount_ = 0;
  return true;
}

void Encoder::Release() {
  finder_.Release();
  coder_.ReleaseBlockBuffer();
}

void Encoder::Dot() {
  if (options_.verbosity == 2 && options_.diagnostics != nullptr) *options_.diagnostics << '.';
}

// Copies the input into the window in runs: up to D + 256 bytes before the
// parse begins, then D bytes behind the look-ahead after every slide.
void Encoder::Encode(std::span<const std::uint8_t> bytes) {
  std::uint8_t* window = finder_.Window();
  while (!bytes.empty()) {
    switch (state_) {
      case kFilling: {
        const auto taken = std::min<std::size_t>(bytes.size(), kFillTarget - static_cast<unsigned>(ahead_));
        std::memcpy(window + D + ahead_, bytes.data(), taken);
        ahead_ += static_cast<int>(taken);
        bytes = bytes.subspan(taken);
        if (static_cast<unsigned>(ahead_) == kFillTarget) {
          refillCount_ = 0;
          Dot();
          state_ = kParsing;
          Parse(Resume::kBegin);
        }
        break;
      }
      case kWaitingInStep:
      case kWaitingInMatch: {
        const auto taken = std::min<std::size_t>(bytes.size(), D - refillCount_);
        std::memcpy(window + D + lh5::kMaxMatch + refillCount_, bytes.data(), taken);
        refillCount_ += static_cast<unsigned>(taken);
        bytes = bytes.subspan(taken);
        if (refillCount_ == D) {
          const Resume resume =
              state_ == kWaitingInStep ? Resume::kAfterStepSlide : Resume::kAfterMatchSlide;
          state_ = kParsing;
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
  if (state_ == kFilling && ahead_ == 0) state_ = kComplete;  // no input: an empty stream
  while (state_ != kComplete) {
    switch (state_) {
      case kFilling:
        Dot();
        state_ = kParsing;
        Parse(Resume::kBegin);
        break;
      case kWaitingInStep:
        state_ = kFinishingStep;
        CompleteRefill();
        Parse(Resume::kAfterStepSlide);
        break;
      case kWaitingInMatch:
        state_ = kFinishingMatch;
        CompleteRefill();
        Parse(Resume::kAfterMatchSlide);
        break;
      case kParsing:
      case kFinishingStep:
      case kFinishingMatch:
      case kComplete:
        state_ = kComplete;  // not reached: the parse always stops in 2, 3 or 999
        break;
    }
  }
  if (inputCount != nullptr) *inputCount = inputCount_;
  Release();
  return coder_.OutputCount();
}

void Encoder::CompleteRefill() {
  ahead_ += static_cast<int>(refillCount_);
  inputCount_ += refillCount_;
  refillCount_ = 0;
  finder_.p = D;
  Dot();
}

// The one-step lazy parse. The match found at a position is held for one
// step: it is sent only if the match at the next position is not longer;
// otherwise the held position's byte goes out as a literal. Returns when the
// window must slide (state 2 or 3, waiting for D bytes) or the data ends.
void Encoder::Parse(Resume from) {
  MatchFinder& f = finder_;
  switch (from) {
    case Resume::kBegin:
      inputCount_ += static_cast<std::uint32_t>(ahead_);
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
    if (ahead_ <= 0) {
      coder_.EndBlockCoder();
      state_ = kComplete;
      return;
    }
    heldLength_ = static_cast<int>(f.matchLength);
    heldPosition_ = f.matchPosition;
    --ahead_;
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
  MatchFinder& f = finder_;
  f.RemovePosition();
  f.InsertPosition();
  Clamp();
  if (static_cast<int>(f.matchLength) > heldLength_ || heldLength_ < static_cast<int>(lh5::kMinMatch)) {
    coder_.StoreItem(f.Window()[f.p - 1], 0);
    return true;
  }
  // The match begins at p - 1; masking keeps the distance right when the
  // window slid between the held position and p.
  coder_.StoreItem(static_cast<unsigned>(heldLength_) + 256 - lh5::kMinMatch,
                   (f.p - heldPosition_ - 2) & (D - 1));
  --heldLength_;
  if (!SendRestOfMatch(false)) return false;
  Clamp();
  return true;
}

// Steps over the rest of a sent match, adding each position to the tree
// (no clamping here: the next search may start from an unclamped length).
bool Encoder::SendRestOfMatch(bool resumedAfterSlide) {
  MatchFinder& f = finder_;
  if (resumedAfterSlide) {
    f.RemovePosition();
    f.InsertPosition();
    --heldLength_;
  }
  while (heldLength_ > 0) {
    --ahead_;
    if (++f.p == 2 * D) {
      Slide(kWaitingInMatch);
      return false;
    }
    f.RemovePosition();
    f.InsertPosition();
    --heldLength_;
  }
  return true;
}

void Encoder::Slide(State waitingState) {
  finder_.SlideWindow();
  state_ = waitingState;
}

}  // namespace zentrova
