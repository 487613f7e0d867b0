// The whole firmware conversion on any text and base address: it stays inside
// its buffers, its image fits the buffer, a failure says where and why, and
// neither the image nor the failure depends on what the converter converted
// before (a converter that has just converted 4 KiB of 0xAA gives the same
// result as one that has not).

#include <vector>

#include "fuzz/ImageFuzzInput.h"
#include "image/SRecordConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrova;
  static SRecordConverter plain;
  static SRecordConverter dirtied;
  const fuzz::BaseAndText input = fuzz::SplitBase(data, size);

  const auto image = plain.ConvertSRecordText(input.text, input.base);
  fuzz::RequireReport(image.has_value(), plain.LastRejection(), input.text);
  if (image) fuzz::Require(image->size() <= FirmwareConversion::kBufferSize);
  const std::vector<std::uint8_t> first =
      image ? std::vector(image->begin(), image->end()) : std::vector<std::uint8_t>{};

  const std::string dirt = fuzz::DirtyText(input.base);
  fuzz::Require(dirtied.ConvertSRecordText(dirt, input.base).has_value());
  const auto again = dirtied.ConvertSRecordText(input.text, input.base);
  fuzz::Require(again.has_value() == image.has_value());
  fuzz::Require(dirtied.LastRejection() == plain.LastRejection());
  if (again) fuzz::Require(std::vector(again->begin(), again->end()) == first);
  return 0;
}
