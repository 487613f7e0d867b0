#include "commands/StepOutcomes.h"

#include <QFile>

#include "res/Texts.h"

namespace zentrova {

namespace {

Outcome ForFile(Ending ending, const std::string& path, int error = 0) {
  Outcome outcome = MakeOutcome(ending);
  outcome.path = DisplayPath(path);
  outcome.error = error;
  return outcome;
}

}  // namespace

QString DisplayPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

namespace {

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = at + 1; i < at + length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

}  // namespace

QString RecordedPath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string kept;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = Utf8SequenceAt(path, i);
    if (path[i] == '\\') {
      kept += "\\\\";
    } else if (length > 0) {
      kept.append(path, i, length);
      i += length;
      continue;
    } else {
      const auto c = static_cast<unsigned char>(path[i]);
      kept += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
    ++i;
  }
  return QString::fromStdString(kept);
}

Outcome ConversionOutcome(const SRecordConverter& converter, const std::string& source,
                          const std::string& output) {
  using Failure = SRecordConverter::FileFailure;
  switch (converter.LastFailure()) {
    case Failure::OutputIsSource:
      return ForFile(Ending::OutputIsSource, output);
    case Failure::SourceUnreadable:
      if (converter.LastError() == kErrorNotRegularFile)
        return ForFile(Ending::NotRegularFile, source);
      if (!converter.LastRejection()) {
        return ForFile(Ending::ConversionUnreadable, source, converter.LastError());
      }
      break;  // a read failed part-way: the rejection says at which line
    case Failure::OutputUnwritable:
      return ForFile(Ending::OutputUnwritable, output, converter.LastError());
    case Failure::Rejected:
    case Failure::None:
      break;
  }
  Outcome outcome = ForFile(Ending::ConversionRejected, source);
  outcome.rejection = converter.LastRejection();
  return outcome;
}

Outcome CompressionOutcome(const CompressResult& result, const std::string& source,
                           const std::string& output) {
  switch (result.failure) {
    case CompressFailure::None:
      return MakeOutcome(Ending::Finished);
    case CompressFailure::OutputIsSource:
      return ForFile(Ending::OutputIsSource, output);
    case CompressFailure::SourceUnreadable:
      if (result.error == kErrorNotRegularFile) return ForFile(Ending::NotRegularFile, source);
      return ForFile(Ending::FileUnreadable, source, result.error);
    case CompressFailure::EncoderStart:
      return MakeOutcome(Ending::CompressionFailed);
    case CompressFailure::OutputUnwritable:
      return ForFile(Ending::OutputUnwritable, output, result.error);
  }
  return MakeOutcome(Ending::CompressionFailed);
}

QString StepMessage(const Outcome& outcome, const QString& otherwise) {
  const std::string path = outcome.path.toStdString();
  if (outcome.ending == Ending::OutputIsSource) {
    return QString::fromStdString(FormatText(Notice::OutputIsSource, {path}));
  }
  if (outcome.ending == Ending::NotRegularFile) {
    return QString::fromStdString(FormatText(Notice::NotRegularFile, {path}));
  }
  return otherwise;
}

}  // namespace zentrova
