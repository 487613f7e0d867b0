/*
 * Supplies the program's messages in English and Japanese and assembles those that contain values.
 * Numbered strings are found by FindEntry and copied out by LoadString, while dialog texts and
 * notices come as pairs from the TextsOf overloads, which FormatText in res/TextFormat.h fills in.
 * Log lines join a loaded string with a host name or number and are closed by LogLine. Where a
 * string is loaded without a language, CurrentLanguage decides; the prompts and file errors exist
 * in English only. The tables are constant, so calls need no particular order.
 */
#include "res/Texts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zentrova {

namespace {

// One row of the string table. The id is stored in the row instead of being implied by its
// position, so rows may be moved or left out without shifting the others.
struct TableEntry {
  int id;
  std::string_view english;
  std::string_view japanese;
};

// The string table, both languages. Strings 115 and 125..129 carry their own
// id and symbolic name and read the same in both.
constexpr TableEntry kStringTable[] = {
    {101, "&About zentro...", "バージョン情報(&A)..."},
    {102, "Host name error", "ホスト名またはIPアドレスを\n入力してください"},
    {103, "Windows sockets initialization failed.", "Windowsソケット初期化エラー"},
    {104, "Bad port number", "ポート番号が不正です"},
    {105, "Downloading %1 ", "ファイル %1 をダウンロードします。"},
    {106, "Download file size error ", "ファイルサイズが異常です"},
    {107, "Error in file format", "ファイルフォーマットが不正です"},
    {108, "Firmware version", "ファームウェアのバージョンは"},
    {109, "Connect error", "接続に失敗しました"},
    {110, "Permanent write! Continue?", "ファームウェアを更新します。よろしいですか?"},
    {111, "KBytes downloaded", "Kバイト送信"},
    {112, "Download finished", "ダウンロード完了"},
    {113, "Download finished", "ダウンロード完了"},
    {114, "64K bytes sent", "64Kバイト送信"},
    {115, "115:IDS_WARN_RETCODE", "115:IDS_WARN_RETCODE"},
    {116, "NAK(Command error)", "NAK(Command error)"},
    {117, "NAK(Download size error)", "NAK(Download size error)"},
    {118, "NAK(Dial-in/Dial-out is used)", "NAK(Dial-in/Dial-out is used)"},
    {119, "NAK(Telnet is used)", "NAK(Telnet is used)"},
    {120, ".", "です。"},
    {121, "NAK(Flash ROM erase error)", "NAK(Flash ROM erase error)"},
    {122, "NAK(Download in progress)", "NAK(Download in progress)"},
    {123, "NAK(Flash ROM write error)", "NAK(Flash ROM write error)"},
    {124, "NAK(unknown code)", "NAK(unknown code)"},
    {125, "125:IDS_ERROR_DL_PROG4", "125:IDS_ERROR_DL_PROG4"},
    {126, "126:IDS_ERROR_CHECK_CODE", "126:IDS_ERROR_CHECK_CODE"},
    {127, "127:IDS_ERROR_CMD_CODE", "127:IDS_ERROR_CMD_CODE"},
    {128, "128:IDS_ERROR_TOOMANY", "128:IDS_ERROR_TOOMANY"},
    {129, "129:IDS_ERROR_SOCKET", "129:IDS_ERROR_SOCKET"},
    {130, "Retry?", "もう一度接続しますか?"},
    {131, "Connecting...", "に接続中..."},
    {132, "Download mode...", "ダウンロードモードに切替中..."},
    {133, "Download start", "ダウンロード開始"},
    {134, "Download cancelled", "ダウンロードがキャンセルされました"},
    {135, "Invalid firmware", "無効なファームウェアです。"},
};

// Scans from the top, so the first row wins if an id were entered twice. The pointer refers to the
// static table and stays valid; null means the id is not there.
const TableEntry* FindEntry(int id) {
  for (const TableEntry& entry : kStringTable) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

// The longest result, -9223372036854775808, takes 20 characters and the terminating NUL, so 24
// bytes are enough. The cast makes the argument match %lld on platforms where std::int64_t is
// long.
std::string Decimal(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

}  // namespace

// An unknown id gives an empty string, so callers that join texts simply lose that part and get no
// error.
std::string LoadString(int id, Language language) {
  const TableEntry* entry = FindEntry(id);
  if (!entry) return {};
  return std::string(language == Language::Japanese ? entry->japanese : entry->english);
}

std::string LoadString(int id) { return LoadString(id, CurrentLanguage()); }

// Replaces each "%1" and leaves other placeholders such as "%2" in the text, unlike
// ReplacePlaceholders. The argument is appended without being scanned again, so a file name that
// itself contains "%1" is kept as it is and cannot cause endless replacement.
std::string ReplacePercent1(std::string_view pattern, std::string_view argument) {
  std::string result;
  result.reserve(pattern.size() + argument.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The bound is tested before the next character is read, so a percent sign at the very end is
    // copied as plain text.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '1') {
      result.append(argument);
      ++i;
    } else {
      result.push_back(pattern[i]);
    }
  }
  return result;
}

std::string FormatString1(int id, std::string_view argument, Language language) {
  return ReplacePercent1(LoadString(id, language), argument);
}

std::string FormatString1(int id, std::string_view argument) {
  return FormatString1(id, argument, CurrentLanguage());
}

// Ends the line with CR LF, so callers pass text without a line ending of its own.
std::string LogLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return line;
}

// The numbers go through Decimal because adding a std::uint8_t to a string would append it as a
// character. They are not padded: 2, 10 and 3 give "2.10.3". The closing string follows after a
// space, since a Japanese sentence needs its ending behind the number.
std::string VersionMessage(std::uint8_t major, std::uint8_t minor, std::uint8_t revision,
                           Language language) {
  return LoadString(IDS_FIRMWARE_VERSION, language) + ' ' + Decimal(major) + '.' + Decimal(minor) +
         '.' + Decimal(revision) + ' ' + LoadString(IDS_VERSION_END, language);
}

std::string VersionMessage(std::uint8_t major, std::uint8_t minor, std::uint8_t revision) {
  return VersionMessage(major, minor, revision, CurrentLanguage());
}

// The host comes first because the Japanese text begins with a particle that has to follow a noun.
std::string ConnectingLine(std::string_view host) {
  return LogLine(std::string(host) + ' ' + LoadString(IDS_CONNECTING));
}

std::string KilobytesLine(std::uint32_t kilobytes) {
  return LogLine(Decimal(kilobytes) + LoadString(IDS_KBYTES_DOWNLOADED));
}

std::string RateText(std::uint64_t bytes, std::int64_t milliseconds) {
  const double kilobytesPerSecond = static_cast<double>(bytes) * 1000.0 / 1024.0 /
                                    static_cast<double>(std::max<std::int64_t>(milliseconds, 1));
  const bool megabytes = kilobytesPerSecond >= 1024.0;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s",
                megabytes ? kilobytesPerSecond / 1024.0 : kilobytesPerSecond,
                megabytes ? "MB/s" : "KB/s");
  return text;
}

// FormatText finds this overload through the type of its id, so each further enum of texts needs a
// TextsOf of its own in the namespace.
TextPair TextsOf(DialogText text) {
  switch (text) {
    case DialogText::AboutCaption:
      return {"About Korvane Zentrova", "バージョン情報"};
    case DialogText::DownloadButton:
      return {"Download", "ダウンロード開始"};
    case DialogText::HostLabel:
      return {"Host name or IP address", "ホスト名またはIPアドレス"};
    case DialogText::PortLabel:
      return {"Port number", "ポート番号"};
  }
  return {};
}

std::string PromptPositiveInteger() { return "Please enter a positive integer."; }

// The limits are printed as passed, with no check that low is below high.
std::string PromptIntegerBetween(std::int64_t low, std::int64_t high) {
  return "Please enter an integer between " + Decimal(low) + " and " + Decimal(high) + ".";
}

std::string PromptMaxCharacters(int count) {
  return "Please enter no more than " + Decimal(count) + " characters.";
}

std::string FailedToLaunchHelp() { return "Failed to launch help."; }

// Both languages of a notice use the same placeholders, and the caller's arguments are matched to
// them by position. When a text is changed, keep the meaning of %1 and %2 in both, as a wrong or
// missing argument only shows up in the finished message.
TextPair TextsOf(Notice text) {
  switch (text) {
    case Notice::NotRegularFile:
      return {"%1 is not a regular file: only regular files are read as images.",
              "%1 は通常のファイルではありません。イメージには通常のファイルだけを使えます。"};
    case Notice::OutputIsSource:
      return {"%1 is the source file itself: choose another output.",
              "%1 は変換元のファイルそのものです。別の出力先を指定してください。"};
    case Notice::ImageTooLarge:
      return {"%1 is 4 GiB or larger: such an image cannot be sent.",
              "%1 は4GiB以上あるため送信できません。"};
    case Notice::CannotOpenImage:
      return {"Cannot open the image file %1.", "イメージファイル %1 を開けません。"};
    case Notice::CannotWriteFile:
      return {"Cannot write %1.", "%1 に書き込めません。"};
    case Notice::ImageNotOpen:
      return {"The image file is not open; nothing was sent.",
              "イメージファイルが開かれていません。何も送信していません。"};
    case Notice::ImageChangedSize:
      return {"The image file changed size after it was checked; nothing was sent.",
              "確認後にイメージファイルのサイズが変わりました。何も送信していません。"};
    case Notice::ImageBecameShorter:
      return {"The image file became shorter while it was sent.",
              "送信中にイメージファイルが短くなりました。"};
    case Notice::ImageReadFailed:
      return {"Cannot read the image file: %1", "イメージファイルを読み込めません: %1"};
    case Notice::VerifyFailed:
      return {"%1 does not decode to the converted image; nothing was sent.",
              "%1 を展開しても変換したイメージと一致しません。何も送信していません。"};
    case Notice::CannotVerify:
      return {"%1 cannot be read back for checking; nothing was sent.",
              "%1 を確認のために読み込めません。何も送信していません。"};
    case Notice::TooManySwitches:
      return {"The router asked for download mode more than %1 times; the download stopped.",
              "ルーターが %1 "
              "回を超えてダウンロードモードを要求したため、ダウンロードを中止しました。"};
    case Notice::NoIpv4Address:
      return {"No IPv4 address for host %1", "ホスト %1 のIPv4アドレスがありません"};
    case Notice::PortOutOfRange:
      return {"Port %1 out of range", "ポート %1 は範囲外です"};
    case Notice::SignedBy:
      return {"Signed by %1: %2", "署名 %1: %2"};
    case Notice::ImageNotTrusted:
      return {"The image is not signed by a trusted key; nothing was sent.",
              "イメージは信頼する鍵で署名されていません。何も送信していません。"};
    case Notice::TrustedKeyInvalid:
      return {
          "%1 in the Trusted Keys Folder is no readable minisign public key file; nothing "
          "was sent.",
          "Trusted Keys Folder の %1 は読み込める minisign "
          "の公開鍵ファイルではありません。何も送信していません。"};
    case Notice::TrustedKeysFolderUnreadable:
      return {"Cannot read the Trusted Keys Folder %1: %2; nothing was sent.",
              "Trusted Keys Folder %1 を読み込めません: %2。何も送信していません。"};
    case Notice::DigestMismatch:
      return {"The image's SHA-256 is not the one given; nothing was sent.",
              "イメージの SHA-256 が指定された値と違います。何も送信していません。"};
    case Notice::ConnectTimedOut:
      return {"No connection within %1 seconds", "%1 秒以内に接続できません"};
    case Notice::NoReply:
      return {"No reply from the router within %1 seconds.",
              "%1 秒以内にルーターから応答がありません。"};
  }
  return {};
}

// The cause is used directly as an index, so the order of the texts is part of the contract: 2
// gives "File not found" and 13 gives "Disk full". Each text brings its own newline, so it should
// not be given another.
std::string FileErrorText(int cause) {
  static constexpr std::string_view kTexts[] = {
      "No file error\n",       "Generic file error\n",
      "File not found\n",      "Bad path\n",
      "Too many open files\n", "File access denied\n",
      "Invalid file handle\n", "Current directory is being deleted\n",
      "Directory full\n",      "Bad seek\n",
      "Hardware error\n",      "Sharing violation\n",
      "File lock violation\n", "Disk full\n",
      "End of file\n",
  };
  // Tested before indexing; a negative cause or one of 15 and above gives an empty string. The
  // size is cast to int so that both sides of the comparison are signed.
  if (cause < 0 || cause >= static_cast<int>(std::size(kTexts))) return {};
  return std::string(kTexts[cause]);
}

}  // namespace zentrova
