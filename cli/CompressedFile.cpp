/*
 * Reads and decodes a compressed image held in an open file, and words the failure when such a
 * file cannot be opened. Each failure is gathered in an Outcome that carries the display path and
 * the error, which the caller or ReportFailure can then explain.
 */
#include "cli/CompressedFile.h"

#include "cli/Report.h"
#include "explain/FileNames.h"
#include "image/FileErrorCause.h"
#include "lzh/Decoder.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

std::optional<DecodedFile> DecodeCompressedFile(ImageFile& file, const std::string& path,
                                                Outcome* why, bool* endsInTrailer) {
  // Set before reading, so a file that cannot be read counts as having no trailer.
  if (endsInTrailer) *endsInTrailer = false;
  Outcome outcome = MakeOutcome(Ending::StreamDamaged);
  outcome.path = DisplayPath(path);
  const std::optional<std::vector<std::uint8_t>> bytes = file.ReadAll(kLargestCompressedFile);
  if (!bytes) {
    outcome.ending = Ending::FileUnreadable;
    // A failed read without an error number is reported as EFBIG, the file being over the cap.
    outcome.error = file.Error() != 0 ? file.Error() : EFBIG;
    if (why) *why = outcome;
    return std::nullopt;
  }
  DecodeResult decoded = DecompressImage(*bytes, kLargestDecodedImage);
  // Set before the Ok check, so a damaged stream that does end in a trailer still gives true.
  if (endsInTrailer) *endsInTrailer = decoded.error != DecodeError::MissingTrailer;
  if (!decoded.Ok()) {
    outcome.decodeError = decoded.error;
    outcome.number = decoded.bitOffset;
    if (why) *why = outcome;
    return std::nullopt;
  }
  return DecodedFile{std::move(decoded.bytes)};
}

int ReportOpenFailure(std::FILE* err, const std::string& path, int error) {
  Outcome outcome =
      MakeOutcome(error == kErrorNotRegularFile ? Ending::NotRegularFile : Ending::FileUnreadable);
  outcome.path = DisplayPath(path);
  outcome.error = error;
  // This value is no errno, so it must not reach FileErrorCauseFromErrno below.
  if (error == kErrorNotRegularFile) {
    return ReportFailure(err, FormatText(Notice::NotRegularFile, {path}), outcome);
  }
  const std::string words = FileErrorWords(static_cast<int>(FileErrorCauseFromErrno(error)));
  return ReportFailure(err, FormatText(CliText::CannotOpen, {path, words}), outcome);
}

}  // namespace zentrova
