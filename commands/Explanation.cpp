#include "commands/Explanation.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "image/OutputFile.h"
#include "res/CauseTexts.h"
#include "res/ConversionTexts.h"

namespace zentrova {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

std::string Hex(const QByteArray& bytes) {
  return bytes.isEmpty() ? std::string("-") : bytes.toHex(' ').toUpper().toStdString();
}

std::string HexNumber(std::uint64_t value, int width) {
  return QString::number(value, 16).toUpper().rightJustified(width, u'0').toStdString();
}

std::string SystemText(int error) {
  return QString::fromLocal8Bit(std::strerror(error)).toStdString();
}

CauseText NakHint(std::uint16_t code) {
  switch (NakKindOf(code)) {
    case NakKind::InvalidFirmware:
      return CauseText::HintNakInvalidFirmware;
    case NakKind::DialInUse:
      return CauseText::HintNakDialIn;
    case NakKind::TelnetInUse:
      return CauseText::HintNakTelnet;
    case NakKind::DownloadInProgress:
      return CauseText::HintNakInProgress;
    case NakKind::FlashEraseError:
    case NakKind::FlashWriteError:
      return CauseText::HintNakFlash;
    case NakKind::DownloadSizeError:
      return CauseText::HintNakSize;
    case NakKind::CommandError:
    case NakKind::UnknownCode:
      return CauseText::HintRouterBusy;
  }
  return CauseText::HintRouterBusy;
}

// The cause text and its arguments, and the hint, for one outcome.
struct Words {
  std::optional<CauseText> cause;
  std::vector<std::string> arguments;
  std::optional<CauseText> hint;
  std::vector<std::string> hintArguments;
};

// An output that was refused as it stood, or that failed while written.
Words OutputWords(const std::string& path, int error, Language language) {
  const std::string why = OutputErrorWords(error, language).toStdString();
  switch (error) {
    case kErrorOutputIsFolder:
    case kErrorOutputDanglingLink:
    case kErrorOutputUnsupported:
      return {CauseText::OutputUnwritable, {path, why}, CauseText::HintNameAFile, {}};
    case kErrorOutputNoReader:
      return {CauseText::OutputUnwritable, {path, why}, CauseText::HintStartReader, {}};
    default:
      return {CauseText::OutputUnwritable, {path, why}, CauseText::HintCheckFolder, {}};
  }
}

}  // namespace

QString OutputErrorWords(int error, Language language) {
  const auto own = [language](CauseText text, std::initializer_list<std::string_view> values = {}) {
    return QString::fromStdString(FormatText(text, values, language));
  };
  switch (error) {
    case kErrorOutputIsFolder:
      return own(CauseText::OutputIsFolder);
    case kErrorOutputDanglingLink:
      return own(CauseText::OutputDanglingLink);
    case kErrorOutputUnsupported:
      return own(CauseText::OutputUnsupported);
    case kErrorOutputNoReader:
      return own(CauseText::OutputNoReader,
                 {std::to_string(
                     std::chrono::duration_cast<std::chrono::seconds>(kFifoReaderWait).count())});
    default:
      return QString::fromStdString(SystemText(error));
  }
}

namespace {

// A connection that found no descriptor left for its socket: the machine's
// limit, not the router, and running fewer at once helps.
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

Words NoDescriptorWords() {
  return {CauseText::NoDescriptorLeft, {}, CauseText::HintFewerAtOnce, {}};
}

Words WordsFor(const Outcome& o, Language language) {
  const std::string path = Utf8(o.path);
  switch (o.ending) {
    case Ending::Finished:
    case Ending::Stopped:
      return {};
    case Ending::Cancelled:
      return {CauseText::Cancelled, {}, {}, {}};
    case Ending::Closed:
      return {CauseText::Closed, {}, {}, {}};
    case Ending::ShortReply:
      if (!o.systemText.isEmpty()) {
        return {CauseText::ReadFailed, {Utf8(o.systemText)}, CauseText::HintCheckConnection, {}};
      }
      return {CauseText::ShortReply,
              {std::to_string(o.reply.size()), Hex(o.reply)},
              CauseText::HintRouterBusy,
              {}};
    case Ending::RouterClosed:
      return {CauseText::RouterClosed, {}, CauseText::HintRouterBusy, {}};
    case Ending::UnexpectedAck:
      return {CauseText::UnexpectedAck, {std::to_string(o.state)}, CauseText::HintRouterBusy, {}};
    case Ending::UnknownStatus:
      return {CauseText::UnknownStatus, {Hex(o.reply)}, CauseText::HintRouterBusy, {}};
    case Ending::Nak:
      return {CauseText::Nak, {HexNumber(o.nakCode, 4)}, NakHint(o.nakCode), {}};
    case Ending::UnknownClass:
      return {CauseText::UnknownClass, {Hex(o.reply)}, CauseText::HintRouterBusy, {}};
    case Ending::NoReply:
      return {CauseText::NoReply, {std::to_string(o.number)}, CauseText::HintRaiseTimeout, {}};
    case Ending::ReconnectFailed:
      if (OutOfDescriptors(o.error)) return NoDescriptorWords();
      return {CauseText::ReconnectFailed, {Utf8(o.systemText)}, CauseText::HintCheckConnection, {}};
    case Ending::TooManySwitches:
      return {
          CauseText::TooManySwitches, {std::to_string(o.number)}, CauseText::HintRestartRouter, {}};
    case Ending::ImageChanged:
      return {CauseText::ImageChanged, {path}, CauseText::HintDoNotChangeImage, {}};
    case Ending::ImageReadFailed:
      return {CauseText::ImageReadFailed, {path, Utf8(o.systemText)}, CauseText::HintCheckFile, {}};
    case Ending::HostMissing:
      return {CauseText::HostMissing, {}, {}, {}};
    case Ending::PortInvalid:
      return {CauseText::PortInvalid, {}, {}, {}};
    case Ending::ConnectFailed:
      if (OutOfDescriptors(o.error)) return NoDescriptorWords();
      return {CauseText::ConnectFailed, {Utf8(o.systemText)}, CauseText::HintCheckConnection, {}};
    case Ending::SocketUnavailable:
      if (OutOfDescriptors(o.error)) return NoDescriptorWords();
      return {CauseText::SocketUnavailable, {Utf8(o.systemText)}, {}, {}};
    case Ending::FileUnreadable:
      return {CauseText::FileUnreadable, {path, SystemText(o.error)}, CauseText::HintCheckFile, {}};
    case Ending::NotRegularFile:
      return {CauseText::NotRegularFile, {path}, CauseText::HintChooseFirmware, {}};
    case Ending::OutputIsSource:
      return {CauseText::OutputIsSource, {path}, {}, {}};
    case Ending::OutputIsInput:
      return {
          CauseText::OutputIsInput, {path, Utf8(o.otherPath)}, CauseText::HintSeparateOutput, {}};
    case Ending::ImageTooLarge:
      return {CauseText::ImageTooLarge, {path}, {}, {}};
    case Ending::NoImageTag:
      return {CauseText::NoImageTag, {path}, CauseText::HintChooseFirmware, {}};
    case Ending::ConversionRejected:
      return {};  // worded from the rejection itself (see Explain)
    case Ending::ConversionUnreadable:
      return {CauseText::ConversionUnreadable,
              {path, SystemText(o.error)},
              CauseText::HintCheckFile,
              {}};
    case Ending::OutputUnwritable:
      return OutputWords(path, o.error, language);
    case Ending::CompressionFailed:
      return {CauseText::CompressionFailed, {}, {}, {}};
    case Ending::VerifyFailed:
      return {CauseText::VerifyFailed, {path}, CauseText::HintReportFault, {}};
    case Ending::StreamDamaged:
      return {
          CauseText::StreamDamaged, {path, Utf8(o.systemText), std::to_string(o.number)}, {}, {}};
    case Ending::DigestMismatch:
      return {
          CauseText::DigestMismatch, {path, Utf8(o.systemText)}, CauseText::HintReleasedImage, {}};
    case Ending::CanaryFailed:
      return {CauseText::CanaryFailed, {std::to_string(o.number)}, CauseText::HintRerunRest, {}};
    case Ending::FailureLimit:
      return {CauseText::FailureLimit, {std::to_string(o.number)}, CauseText::HintRerunRest, {}};
    case Ending::ModuleAddressMismatch:
      return {CauseText::ModuleAddressMismatch,
              {HexNumber(o.number, 1), HexNumber(o.expected, 1)},
              CauseText::HintModuleAddress,
              {HexNumber(o.number, 1)}};
  }
  return {};
}

QString Format(CauseText text, const std::vector<std::string>& arguments, Language language) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return QString::fromStdString(FormatText(text, views, language));
}

}  // namespace

QString Explanation::AsDetails() const { return hint.isEmpty() ? cause : cause + u'\n' + hint; }

Explanation Explain(const Outcome& outcome, Language language) {
  Explanation explanation;
  if (outcome.ending == Ending::ConversionRejected && outcome.rejection) {
    const std::string line = RejectionText(*outcome.rejection, language);
    explanation.cause = QString::fromStdString(
        FormatText(CauseText::ConversionRejected, {outcome.path.toStdString(), line}, language));
    explanation.hint = QString::fromStdString(RejectionHint(*outcome.rejection, language));
    return explanation;
  }
  const Words words = WordsFor(outcome, language);
  if (words.cause) explanation.cause = Format(*words.cause, words.arguments, language);
  if (words.hint) explanation.hint = Format(*words.hint, words.hintArguments, language);
  return explanation;
}

Explanation Explain(const Outcome& outcome) { return Explain(outcome, CurrentLanguage()); }

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::Finished:
      return "finished";
    case Ending::Cancelled:
      return "cancelled";
    case Ending::Closed:
      return "closed";
    case Ending::ShortReply:
      return "short-reply";
    case Ending::RouterClosed:
      return "router-closed";
    case Ending::UnexpectedAck:
      return "unexpected-ack";
    case Ending::UnknownStatus:
      return "unknown-status";
    case Ending::Nak:
      return "nak";
    case Ending::UnknownClass:
      return "unknown-class";
    case Ending::NoReply:
      return "no-reply";
    case Ending::ReconnectFailed:
      return "reconnect-failed";
    case Ending::TooManySwitches:
      return "too-many-switches";
    case Ending::ImageChanged:
      return "image-changed";
    case Ending::ImageReadFailed:
      return "image-read-failed";
    case Ending::Stopped:
      return "stopped";
    case Ending::HostMissing:
      return "host-missing";
    case Ending::PortInvalid:
      return "port-invalid";
    case Ending::ConnectFailed:
      return "connect-failed";
    case Ending::SocketUnavailable:
      return "socket-unavailable";
    case Ending::FileUnreadable:
      return "file-unreadable";
    case Ending::NotRegularFile:
      return "not-regular-file";
    case Ending::OutputIsSource:
      return "output-is-source";
    case Ending::OutputIsInput:
      return "output-is-input";
    case Ending::ImageTooLarge:
      return "image-too-large";
    case Ending::NoImageTag:
      return "no-image-tag";
    case Ending::ConversionRejected:
      return "conversion-rejected";
    case Ending::ConversionUnreadable:
      return "conversion-unreadable";
    case Ending::OutputUnwritable:
      return "output-unwritable";
    case Ending::CompressionFailed:
      return "compression-failed";
    case Ending::VerifyFailed:
      return "verify-failed";
    case Ending::StreamDamaged:
      return "stream-damaged";
    case Ending::ModuleAddressMismatch:
      return "module-address-mismatch";
    case Ending::DigestMismatch:
      return "digest-mismatch";
    case Ending::CanaryFailed:
      return "canary-failed";
    case Ending::FailureLimit:
      return "failure-limit";
  }
  return "unknown";
}

}  // namespace zentrova
