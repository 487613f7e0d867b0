#include "cli/RerunReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "cli/JsonOutput.h"
#include "res/CauseTexts.h"
#include "res/UsageTexts.h"

namespace zentrova {

namespace {

// A report of 100,000 routers is about 30 MiB.
constexpr qint64 kLargestReport = qint64{64} << 20;

bool IsSha256(const QString& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
           return c.unicode() < 128 && std::isxdigit(c.unicode()) != 0;
         });
}

// The router of one entry that did not finish, or what is wrong with it.
std::variant<RouterAddress, std::string> EntryRouter(const QJsonObject& entry) {
  const QJsonValue host = entry.value(QStringLiteral("host"));
  const QJsonValue port = entry.value(QStringLiteral("port"));
  if (!host.isString() || !port.isDouble()) return FormatText(UsageText::EntryNoHostAndPort);
  const double number = port.toDouble();
  if (number != static_cast<double>(static_cast<int>(number)) || number < 1 || number > kMaxPort) {
    return FormatText(UsageText::EntryPortRange, {std::to_string(kMaxPort)});
  }
  // The same rules as a --host value: a name that fits, printable, no IPv6.
  return ParseRouterAddress(
      host.toString().toStdString() + ":" + std::to_string(static_cast<int>(number)), 0);
}

std::string CannotRead(const std::string& path, int error) {
  return FormatText(UsageText::CannotRead, {path, ErrorNumberText(error, CurrentLanguage())});
}

}  // namespace

std::variant<RerunPlan, std::string> ReadRerunReport(const std::string& path,
                                                     const std::string& command) {
  std::error_code notRegular;
  if (std::filesystem::exists(path, notRegular) &&
      !std::filesystem::is_regular_file(path, notRegular)) {
    return FormatText(UsageText::NotARegularFile, {path});
  }
  // Opened here rather than by QFile, whose reason is no errno value.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return CannotRead(path, errno);
  QFile file;
  if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(descriptor);
    return CannotRead(path, EIO);
  }
  if (file.size() > kLargestReport) {
    return FormatText(UsageText::ReportTooLarge, {path, std::to_string(kLargestReport >> 20)});
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(file.read(kLargestReport + 1), &error);
  const QJsonObject report = document.object();
  if (error.error != QJsonParseError::NoError || report.value("format") != "zentrova-report") {
    return FormatText(UsageText::NotAReport, {path});
  }
  const int version = report.value("version").toInt();
  if (version < 1 || version > kReportFormatVersion) {
    return FormatText(UsageText::ReportVersion, {path, std::to_string(version)});
  }
  const QString ranCommand = report.value("command").toString();
  if (ranCommand.toStdString() != command) {
    return FormatText(UsageText::ReportOfOtherRun, {path, ranCommand.toStdString(), command});
  }
  RerunPlan plan;
  plan.sha256 = report.value("image").toObject().value("sha256").toString().toLatin1().toLower();
  if (!IsSha256(QString::fromLatin1(plan.sha256))) {
    return FormatText(UsageText::ReportNoDigest, {path});
  }
  const QJsonArray routers = report.value("routers").toArray();
  for (qsizetype i = 0; i < routers.size(); ++i) {
    const QJsonObject entry = routers.at(i).toObject();
    if (entry.value("result").toString() == QLatin1String("finished")) {
      ++plan.finished;
      continue;
    }
    const std::string index = std::to_string(i);
    auto router = EntryRouter(entry);
    if (const auto* problem = std::get_if<std::string>(&router)) {
      return FormatText(UsageText::EntryProblem, {path, index, *problem});
    }
    plan.routers.push_back(std::get<RouterAddress>(router));
    std::string origin = path;
    origin.append(": routers[").append(index).append("]");
    plan.origins.push_back(std::move(origin));
  }
  return plan;
}

std::optional<std::string> RerunImageProblem(const std::string& file, bool convertedFirst,
                                             const QByteArray& sha256) {
  std::error_code error;
  if (convertedFirst || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  QFile image(QFile::decodeName(file.c_str()));
  if (!image.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&image)) return std::nullopt;
  const QByteArray digest = hash.result().toHex();
  if (digest == sha256) return std::nullopt;
  return FormatText(UsageText::RerunOtherImage, {file, digest.toStdString(), sha256.toStdString()});
}

}  // namespace zentrova
