/*
 * Turns an image into the compressed image file, either from file to file or in memory, and checks
 * such a file by decoding it. On the file path, pieces of the source go through the encoder, whose
 * stream reaches the output file by way of a sink; the trailer and the commit follow once the
 * encoder has finished. The in-memory path appends the same trailer to the result of
 * CompressBytes.
 */
#include "lzh/CompressImage.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "image/OutputFile.h"
#include "lzh/CompressBytes.h"
#include "lzh/Decoder.h"
#include "lzh/Encoder.h"

namespace zentrova {

namespace {

// Hands the stream straight to the output file and remembers a failure.
class FileByteSink final : public ByteSink {
 public:
  explicit FileByteSink(OutputFile& file) : m_file(file) {}
  void Write(std::span<const std::uint8_t> bytes) override { m_file.Write(bytes); }

 private:
  OutputFile& m_file;
};

// Reads the source in large pieces and feeds the encoder; false on a read error.
bool EncodeSource(int source, Encoder& encoder) {
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (;;) {
    // A read may return fewer bytes than asked for, so only the first `got` bytes go to the
    // encoder; 0 means the end of the source.
    const ssize_t got = ::read(source, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    encoder.Encode({chunk.data(), static_cast<std::size_t>(got)});
  }
}

}  // namespace

CompressResult CompressImage(const std::string& sourcePath, const std::string& outputPath,
                             std::ostream* diagnostics, FileDescriptor* written) {
  int error = 0;
  const FileDescriptor source = OpenRegularFile(sourcePath, error);
  if (!source.IsOpen()) return {CompressFailure::SourceUnreadable, error};
  // Renaming the output over its own source would replace the source.
  if (NamesSameFile(outputPath, source.Get())) return {CompressFailure::OutputIsSource, 0};

  OutputFile output(outputPath);
  if (!output.IsOpen()) return {CompressFailure::OutputUnwritable, output.Error()};
  FileByteSink sink(output);
  auto encoder = std::make_unique<Encoder>();  // a few KiB of tables: keep them off the stack
  EncoderOptions options;
  options.verbosity = diagnostics != nullptr ? 2 : 0;
  options.diagnostics = diagnostics;
  if (!encoder->StartEncoder(sink, options)) return {CompressFailure::EncoderStart, 0};
  const bool read = EncodeSource(source.Get(), *encoder);
  encoder->FinishEncoder();
  if (!read) return {CompressFailure::SourceUnreadable, errno};

  // The decoder looks for the trailer in the last four bytes, so it goes out after the encoder's
  // final output. If this write fails, Commit is not called.
  if (!output.Write(std::string_view(kCompressedImageTrailer, kCompressedImageTrailerSize)) ||
      !output.Commit()) {
    return {CompressFailure::OutputUnwritable, output.Error()};
  }
  // Reached only after a successful commit: on every failure `*written` keeps its old value.
  if (written != nullptr) *written = output.TakeDescriptor();
  return {};
}

std::optional<std::vector<std::uint8_t>> CompressImageBytes(std::span<const std::uint8_t> image) {
  std::optional<std::vector<std::uint8_t>> file = CompressBytes(image);
  if (file)
    file->insert(file->end(), kCompressedImageTrailer,
                 kCompressedImageTrailer + kCompressedImageTrailerSize);
  return file;
}

// The image's size is the output limit, so a stream that decodes to more stops with OutputLimit;
// one that decodes to less fails the comparison, which checks both lengths.
bool DecodesToImage(std::span<const std::uint8_t> compressed, std::span<const std::uint8_t> image) {
  const DecodeResult decoded = DecompressImage(compressed, image.size());
  return decoded.Ok() &&
         std::equal(decoded.bytes.begin(), decoded.bytes.end(), image.begin(), image.end());
}

}  // namespace zentrova
