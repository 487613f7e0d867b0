// The whole user-module conversion on any text: it stays inside its buffers,
// its image lies within the buffer from its lowest address on, a failure says
// where and why, and neither the image nor the failure depends on what the
// converter converted before.

#include <vector>

#include "fuzz/ImageFuzzInput.h"
#include "image/SRecordConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrova;
  static SRecordConverter plain;
  static SRecordConverter dirtied;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto image = plain.ConvertUserModuleText(text);
  fuzz::RequireReport(image.has_value(), plain.LastRejection(), text);
  if (image) {
    fuzz::Require(std::size_t{image->lowAddress} + image->bytes.size() <=
                  ModuleConversion::kBufferSize);
  }
  const std::vector<std::uint8_t> first =
      image ? std::vector(image->bytes.begin(), image->bytes.end()) : std::vector<std::uint8_t>{};

  fuzz::Require(dirtied.ConvertUserModuleText(fuzz::DirtyText(0)).has_value());
  const auto again = dirtied.ConvertUserModuleText(text);
  fuzz::Require(again.has_value() == image.has_value());
  fuzz::Require(dirtied.LastRejection() == plain.LastRejection());
  if (again) {
    fuzz::Require(again->lowAddress == image->lowAddress);
    fuzz::Require(std::vector(again->bytes.begin(), again->bytes.end()) == first);
  }
  return 0;
}
