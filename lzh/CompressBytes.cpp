#include "lzh/CompressBytes.h"

#include <memory>

namespace zentrova {

std::optional<std::vector<std::uint8_t>> CompressBytes(std::span<const std::uint8_t> input,
                                                       const EncoderOptions& options) {
  VectorByteSink sink;
  auto encoder = std::make_unique<Encoder>();  // a few KiB of tables: keep them off the stack
  if (!encoder->StartEncoder(sink, options)) return std::nullopt;
  encoder->Encode(input);
  encoder->FinishEncoder();
  return std::move(sink.Bytes());
}

}  // namespace zentrova
