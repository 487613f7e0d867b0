#include "commands/StepOutcomes.h"

#include <QFile>
#include <algorithm>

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

void AppendEscaped(std::string& shown, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  shown += "\\x";
  shown += kDigits[byte >> 4];
  shown += kDigits[byte & 0xF];
}

// The length of the UTF-8 sequence at `at`, or 0 when none starts there.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(const std::string& text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  // U+0080..U+009F, the C1 controls.
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

}  // namespace

QString ShownName(const std::string& path) {
  std::string shown;
  shown.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t length = Utf8SequenceAt(path, at);
    if (length == 0 || IsControl(path, at, length)) {
      for (std::size_t i = 0; i < std::max<std::size_t>(length, 1); ++i) {
        AppendEscaped(shown, static_cast<unsigned char>(path[at + i]));
      }
      at += std::max<std::size_t>(length, 1);
      continue;
    }
    shown.append(path, at, length);
    at += length;
  }
  return QString::fromStdString(shown);
}

QString ShownName(const QString& name) { return ShownName(name.toStdString()); }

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
