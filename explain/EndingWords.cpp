/*
 * Turns the fields of an Outcome into the words of an explanation. The value functions return
 * strings in the order of a text's placeholders, and the functions returning an Explanation choose
 * cause and hint themselves; the table of endings calls both kinds through pointers, so their
 * signatures must stay alike. The same Outcome field means different things for different endings:
 * number is seconds, a count, a bit position or an address. Strings are UTF-8 until Say makes a
 * QString of them.
 */
#include "explain/EndingWords.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "explain/ErrorWords.h"
#include "explain/FileNames.h"
#include "explain/RejectionWords.h"
#include "image/ImageFile.h"
#include "image/OutputFile.h"
#include "res/CauseTexts.h"
#include "transfer/Frames.h"

namespace zentrova::ending_words {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

// Paths reach the texts through here, never as they stand in the outcome.
std::string Shown(const QString& path) { return Utf8(ShownName(path)); }

// Bytes 06 0a become "06 0A"; an empty array becomes "-", so the sentence around it has no gap.
std::string Hex(const QByteArray& bytes) {
  return bytes.isEmpty() ? std::string("-") : bytes.toHex(' ').toUpper().toStdString();
}

// Pads with zeros but never cuts: 0x1F at width 4 gives "001F", while a longer number keeps all
// its digits.
std::string HexNumber(std::uint64_t value, int width) {
  return QString::number(value, 16).toUpper().rightJustified(width, u'0').toStdString();
}

// Why a connection was not made, or broke: the program's own words for the
// socket's typed error; the system's words only for a rare error that has
// none (the system gave no errno value for it).
std::optional<CauseText> ConnectionErrorWords(const Outcome& o) {
  switch (o.error) {
    case ECONNREFUSED:
      return CauseText::ConnectionRefused;
    case kErrorHostNotFound:
      return CauseText::HostNotFound;
    case kErrorNoIpv4Address:
      return CauseText::HostHasNoIpv4Address;
    case ETIMEDOUT:
      // The number tells whose timeout it was: 0 for the system's own, otherwise the seconds the
      // program waited, which ConnectionWords fills in.
      return o.number == 0 ? CauseText::ConnectionTimedOutBySystem : CauseText::ConnectionTimedOut;
    case ENETUNREACH:
    case ENETDOWN:
      return CauseText::NetworkUnreachable;
    case EHOSTUNREACH:
      return CauseText::HostUnreachable;
    case EACCES:
    case EPERM:
      return CauseText::ConnectionNotPermitted;
    case EADDRINUSE:
      return CauseText::LocalAddressInUse;
    case EADDRNOTAVAIL:
      return CauseText::LocalAddressUnavailable;
    case ECONNRESET:
    case EPIPE:
      return CauseText::ConnectionReset;
    case ENOBUFS:
    case ENOMEM:
      return CauseText::NoMemoryForConnection;
    default:
      return std::nullopt;
  }
}

// Tries three sources in order: the program's own text, the system's message if there is no error
// number, then the words for the number. The message is used only at error 0, so a known number is
// always put in the chosen language.
std::string ConnectionWords(const Outcome& o, Language language) {
  if (const std::optional<CauseText> own = ConnectionErrorWords(o)) {
    // Only a timeout of the program's own has a value: its seconds.
    return FormatText(*own, {std::to_string(o.number)}, language);
  }
  if (o.error == 0 && !o.systemText.isEmpty()) return Utf8(o.systemText);
  return ErrorNumberText(o.error, language);
}

// A connection that found no descriptor left for its socket: the machine's
// limit, not the router, and running fewer at once helps.
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// The shared path of the three connection endings. A lack of descriptors replaces both the
// caller's cause and its hint, even where the caller gave no hint; otherwise a missing hint
// becomes an empty string, which leaves the cause to stand alone.
Explanation ConnectionEnding(const Outcome& o, Language language, CauseText cause,
                             std::optional<CauseText> hint) {
  if (OutOfDescriptors(o.error)) {
    return {Say(CauseText::NoDescriptorLeft, {}, language),
            Say(CauseText::HintFewerAtOnce, {}, language)};
  }
  return {Say(cause, {ConnectionWords(o, language)}, language),
          hint ? Say(*hint, {}, language) : QString()};
}

// What the decoder met, in words.
CauseText DecodeErrorWords(DecodeError error) {
  // Without a default label a compiler can warn of an enumerator that has no case. The return
  // after the switch serves a value outside the enumeration.
  switch (error) {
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

// Several kinds share a hint: both flash errors lead to the same one, and a code of unknown kind
// gets the general advice also given for a command error.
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

// What to do about an output that was refused as it stood, or failed while
// it was written.
CauseText OutputHint(int error) {
  switch (error) {
    case kErrorOutputIsFolder:
    case kErrorOutputDanglingLink:
    case kErrorOutputUnsupported:
      return CauseText::HintNameAFile;
    case kErrorOutputNoReader:
      return CauseText::HintStartReader;
    case EPIPE:
      return CauseText::HintReaderStopped;
    // Ordinary errno values such as EACCES end here.
    default:
      return CauseText::HintCheckFolder;
  }
}

}  // namespace

QString Say(CauseText text, const std::vector<std::string>& values, Language language) {
  // The views only point into values, which outlives the call to FormatText.
  const std::vector<std::string_view> views(values.begin(), values.end());
  return QString::fromStdString(FormatText(text, views, language));
}

// The default for a text without placeholders, so a table row always has a function to call.
std::vector<std::string> NoValues(const Outcome&, Language) { return {}; }

std::vector<std::string> File(const Outcome& o, Language) { return {Shown(o.path)}; }

std::vector<std::string> FileAndError(const Outcome& o, Language language) {
  return {Shown(o.path), ErrorNumberText(o.error, language)};
}

// An error of 0 means that no read failed but the file ended too soon, so there is no errno value
// to put into words.
std::vector<std::string> FileAndReadError(const Outcome& o, Language language) {
  if (o.error == 0) return {Shown(o.path), FormatText(CauseText::ImageBecameShorter, {}, language)};
  return FileAndError(o, language);
}

std::vector<std::string> FileAndOther(const Outcome& o, Language) {
  return {Shown(o.path), Shown(o.otherPath)};
}

// The file named is otherPath, the signature, not the image in path.
std::vector<std::string> SignatureAndError(const Outcome& o, Language language) {
  if (o.error == kErrorNotRegularFile) {
    return {Shown(o.otherPath), FormatText(CauseText::SignatureNotRegularFile, {}, language)};
  }
  return {Shown(o.otherPath), ErrorNumberText(o.error, language)};
}

std::vector<std::string> FileAndKey(const Outcome& o, Language) {
  return {Shown(o.path), Utf8(o.keyId)};
}

std::vector<std::string> Number(const Outcome& o, Language) { return {std::to_string(o.number)}; }

std::vector<std::string> State(const Outcome& o, Language) { return {std::to_string(o.state)}; }

std::vector<std::string> Reply(const Outcome& o, Language) { return {Hex(o.reply)}; }

// The fault is formatted as a text of its own first and then becomes the second value of the outer
// sentence.
std::vector<std::string> StreamFault(const Outcome& o, Language language) {
  return {Shown(o.path), FormatText(DecodeErrorWords(o.decodeError), {}, language),
          std::to_string(o.number)};
}

// Width 1 means no padding, and address 0 still shows as "0". The order matters: the hint takes
// the same list and uses its first value.
std::vector<std::string> ModuleAddresses(const Outcome& o, Language) {
  return {HexNumber(o.number, 1), HexNumber(o.expected, 1)};
}

// Separates a read that failed from a reply that merely ended early. Either an error number or a
// system message marks the failure. An early end shows the byte count and the bytes, so an empty
// reply gives "0" and "-".
Explanation ShortReply(const Outcome& o, Language language) {
  if (o.error != 0 || !o.systemText.isEmpty()) {
    return {Say(CauseText::ReadFailed, {ConnectionWords(o, language)}, language),
            Say(CauseText::HintCheckConnection, {}, language)};
  }
  return {Say(CauseText::ShortReply, {std::to_string(o.reply.size()), Hex(o.reply)}, language),
          Say(CauseText::HintRouterBusy, {}, language)};
}

Explanation ConnectFailed(const Outcome& o, Language language) {
  return ConnectionEnding(o, language, CauseText::ConnectFailed, CauseText::HintCheckConnection);
}

Explanation ReconnectFailed(const Outcome& o, Language language) {
  return ConnectionEnding(o, language, CauseText::ReconnectFailed, CauseText::HintCheckConnection);
}

// Has no hint of its own; only a lack of descriptors brings one.
Explanation SocketUnavailable(const Outcome& o, Language language) {
  return ConnectionEnding(o, language, CauseText::SocketUnavailable, std::nullopt);
}

Explanation Nak(const Outcome& o, Language language) {
  // Four digits hold every 16-bit code: 0x2A shows as "002A".
  return {Say(CauseText::Nak, {HexNumber(o.nakCode, 4)}, language),
          Say(NakHint(o.nakCode), {}, language)};
}

Explanation ConversionRejected(const Outcome& o, Language language) {
  // Without a rejection there is nothing to describe, and reading it below would be invalid; both
  // texts stay empty.
  if (!o.rejection) return {};
  return {Say(CauseText::ConversionRejected, {Shown(o.path), RejectionText(*o.rejection, language)},
              language),
          QString::fromStdString(RejectionHint(*o.rejection, language))};
}

Explanation OutputUnwritable(const Outcome& o, Language language) {
  return {Say(CauseText::OutputUnwritable,
              {Shown(o.path), Utf8(OutputErrorWords(o.error, language))}, language),
          Say(OutputHint(o.error), {}, language)};
}

// Here systemText carries the second value of the cause, not a socket's message. The hint depends
// on otherPath: if set, it is the report of the earlier run and is named; if empty, the digest
// came from the operator.
Explanation DigestMismatch(const Outcome& o, Language language) {
  const QString cause =
      Say(CauseText::DigestMismatch, {Shown(o.path), Utf8(o.systemText)}, language);
  // A rerun checks the image against its report's; the operator's own
  // digest is the release's.
  if (!o.otherPath.isEmpty()) {
    return {cause, Say(CauseText::HintRerunImage, {Shown(o.otherPath)}, language)};
  }
  return {cause, Say(CauseText::HintReleasedImage, {}, language)};
}

}  // namespace zentrova::ending_words
