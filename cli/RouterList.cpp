/*
 * Parses a hosts file into router addresses and can record where each was named. ReadRouterFile
 * loads the bytes, RoutersFromFile turns a read error into text, and RoutersFromText cuts the
 * bytes into lines and parses them. The first bad line ends the work with a message, and the
 * routers read before it are not returned. RouterNamedTwice works on a finished list and needs an
 * origin at the same index for each router.
 */
#include "cli/RouterList.h"

#include <QHash>

#include "explain/ErrorWords.h"
#include "image/ImageFile.h"
#include "image/SmallFile.h"
#include "res/UsageTexts.h"

namespace zentrova {

namespace {

// Carriage returns count as blanks, so files with CRLF line ends read the same. Text of blanks
// alone gives an empty string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A hosts file names routers, one short line each: these bounds keep a
// wrong file (a binary, a file of one endless line) from taking the
// machine's memory or time.
constexpr std::size_t kLongestLine = 1024;
constexpr std::size_t kLargestFile = kLargestRouterFile;

enum class LineRead { Line, TooLong, End };

// The next line of `text` from `bytesRead` on, without its LF, at most
// kLongestLine bytes of it.
LineRead ReadLine(std::string_view text, std::string& line, std::size_t& bytesRead) {
  line.clear();
  if (bytesRead >= text.size()) return LineRead::End;
  while (bytesRead < text.size()) {
    const char c = text[bytesRead++];
    // The LF is tested before the length, so a line of exactly 1024 bytes passes and the 1025th
    // byte makes it too long.
    if (c == '\n') return LineRead::Line;
    if (line.size() == kLongestLine) return LineRead::TooLong;
    line.push_back(c);
  }
  // The last line counts even without an LF. After a final LF the next call gives End, so no extra
  // empty line appears.
  return LineRead::Line;
}

std::string CannotRead(const std::string& path, int error) {
  return FormatText(UsageText::CannotRead, {path, ErrorNumberText(error, CurrentLanguage())});
}

}  // namespace

std::variant<std::vector<RouterAddress>, std::string> ReadRouterFile(
    const std::string& path, int defaultPort, std::vector<std::string>* origins) {
  // A file past the bound is read one byte past it: the lines say where.
  return RoutersFromFile(ReadSmallFile(path, kLargestFile), path, defaultPort, origins);
}

std::variant<std::vector<RouterAddress>, std::string> RoutersFromFile(
    const SmallFile& file, const std::string& path, int defaultPort,
    std::vector<std::string>* origins) {
  if (file.error == kErrorNotRegularFile) return FormatText(UsageText::NotARegularFile, {path});
  if (file.error != 0) return CannotRead(path, file.error);
  return RoutersFromText(file.bytes, path, defaultPort, origins);
}

std::variant<std::vector<RouterAddress>, std::string> RoutersFromText(
    std::string_view text, const std::string& path, int defaultPort,
    std::vector<std::string>* origins) {
  std::vector<RouterAddress> routers;
  std::string line;
  std::size_t bytesRead = 0;
  for (int number = 1;; ++number) {
    const LineRead read = ReadLine(text, line, bytesRead);
    if (read == LineRead::End) break;
    const std::string lineNumber = std::to_string(number);
    if (read == LineRead::TooLong) {
      return FormatText(UsageText::LineTooLong, {path, lineNumber, std::to_string(kLongestLine)});
    }
    // Tested after each line, so the message names the line that crosses the bound; a problem in
    // an earlier line is reported instead.
    if (bytesRead > kLargestFile) {
      return FormatText(UsageText::FileTooLong,
                        {path, lineNumber, std::to_string(kLargestFile >> 20)});
    }
    // Without a '#', find gives npos and substr keeps the whole line. "r1:23 # lab" becomes
    // "r1:23".
    const std::string entry = Trimmed(line.substr(0, line.find('#')));
    if (entry.empty()) continue;
    auto parsed = ParseRouterAddress(entry, defaultPort);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
      return FormatText(UsageText::LineProblem, {path, lineNumber, *problem});
    }
    routers.push_back(std::get<RouterAddress>(parsed));
    // Origins are appended, not replaced: what the caller had stays, and after a failure the
    // places of the earlier lines remain.
    if (origins != nullptr) origins->push_back(std::string(path).append(":").append(lineNumber));
  }
  if (routers.empty()) return FormatText(UsageText::NamesNoRouter, {path});
  return routers;
}

// Remembers the index where each identity was first seen and stops at the first repeat: for A, B,
// A it names places 0 and 2.
std::optional<std::string> RouterNamedTwice(const std::vector<RouterAddress>& routers,
                                            const std::vector<std::string>& origins) {
  QHash<QString, std::size_t> firstPlace;
  for (std::size_t i = 0; i < routers.size(); ++i) {
    const QString name = routers[i].Identity();
    if (const auto first = firstPlace.constFind(name); first != firstPlace.cend()) {
      return FormatText(UsageText::NamedTwice,
                        {name.toStdString(), origins[first.value()], origins[i]});
    }
    firstPlace.insert(name, i);
  }
  return std::nullopt;
}

}  // namespace zentrova
