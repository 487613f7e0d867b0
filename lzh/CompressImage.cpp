#include "lzh/CompressImage.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "lzh/Encoder.h"

namespace zentrova {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes the stream straight into the open output file and remembers a failure.
class FileByteSink final : public ByteSink {
 public:
  explicit FileByteSink(std::FILE* file) : file_(file) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  }
  bool Failed() const { return failed_; }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

// Closes the file and reports whether everything written reached it.
bool Close(File file) { return std::fclose(file.release()) == 0; }

bool CompressStream(std::FILE* source, std::FILE* output, std::ostream* diagnostics) {
  FileByteSink sink(output);
  auto encoder = std::make_unique<Encoder>();
  EncoderOptions options;
  options.verbosity = diagnostics != nullptr ? 2 : 0;
  options.diagnostics = diagnostics;
  if (!encoder->StartEncoder(sink, options)) return false;
  std::array<std::uint8_t, 64 * 1024> chunk{};
  std::size_t read;
  while ((read = std::fread(chunk.data(), 1, chunk.size(), source)) != 0) {
    encoder->Encode({chunk.data(), read});
  }
  const bool readFailed = std::ferror(source) != 0;
  encoder->FinishEncoder();
  return !readFailed && !sink.Failed();
}

// The file is opened anew, without truncation, and the trailer goes at its end.
bool AppendTrailer(const std::string& outputPath) {
  File output(std::fopen(outputPath.c_str(), "r+b"));
  if (!output) return false;
  constexpr std::size_t kTrailerSize = sizeof kCompressedImageTrailer - 1;
  const bool written = std::fseek(output.get(), 0, SEEK_END) == 0 &&
                       std::fwrite(kCompressedImageTrailer, 1, kTrailerSize, output.get()) ==
                           kTrailerSize;
  return Close(std::move(output)) && written;
}

}  // namespace

bool CompressImage(const std::string& sourcePath, const std::string& outputPath,
                   std::ostream* diagnostics) {
  // A folder opens for reading on POSIX but is no image: refuse it before
  // "Inter.img" is cut to zero length.
  std::error_code error;
  if (std::filesystem::is_directory(sourcePath, error)) return false;
  File source(std::fopen(sourcePath.c_str(), "rb"));
  if (!source) return false;
  File output(std::fopen(outputPath.c_str(), "wb"));
  if (!output) return false;
  const bool compressed = CompressStream(source.get(), output.get(), diagnostics);
  source.reset();
  if (!Close(std::move(output)) || !compressed) return false;
  return AppendTrailer(outputPath);
}

}  // namespace zentrova
