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

// A C0 or C1 control character (a line feed, an escape, U+0085, ...).
bool IsControl(const std::string& text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

struct Escaping {
  bool controls = false;     // control characters as \xHH too
  bool backslashes = false;  // a backslash doubled, so that every \xHH is one
};

// `path` as UTF-8 text: each byte that is no part of UTF-8 (and each byte of
// what `escaping` adds) written as \xHH.
QString Escaped(const std::string& path, Escaping escaping) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string kept;
  kept.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = Utf8SequenceAt(path, i);
    if (escaping.backslashes && path[i] == '\\') {
      kept += "\\\\";
      ++i;
    } else if (length > 0 && !(escaping.controls && IsControl(path, i, length))) {
      kept.append(path, i, length);
      i += length;
    } else {
      for (const std::size_t end = i + std::max<std::size_t>(length, 1); i < end; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        kept += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
      }
    }
  }
  return QString::fromStdString(kept);
}

}  // namespace

QString ShownName(const std::string& path) { return Escaped(path, {.controls = true}); }

QString ShownName(const QString& name) { return ShownName(name.toStdString()); }

QString RecordedPath(const std::string& path) { return Escaped(path, {.backslashes = true}); }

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
