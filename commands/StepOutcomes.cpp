/*
 * Translates the failure codes of the S-record converter and the compressor into Outcomes, and
 * picks the box text for them. Each failure is tied to the file it concerns, source or output, and
 * a source that is not a regular file is split off from ordinary read errors. StepMessage works on
 * the finished Outcome, so it serves both steps.
 */
#include "commands/StepOutcomes.h"

#include "explain/FileNames.h"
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

Outcome ConversionOutcome(const SRecordConverter& converter, const std::string& source,
                          const std::string& output) {
  using Failure = SRecordConverter::FileFailure;
  switch (converter.LastFailure()) {
    case Failure::OutputIsSource:
      return ForFile(Ending::OutputIsSource, output);
    case Failure::SourceUnreadable:
      if (converter.LastError() == kErrorNotRegularFile)
        return ForFile(Ending::NotRegularFile, source);
      // A read error without a rejection is a plain file error; with one, it is reported below as
      // ConversionRejected so that the line is not lost.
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
    // Success maps to Finished here, whereas ConversionOutcome has no success result and turns
    // None into ConversionRejected; call that one after a failure.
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
  // Each listed case returns, so this is reached for a value outside the enumeration.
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
