#pragma once

// The texts of the window and of the core: the string table (ids 101..135)
// in English and Japanese, the composite lines built from it, the entry
// fields' validation messages (English in both languages), the fixed texts
// and the program's own stops. Beside it: CauseTexts.h (why something ended),
// ConversionTexts.h (why a conversion failed), CliTexts.h (the command
// line's own texts). All texts are UTF-8; "\r\n" ends a log line.

#include <cstdint>
#include <string>
#include <string_view>

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

// String table ids, named after their use.
enum StringId : int {
  IDS_ABOUTBOX = 101,             // "&About zentro..." system menu item
  IDS_HOST_NAME_ERROR = 102,      // empty host field
  IDS_SOCKETS_INIT_FAILED = 103,  // socket layer cannot start
  IDS_BAD_PORT = 104,             // port 0
  IDS_DOWNLOADING = 105,          // "Downloading %1 "
  IDS_FILE_SIZE_ERROR = 106,      // never shown
  IDS_FILE_FORMAT_ERROR = 107,    // image tag missing
  IDS_FIRMWARE_VERSION = 108,     // first word of the version message
  IDS_CONNECT_ERROR = 109,        // connecting failed
  IDS_PERMANENT_WRITE = 110,      // OK/Cancel before the start frame
  IDS_KBYTES_DOWNLOADED = 111,    // follows the kilobyte count
  IDS_FINISHED_BOX = 112,         // "Download finished" box
  IDS_FINISHED_LOG = 113,         // "Download finished" log line
  IDS_64K_SENT = 114,             // one full batch acknowledged
  IDS_WARN_RETCODE = 115,         // ack in state 1 or 3
  IDS_NAK_COMMAND = 116,
  IDS_NAK_DOWNLOAD_SIZE = 117,
  IDS_NAK_DIAL = 118,
  IDS_NAK_TELNET = 119,
  IDS_VERSION_END = 120,  // last word of the version message
  IDS_NAK_ERASE = 121,
  IDS_NAK_IN_PROGRESS = 122,
  IDS_NAK_WRITE = 123,
  IDS_NAK_UNKNOWN = 124,
  IDS_ERROR_DL_PROG4 = 125,    // never shown
  IDS_ERROR_CHECK_CODE = 126,  // unrecognised status
  IDS_ERROR_CMD_CODE = 127,    // unrecognised reply class
  IDS_ERROR_TOOMANY = 128,     // short reply
  IDS_ERROR_SOCKET = 129,      // socket cannot be created
  IDS_RETRY = 130,             // Yes/No after a failed connection
  IDS_CONNECTING = 131,        // follows the host text
  IDS_DOWNLOAD_MODE = 132,
  IDS_DOWNLOAD_START = 133,
  IDS_DOWNLOAD_CANCELLED = 134,
  IDS_INVALID_FIRMWARE = 135,
};

// The table text of `id` in `language`; an id not in the table gives "".
std::string LoadString(int id, Language language);
// The same in the language of this process.
std::string LoadString(int id);

// The table text of `id` with every "%1" replaced by `argument` (by nothing
// when no argument is given).
std::string FormatString1(int id, std::string_view argument = {});
std::string FormatString1(int id, std::string_view argument, Language language);

// Replaces every "%1" of `pattern` by `argument`.
std::string ReplacePercent1(std::string_view pattern, std::string_view argument);

// A log line: the text followed by CR LF.
std::string LogLine(std::string_view text);

// "Firmware version 3.0.12 ." and its Japanese twin: string 108, the three
// version numbers, string 120, one blank between each.
std::string VersionMessage(std::uint8_t major, std::uint8_t minor, std::uint8_t revision);
std::string VersionMessage(std::uint8_t major, std::uint8_t minor, std::uint8_t revision,
                           Language language);

// "<host> Connecting...\r\n": the host text exactly as typed, a blank, string 131.
std::string ConnectingLine(std::string_view host);

// "<n>KBytes downloaded\r\n": the number directly followed by string 111.
std::string KilobytesLine(std::uint32_t kilobytes);
// A transfer rate for the progress displays: "812.4 KB/s", "3.1 MB/s"
// (`bytes` in `milliseconds`, at least one).
std::string RateText(std::uint64_t bytes, std::int64_t milliseconds);

// Dialog texts that differ between the two languages.
enum class DialogText {
  AboutCaption,    // caption of the About dialog
  DownloadButton,  // button 1001 of the main window
  HostLabel,       // label of the host field
  PortLabel,       // label of the port field
};
TextPair TextsOf(DialogText text);  // put into words by FormatText (res/TextFormat.h)

// The entry fields' validation messages and the help failure: English in both languages.
std::string PromptPositiveInteger();                                    // 61719
std::string PromptIntegerBetween(std::int64_t low, std::int64_t high);  // 61714
std::string PromptMaxCharacters(int count);                             // 61716
std::string FailedToLaunchHelp();                                       // 61703

// Fixed texts of the code, the same in both languages.
inline constexpr std::string_view kNormalModeLine = "Normal mode - compression active\r\n";
inline constexpr std::string_view kMerquonModeLine = "Merquon mode - no compression\r\n";
inline constexpr std::string_view kCouldNotConvertFile = "Could not convert file";
inline constexpr std::string_view kSpecialSectorLine =
    "Specifying special sector for user module\r\n";
inline constexpr std::string_view kDialError = "Dial-in/dial-out error";

// The dialog templates' own texts, the same in both languages.
inline constexpr std::string_view kMainWindowTitle = "Korvane Zentrova 3.00";
inline constexpr std::string_view kCompressLabel = "Compress";
inline constexpr std::string_view kOkButton = "OK";
inline constexpr std::string_view kBaseAddressTitle = "Base Address";
inline constexpr std::string_view kBaseAddressPrompt =
    "Please enter the base address in hexadecimal";
inline constexpr std::string_view kAboutProduct = "Korvane Zentrova\nVersion 3.00";
inline constexpr std::string_view kAboutNotice = "\u00A9 Vantrosk\nAll rights reserved.";

// The boxes of the program's own stops (those that keep the image sent the
// image chosen, and the bounds a script relies on), in both languages. "%1"
// stands for a file name or a number.
enum class Notice {
  NotRegularFile,      // a FIFO, device or folder chosen as an image or source
  OutputIsSource,      // an output that names its own source
  ImageTooLarge,       // 4 GiB or more: the start frame cannot announce it
  CannotOpenImage,     // the prepared image cannot be opened
  CannotWriteFile,     // an output cannot be written
  ImageNotOpen,        // the transfer was started without its image
  ImageChangedSize,    // the prepared image changed size before its first byte was sent
  ImageBecameShorter,  // the image ended before its announced length while it was sent
  ImageReadFailed,     // "%1" is the system's reason
  VerifyFailed,        // the compressed image does not decode to the converted one
  CannotVerify,        // the compressed image cannot be read back
  NoReply,             // the router stayed silent for "%1" seconds
  TooManySwitches,     // the router asked for download mode more than "%1" times
  NoIpv4Address,       // the host name "%1" has no IPv4 address
  PortOutOfRange,      // the port "%1" is not 0..65535
  ConnectTimedOut,     // no connection within "%1" seconds
  DigestMismatch,      // the image's SHA-256 is not the one given
  SignedBy,            // the log line of a signed image: "%1" its key id, "%2" its trusted comment
  ImageNotTrusted,     // the box of every refusal of the chosen file's signature
  TrustedKeyInvalid,   // "%1", a file of the trusted keys folder, is no public key file
  TrustedKeysFolderUnreadable,  // the trusted keys folder "%1" cannot be listed: "%2" why
};
TextPair TextsOf(Notice text);  // put into words by FormatText (res/TextFormat.h)

// "File not found\n" and its fourteen siblings; a cause outside 0..14 gives "".
std::string FileErrorText(int cause);

}  // namespace zentrova
