/*
 * Turns the outcome of a command into a cause sentence and, where one fits, a hint, both in the
 * requested language. Explain passes the outcome to WordsFor, which picks text ids and arguments
 * by the ending and leaves finer choices to helpers that look at the error number, the refusal
 * code or the decoder's error. Format then fills the ids with their arguments. A rejected
 * conversion takes a separate path, worded from the rejection it carries. EndingName stands apart
 * and gives each ending a fixed, untranslated name.
 */
#include "commands/Explanation.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "explain/ErrorWords.h"
#include "explain/FileNames.h"
#include "explain/RejectionWords.h"
#include "image/OutputFile.h"
#include "res/CauseTexts.h"

namespace zentrova {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// Bytes are separated by spaces and written in upper case, so 0x0a 0xff becomes "0A FF". An empty
// array becomes "-", so the sentence around it never shows a blank gap.
std::string Hex(const QByteArray& bytes) {
  return bytes.isEmpty() ? std::string("-") : bytes.toHex(' ').toUpper().toStdString();
}

// The width is a minimum: shorter numbers are padded with zeros on the left and longer ones are
// kept whole. With width 4, 0x1f gives "001F"; with width 1, nothing is padded and 0 still gives
// "0".
std::string HexNumber(std::uint64_t value, int width) {
  return QString::number(value, 16).toUpper().rightJustified(width, u'0').toStdString();
}

// Works on the kind that NakKindOf assigns, not on the raw code, so codes of one kind share a
// hint. The switch has no default, which lets the compiler warn when a new kind lacks a case.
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
    // A code that is not recognised gets the same general hint as a command error, so every NAK
    // has some advice.
    case NakKind::CommandError:
    case NakKind::UnknownCode:
      return CauseText::HintRouterBusy;
  }
  return CauseText::HintRouterBusy;
}

// The cause text and its arguments, and the hint, for one outcome.
struct Words {
  // Empty means there is nothing to say, and Explain then leaves the cause string empty.
  std::optional<CauseText> cause;
  // Handed to FormatText in this order, so the order here has to agree with the text named by
  // cause.
  std::vector<std::string> arguments;
  std::optional<CauseText> hint;
  // Filled only for a digest mismatch that has a second path and for a module address mismatch;
  // the other hints take no values.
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
    // On an output, EPIPE means that whoever read the pipe has gone. ConnectionWords gives the
    // same number a different meaning, a reset connection, so the two switches cannot be merged.
    case EPIPE:
      return {CauseText::OutputUnwritable, {path, why}, CauseText::HintReaderStopped, {}};
    default:
      return {CauseText::OutputUnwritable, {path, why}, CauseText::HintCheckFolder, {}};
  }
}

// A connection that found no descriptor left for its socket: the machine's
// limit, not the router, and running fewer at once helps.
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// Used for both the process's own limit (EMFILE) and the system-wide one (ENFILE). It replaces the
// whole answer, cause and hint, because advice to check the connection would mislead here.
Words NoDescriptorWords() {
  return {CauseText::NoDescriptorLeft, {}, CauseText::HintFewerAtOnce, {}};
}

// Why a connection was not made, or broke: the program's own words for the
// socket's typed error; the system's words only for a rare error that has
// none (the system gave no errno value for it).
std::string ConnectionWords(const Outcome& o, Language language) {
  // The values are only views, so a temporary such as the std::to_string below is fine: it lives
  // until the full expression ends, after FormatText has returned its own string.
  const auto own = [language](CauseText text, std::initializer_list<std::string_view> values = {}) {
    return FormatText(text, values, language);
  };
  switch (o.error) {
    case ECONNREFUSED:
      return own(CauseText::ConnectionRefused);
    case kErrorHostNotFound:
      return own(CauseText::HostNotFound);
    case kErrorNoIpv4Address:
      return own(CauseText::HostHasNoIpv4Address);
    case ETIMEDOUT:
      // A number of 0 means no time limit of the program's own is known, so the timeout is put
      // down to the system. Otherwise the number is quoted: 5 puts "5" into the text.
      if (o.number == 0) return own(CauseText::ConnectionTimedOutBySystem);
      return own(CauseText::ConnectionTimedOut, {std::to_string(o.number)});
    case ENETUNREACH:
    case ENETDOWN:
      return own(CauseText::NetworkUnreachable);
    case EHOSTUNREACH:
      return own(CauseText::HostUnreachable);
    case EACCES:
    case EPERM:
      return own(CauseText::ConnectionNotPermitted);
    case EADDRINUSE:
      return own(CauseText::LocalAddressInUse);
    case EADDRNOTAVAIL:
      return own(CauseText::LocalAddressUnavailable);
    // EPIPE comes from writing to a connection that the other side has already ended, so it reads
    // the same as a reset.
    case ECONNRESET:
    case EPIPE:
      return own(CauseText::ConnectionReset);
    case ENOBUFS:
    case ENOMEM:
      return own(CauseText::NoMemoryForConnection);
    default:
      break;
  }
  // The system's text is used only when there is no error number. An unlisted but non-zero error
  // goes to ErrorNumberText even if systemText is set, which keeps the wording in the chosen
  // language wherever possible.
  if (o.error == 0 && !o.systemText.isEmpty()) return Utf8(o.systemText);
  return ErrorNumberText(o.error, language);
}

// What the decoder met, in words.
CauseText StreamWords(DecodeError error) {
  switch (error) {
    // Damage reported without a decoder error still needs a phrase, so it gets the general one, as
    // does a value outside the enumeration after the switch.
    case DecodeError::None:
      return CauseText::StreamUndecodable;
    case DecodeError::Truncated:
      return CauseText::StreamTruncated;
    case DecodeError::EmptyBlock:
      return CauseText::StreamEmptyBlock;
    case DecodeError::CountOutOfRange:
      return CauseText::StreamCountOutOfRange;
    case DecodeError::SymbolOutOfRange:
      return CauseText::StreamSymbolOutOfRange;
    case DecodeError::CodeLengthTooLong:
      return CauseText::StreamCodeLengthTooLong;
    case DecodeError::OversubscribedCode:
      return CauseText::StreamOversubscribedCode;
    case DecodeError::IncompleteCode:
      return CauseText::StreamIncompleteCode;
    case DecodeError::DistanceBeyondWindow:
      return CauseText::StreamDistanceBeyondWindow;
    case DecodeError::DistanceBeforeStart:
      return CauseText::StreamDistanceBeforeStart;
    case DecodeError::TrailingBits:
      return CauseText::StreamTrailingBits;
    case DecodeError::OutputLimit:
      return CauseText::StreamOutputLimit;
    case DecodeError::MissingTrailer:
      return CauseText::StreamMissingTrailer;
  }
  return CauseText::StreamUndecodable;
}

// Why the image could not be read while it was sent.
std::string ImageReadWords(const Outcome& o, Language language) {
  // Error 0 means that no read call failed, yet the expected bytes were not there: the file had
  // shrunk.
  if (o.error == 0) return FormatText(CauseText::ImageBecameShorter, {}, language);
  return ErrorNumberText(o.error, language);
}

// The ending decides which fields of the outcome are read and what they mean. For example, number
// is a plain decimal value for NoReply but an address, shown in hex, for ModuleAddressMismatch. A
// new ending needs a case here and a name in EndingName.
Words WordsFor(const Outcome& o, Language language) {
  const std::string path = Utf8(ShownName(o.path));
  switch (o.ending) {
    // Neither ending is a failure to explain, so cause and hint both stay empty.
    case Ending::Finished:
    case Ending::Stopped:
      return {};
    case Ending::Cancelled:
      return {CauseText::Cancelled, {}, {}, {}};
    case Ending::Closed:
      return {CauseText::Closed, {}, {}, {}};
    case Ending::ShortReply:
      // An error or a system text shows that the connection broke while reading, and that is the
      // better explanation. Without either, the reply itself was too short, and its size and bytes
      // are shown: two bytes 00 01 give "2" and "00 01", none give "0" and "-".
      if (o.error != 0 || !o.systemText.isEmpty()) {
        return {CauseText::ReadFailed,
                {ConnectionWords(o, language)},
                CauseText::HintCheckConnection,
                {}};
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
      // Four digits show a full 16-bit code, so 0x1f appears as "001F".
      return {CauseText::Nak, {HexNumber(o.nakCode, 4)}, NakHint(o.nakCode), {}};
    case Ending::UnknownClass:
      return {CauseText::UnknownClass, {Hex(o.reply)}, CauseText::HintRouterBusy, {}};
    case Ending::NoReply:
      return {CauseText::NoReply, {std::to_string(o.number)}, CauseText::HintRaiseTimeout, {}};
    case Ending::ReconnectFailed:
      // Tested before ConnectionWords, which has no case for these two errors and would word them
      // by number, next to a hint about the connection. The two connection endings further down do
      // the same.
      if (OutOfDescriptors(o.error)) return NoDescriptorWords();
      return {CauseText::ReconnectFailed,
              {ConnectionWords(o, language)},
              CauseText::HintCheckConnection,
              {}};
    case Ending::TooManySwitches:
      return {
          CauseText::TooManySwitches, {std::to_string(o.number)}, CauseText::HintRestartRouter, {}};
    case Ending::ImageChanged:
      return {CauseText::ImageChanged, {path}, CauseText::HintDoNotChangeImage, {}};
    case Ending::ImageReadFailed:
      return {CauseText::ImageReadFailed,
              {path, ImageReadWords(o, language)},
              CauseText::HintCheckFile,
              {}};
    case Ending::HostMissing:
      return {CauseText::HostMissing, {}, {}, {}};
    case Ending::PortInvalid:
      return {CauseText::PortInvalid, {}, {}, {}};
    case Ending::ConnectFailed:
      if (OutOfDescriptors(o.error)) return NoDescriptorWords();
      return {CauseText::ConnectFailed,
              {ConnectionWords(o, language)},
              CauseText::HintCheckConnection,
              {}};
    case Ending::SocketUnavailable:
      if (OutOfDescriptors(o.error)) return NoDescriptorWords();
      return {CauseText::SocketUnavailable, {ConnectionWords(o, language)}, {}, {}};
    case Ending::FileUnreadable:
      return {CauseText::FileUnreadable,
              {path, ErrorNumberText(o.error, language)},
              CauseText::HintCheckFile,
              {}};
    case Ending::NotRegularFile:
      return {CauseText::NotRegularFile, {path}, CauseText::HintChooseFirmware, {}};
    case Ending::OutputIsSource:
      return {CauseText::OutputIsSource, {path}, {}, {}};
    case Ending::OutputIsInput:
      return {CauseText::OutputIsInput,
              {path, Utf8(ShownName(o.otherPath))},
              CauseText::HintSeparateOutput,
              {}};
    case Ending::ImageTooLarge:
      return {CauseText::ImageTooLarge, {path}, {}, {}};
    case Ending::NoImageTag:
      return {CauseText::NoImageTag, {path}, CauseText::HintChooseFirmware, {}};
    case Ending::ConversionRejected:
      // Reached only when the outcome holds no rejection; the explanation is then empty.
      return {};  // worded from the rejection itself (see Explain)
    case Ending::ConversionUnreadable:
      return {CauseText::ConversionUnreadable,
              {path, ErrorNumberText(o.error, language)},
              CauseText::HintCheckFile,
              {}};
    case Ending::OutputUnwritable:
      return OutputWords(path, o.error, language);
    case Ending::CompressionFailed:
      return {CauseText::CompressionFailed, {}, {}, {}};
    case Ending::VerifyFailed:
      return {CauseText::VerifyFailed, {path}, CauseText::HintReportFault, {}};
    case Ending::StreamDamaged:
      // The decoder's phrase is formatted first, in the same language, and then placed as an
      // argument inside the outer sentence.
      return {
          CauseText::StreamDamaged,
          {path, FormatText(StreamWords(o.decodeError), {}, language), std::to_string(o.number)},
          {},
          {}};
    case Ending::DigestMismatch:
      // A second path changes only the hint, which then names that file. The cause is the same in
      // both branches, and systemText fills its second place.
      if (!o.otherPath.isEmpty()) {
        return {CauseText::DigestMismatch,
                {path, Utf8(o.systemText)},
                CauseText::HintRerunImage,
                {Utf8(ShownName(o.otherPath))}};
      }
      return {
          CauseText::DigestMismatch, {path, Utf8(o.systemText)}, CauseText::HintReleasedImage, {}};
    case Ending::CanaryFailed:
      return {CauseText::CanaryFailed, {std::to_string(o.number)}, CauseText::HintRerunRest, {}};
    case Ending::FailureLimit:
      return {CauseText::FailureLimit, {std::to_string(o.number)}, CauseText::HintRerunRest, {}};
    case Ending::NeverStarted:
      return {CauseText::NeverStarted, {}, CauseText::HintRerunNotStarted, {}};
    case Ending::ModuleAddressMismatch:
      // Width 1 leaves the addresses unpadded, so 0x80010000 reads "80010000". The hint repeats
      // the first of the two, the one taken from number.
      return {CauseText::ModuleAddressMismatch,
              {HexNumber(o.number, 1), HexNumber(o.expected, 1)},
              CauseText::HintModuleAddress,
              {HexNumber(o.number, 1)}};
  }
  // Every ending returns above; this covers a value outside the enumeration, which gets an empty
  // explanation.
  return {};
}

// The views borrow from arguments and are used only during the call; the returned QString owns its
// text.
QString Format(CauseText text, const std::vector<std::string>& arguments, Language language) {
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return QString::fromStdString(FormatText(text, views, language));
}

}  // namespace

// The line break is added only when a hint follows, so a cause alone has no trailing empty line.
QString Explanation::AsDetails() const { return hint.isEmpty() ? cause : cause + u'\n' + hint; }

Explanation Explain(const Outcome& outcome, Language language) {
  Explanation explanation;
  // The ending is checked together with the rejection because the optional is dereferenced below.
  // Without a rejection, control goes on to WordsFor.
  if (outcome.ending == Ending::ConversionRejected && outcome.rejection) {
    const std::string line = RejectionText(*outcome.rejection, language);
    explanation.cause = QString::fromStdString(
        FormatText(CauseText::ConversionRejected, {Utf8(ShownName(outcome.path)), line}, language));
    explanation.hint = QString::fromStdString(RejectionHint(*outcome.rejection, language));
    return explanation;
  }
  const Words words = WordsFor(outcome, language);
  if (words.cause) explanation.cause = Format(*words.cause, words.arguments, language);
  // Cause and hint are filled independently, so an ending such as Cancelled yields a cause with an
  // empty hint.
  if (words.hint) explanation.hint = Format(*words.hint, words.hintArguments, language);
  return explanation;
}

// The language is looked up at each call, so a later change of language affects new explanations
// but not strings already made.
Explanation Explain(const Outcome& outcome) { return Explain(outcome, CurrentLanguage()); }

// Returns string literals, which the caller must not free and may keep for as long as the program
// runs. The names do not depend on the language, and no two endings share one.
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
    case Ending::NeverStarted:
      return "never-started";
  }
  // Only a value outside the enumeration gets here, so the result is never null.
  return "unknown";
}

}  // namespace zentrova
