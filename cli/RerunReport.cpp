/*
 * Turns the JSON report of an earlier run into the routers to run again, and checks that the image
 * to send is the one that run sent. ReadRerunReport loads the file within a size bound and passes
 * its bytes to RerunPlanFromJson, where a ReportReader checks the head fields first and the router
 * entries last. Each step gives either its value or a finished error text, so the first problem
 * found ends the reading. RerunImageProblem stands apart: it compares the file's own hash with a
 * digest such as the plan's.
 */
#include "cli/RerunReport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "cli/JsonOutput.h"
#include "explain/ErrorWords.h"
#include "image/ImageFile.h"
#include "image/SmallFile.h"
#include "res/UsageTexts.h"
#include "transfer/Sha256.h"

namespace zentrova {

namespace {

// A report of 100,000 routers is about 30 MiB.
constexpr std::size_t kLargestReport = std::size_t{64} << 20;

// The range test comes first because isxdigit is defined only for unsigned char values and EOF.
// Upper-case digits pass here; Read lowers them for the plan.
bool IsSha256(const QString& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
           return c.unicode() < 128 && std::isxdigit(c.unicode()) != 0;
         });
}

// JSON numbers arrive as doubles, so 23 and 23.0 both pass, while 23.5 and the text "23" do not.
bool IsWholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  return std::isfinite(number) && std::trunc(number) == number;
}

// Reads one report against the schema of docs/report-format.md: a field of
// the wrong type is named, never taken for an empty or zero value.
class ReportReader {
 public:
  // Both strings are kept by reference, so a reader must not outlive the caller's arguments.
  ReportReader(const std::string& path, const std::string& command)
      : m_path(path), m_command(command) {}

  std::variant<RerunPlan, std::string> Read(const QByteArray& json) const;

 private:
  std::string Wrong(const std::string& field, UsageText kind) const {
    return FormatText(UsageText::ReportField, {m_path, field, FormatText(kind)});
  }
  std::optional<std::string> Routers(const QJsonValue& routers, RerunPlan& plan) const;
  std::variant<RouterAddress, std::string> EntryRouter(const QJsonObject& entry,
                                                       const std::string& index) const;

  const std::string& m_path;
  const std::string& m_command;
};

std::variant<RerunPlan, std::string> ReportReader::Read(const QByteArray& json) const {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  // A document that is an array, or that did not parse, gives an empty object here; the format
  // test below then refuses it.
  const QJsonObject report = document.object();
  if (error.error != QJsonParseError::NoError || report.value("format") != "zentrova-report") {
    return FormatText(UsageText::NotAReport, {m_path});
  }
  const QJsonValue version = report.value("version");
  if (!IsWholeNumber(version)) return Wrong("version", UsageText::FieldWholeNumber);
  // Compared as a double, before any conversion to an integer, so a huge number is refused instead
  // of overflowing.
  if (version.toDouble() < 1 || version.toDouble() > kReportFormatVersion) {
    return FormatText(UsageText::ReportVersion,
                      {m_path, QString::number(version.toDouble(), 'g', 17).toStdString()});
  }
  const QJsonValue command = report.value("command");
  if (!command.isString()) return Wrong("command", UsageText::FieldText);
  if (command.toString().toStdString() != m_command) {
    return FormatText(UsageText::ReportOfOtherRun,
                      {m_path, command.toString().toStdString(), m_command});
  }
  RerunPlan plan;
  const QJsonValue image = report.value("image");
  // A null or absent image passes this test, but toObject() then gives an empty object, and the
  // report is refused below for having no digest.
  if (!image.isObject() && !image.isNull() && !image.isUndefined()) {
    return Wrong("image", UsageText::FieldObjectOrNull);
  }
  const QJsonValue sha256 = image.toObject().value("sha256");
  if (!sha256.isString() && !sha256.isUndefined())
    return Wrong("image.sha256", UsageText::FieldText);
  // Lower case is needed because RerunImageProblem compares digests byte by byte. The check that
  // follows looks at the original text, so a character lost in the Latin-1 conversion cannot slip
  // through.
  plan.sha256 = sha256.toString().toLatin1().toLower();
  if (!IsSha256(sha256.toString())) return FormatText(UsageText::ReportNoDigest, {m_path});
  if (auto problem = Routers(report.value("routers"), plan)) return *std::move(problem);
  return plan;
}

// Sorts the entries into a count of finished routers and a list of the others. `routers` and
// `origins` grow together, so the same index in both means the same router. Indexes in messages
// count from 0, and an empty list is no error here.
std::optional<std::string> ReportReader::Routers(const QJsonValue& routers, RerunPlan& plan) const {
  if (!routers.isArray()) return Wrong("routers", UsageText::FieldList);
  const QJsonArray entries = routers.toArray();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const std::string index = std::to_string(i);
    const std::string field = "routers[" + index + "]";
    if (!entries.at(i).isObject()) return Wrong(field, UsageText::FieldObject);
    const QJsonObject entry = entries.at(i).toObject();
    const QJsonValue result = entry.value("result");
    if (!result.isString()) return Wrong(field + ".result", UsageText::FieldText);
    // The match is exact, case included: an unknown word is refused rather than taken as "not
    // finished", which would write to that router again.
    static const QStringList kResults{"finished", "failed", "cancelled", "skipped"};
    if (!kResults.contains(result.toString()))
      return Wrong(field + ".result", UsageText::FieldResult);
    // Skipped before its host and port are looked at, so a finished entry with an unusable address
    // does not stop the rerun.
    if (result.toString() == QLatin1String("finished")) {
      ++plan.finished;
      continue;
    }
    auto router = EntryRouter(entry, index);
    if (const auto* problem = std::get_if<std::string>(&router)) return *problem;
    plan.routers.push_back(std::get<RouterAddress>(router));
    plan.origins.push_back(m_path + ": " + field);
  }
  return std::nullopt;
}

// The router of one entry that did not finish, or what is wrong with it.
std::variant<RouterAddress, std::string> ReportReader::EntryRouter(const QJsonObject& entry,
                                                                   const std::string& index) const {
  const QJsonValue host = entry.value(QStringLiteral("host"));
  const QJsonValue port = entry.value(QStringLiteral("port"));
  const std::string field = "routers[" + index + "]";
  // For values of the right type that cannot be used; a wrong type goes through Wrong, which names
  // the field.
  const auto problem = [&](const std::string& what) {
    return FormatText(UsageText::EntryProblem, {m_path, index, what});
  };
  if (host.isUndefined() || port.isUndefined()) {
    return problem(FormatText(UsageText::EntryNoHostAndPort));
  }
  if (!host.isString()) return Wrong(field + ".host", UsageText::FieldText);
  if (!IsWholeNumber(port)) return Wrong(field + ".port", UsageText::FieldWholeNumber);
  const double number = port.toDouble();
  // Must come before the cast to int below, which is undefined for a double outside int's range.
  if (number < 1 || number > kMaxPort) {
    return problem(FormatText(UsageText::EntryPortRange, {std::to_string(kMaxPort)}));
  }
  // The same rules as a --host value: a name that fits, printable, no IPv6;
  // the port is the entry's own, never one inside the host.
  const std::string name = host.toString().toStdString();
  if (name.find(':') != std::string::npos && name.find(':') == name.rfind(':') &&
      name.front() != '[') {
    return problem(FormatText(UsageText::EntryHostWithPort, {"'" + name + "'"}));
  }
  // Host "r1" with port 23 is parsed as "r1:23". The text carries its own port, so the default
  // passed is just 0.
  auto address = ParseRouterAddress(name + ":" + std::to_string(static_cast<int>(number)), 0);
  if (const auto* wrong = std::get_if<std::string>(&address)) return problem(*wrong);
  return address;
}

std::string CannotRead(const std::string& path, int error) {
  return FormatText(UsageText::CannotRead, {path, ErrorNumberText(error, CurrentLanguage())});
}

}  // namespace

std::variant<RerunPlan, std::string> ReadRerunReport(const std::string& path,
                                                     const std::string& command) {
  const SmallFile file = ReadSmallFile(path, kLargestReport);
  // Tested before the general error case, which would word this special code as a system error
  // number.
  if (file.error == kErrorNotRegularFile) return FormatText(UsageText::NotARegularFile, {path});
  if (file.error != 0) return CannotRead(path, file.error);
  if (file.tooLarge) {
    return FormatText(UsageText::ReportTooLarge, {path, std::to_string(kLargestReport >> 20)});
  }
  // fromRawData does not copy the bytes: `file` has to stay alive until the parse returns, as this
  // local does.
  return RerunPlanFromJson(
      QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size())), path,
      command);
}

std::variant<RerunPlan, std::string> RerunPlanFromJson(const QByteArray& json,
                                                       const std::string& path,
                                                       const std::string& command) {
  return ReportReader(path, command).Read(json);
}

std::optional<std::string> RerunImageProblem(const std::string& file, bool convertedFirst,
                                             const QByteArray& sha256) {
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined counts as no
  // regular file.
  if (convertedFirst || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  QFile image(QFile::decodeName(file.c_str()));
  if (!image.open(QIODevice::ReadOnly)) return std::nullopt;
  Sha256 hash;
  QByteArray piece(qsizetype{1} << 20, Qt::Uninitialized);
  // Reads up to 1 MiB at a time, so a large image is not held in memory whole. Zero ends the file
  // and a negative count is a read error, which gives no verdict rather than a digest of half the
  // image.
  for (qint64 count = 0; (count = image.read(piece.data(), piece.size())) != 0;) {
    if (count < 0) return std::nullopt;
    hash.Add(QByteArrayView(piece.constData(), count));
  }
  const QByteArray digest = hash.HexResult();
  if (digest == sha256) return std::nullopt;
  return FormatText(UsageText::RerunOtherImage, {file, digest.toStdString(), sha256.toStdString()});
}

}  // namespace zentrova
