#pragma once

// The sliding-dictionary encoder in push mode: the caller hands over the input
// as it reads it; the encoder buffers it until the window holds the next
// stretch of work, parses it into literals and matches (one-step lazy rule)
// and passes the items to the block coder. The output is the same as that of
// an encoder that reads 8448 bytes first and then 8192 bytes at each slide.
//
// One object does one compression at a time: StartEncoder, any number of
// EncodeByte / Encode, FinishEncoder. The tables live from StartEncoder to
// FinishEncoder.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <span>

#include "lzh/BlockCoder.h"
#include "lzh/ByteSink.h"
#include "lzh/MatchFinder.h"

namespace zentrova {

struct EncoderOptions {
  // 0: silent; non-zero: the memory line at start; 2: also a "." per 8 KiB
  // taken into the parse.
  int verbosity = 0;
  // Receives the memory line, the dots and the "huf_bufS=%d\n" lines of the
  // block buffer fallback. Null: nothing is printed.
  std::ostream* diagnostics = nullptr;
  // Block buffer allocations larger than this fail as if memory were short:
  // 4131 forces the smallest buffer, anything below 4096 makes StartEncoder fail.
  std::size_t largestBlockBuffer = std::numeric_limits<std::size_t>::max();
};

// The four memory groups of a compression, in bytes, as the memory line shows them.
struct EncoderMemory {
  static constexpr std::size_t kCodeLengthsAndLinks =
      lh5::kMainSymbols + lh5::kSmallSymbols + 2 * 2 * lh5::TreeNodes(lh5::kMainSymbols);
  static constexpr std::size_t kCountsAndCodes =
      2 * lh5::TreeNodes(lh5::kMainSymbols) + 2 * lh5::kMainSymbols +
      2 * lh5::TreeNodes(lh5::kDistanceClasses) + 2 * lh5::kSmallSymbols +
      2 * lh5::TreeNodes(lh5::kTableSymbols);
  // The window and the tree as the line counts them: window, child counts,
  // depths, next (nodes and 12528 buckets), recent positions, parent,
  // previous, and the code builder's heap. The figure is fixed so that logs
  // compare from version to version; the match finder itself spreads the
  // children over more buckets and a table of the roots' children, for
  // shorter searches, and takes sizeof(MatchFinder) bytes.
  static constexpr std::size_t kWindowAndTree = 174814;
  static_assert(kCodeLengthsAndLinks == 4605 && kCountsAndCodes == 3224);
};

class Encoder {
 public:
  enum State : int {
    kFilling = 0,         // fewer than D + 256 bytes received
    kParsing = 1,         // passing: the parse runs
    kWaitingInStep = 2,   // a slide between positions: waits for D bytes
    kWaitingInMatch = 3,  // a slide inside a sent match: waits for D bytes
    kFinishingStep = 4,   // passing: finish from 2 with a partial refill
    kFinishingMatch = 5,  // passing: finish from 3 with a partial refill
    kComplete = 999,      // the stream is complete
  };

  // Allocates the tables and binds `sink`. False when memory is short (the
  // memory line, when asked for, is printed all the same).
  bool StartEncoder(ByteSink& sink, const EncoderOptions& options = {});
  void EncodeByte(std::uint8_t byte) { Encode({&byte, 1}); }
  void Encode(std::span<const std::uint8_t> bytes);
  // Ends the stream, releases the tables and returns the bytes written;
  // stores the number of input bytes through `inputCount` unless it is null.
  std::uint32_t FinishEncoder(std::uint32_t* inputCount = nullptr);

  State CurrentState() const { return m_state; }

 private:
  // Where the parse goes on after a refill.
  enum class Resume { kBegin, kAfterStepSlide, kAfterMatchSlide };

  void Release();
  void Parse(Resume from);
  bool CodeNextPosition();
  bool SendRestOfMatch(bool resumedAfterSlide);
  void Slide(State waitingState);
  void CompleteRefill();
  void Clamp() {
    if (m_ahead >= 0 && m_finder->matchLength > static_cast<unsigned>(m_ahead)) {
      m_finder->matchLength = static_cast<unsigned>(m_ahead);
    }
  }
  void Dot();

  static constexpr unsigned D = lh5::kWindowSize;
  static constexpr unsigned kFillTarget = D + lh5::kMaxMatch;

  std::unique_ptr<MatchFinder> m_finder;  // from StartEncoder to FinishEncoder
  BlockCoder m_coder;
  EncoderOptions m_options;
  State m_state = kComplete;
  int m_ahead = 0;  // bytes from p to the end of the data in the window
  int m_heldLength = 0;
  unsigned m_heldPosition = 0;
  unsigned m_refillCount = 0;
  std::uint32_t m_inputCount = 0;
};

}  // namespace zentrova
