#pragma once

// Writes bit fields most significant bit first and hands the finished bytes to
// a ByteSink in chunks. Bits that do not yet fill a byte wait in the
// accumulator; a block boundary does not align the stream.

#include <array>
#include <cstdint>

#include "lzh/ByteSink.h"

namespace zentrova {

class BitWriter {
 public:
  // Binds the sink and empties the byte under construction (ResetBitWriter).
  void Reset(ByteSink* sink) {
    sink_ = sink;
    accumulator_ = 0;
    pendingBits_ = 0;
    used_ = 0;
  }

  // Writes the low `count` (0..16) bits of `value`. Every completed byte goes
  // out; fewer than 8 bits stay behind for the next call.
  void WriteBits(unsigned count, unsigned value) {
    // pendingBits_ < 8 and count <= 16: the accumulator needs at most 24 bits.
    accumulator_ = (accumulator_ << count) | (value & ((1u << count) - 1u));
    pendingBits_ += count;
    while (pendingBits_ >= 8) {
      pendingBits_ -= 8;
      PutByte(static_cast<std::uint8_t>(accumulator_ >> pendingBits_));
    }
  }

  // Completes the byte under construction with zero bits when it holds any,
  // and hands everything to the sink. Writes nothing for an empty byte.
  void Finish() {
    WriteBits(7, 0);
    pendingBits_ = 0;
    Drain();
  }

  // Bytes handed out so far (those still in the chunk included).
  std::uint32_t OutputCount() const { return outputCount_; }
  void ResetOutputCount() { outputCount_ = 0; }

 private:
  void PutByte(std::uint8_t byte) {
    chunk_[used_++] = byte;
    ++outputCount_;
    if (used_ == chunk_.size()) Drain();
  }
  void Drain() {
    if (used_ != 0 && sink_ != nullptr) sink_->Write({chunk_.data(), used_});
    used_ = 0;
  }

  ByteSink* sink_ = nullptr;
  std::uint32_t accumulator_ = 0;
  unsigned pendingBits_ = 0;
  std::uint32_t outputCount_ = 0;
  std::size_t used_ = 0;
  std::array<std::uint8_t, 8192> chunk_{};
};

}  // namespace zentrova
