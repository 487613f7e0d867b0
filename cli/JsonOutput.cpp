/*
 * Turns router results and run totals into JSON, as one-line events while a run goes on and as an
 * indented document at its end. Both forms build a router's object with RouterJson and the counts
 * with Totals, so they share the same keys. JsonEvents adds the time since its construction to an
 * event just before writing it. RunReport only builds the document; WriteRunReport puts it into an
 * output that is already open.
 */
#include "cli/JsonOutput.h"

#include <QJsonArray>
#include <cstring>

#include "explain/Endings.h"
#include "explain/Explanation.h"
#include "image/OutputFile.h"

namespace zentrova {

namespace {

// With no default label, a compiler that checks switches over enums can point out an enumerator
// that has no word here. The return after the switch covers a value outside the listed ones.
const char* ResultName(RouterResult::Result result) {
  switch (result) {
    case RouterResult::Result::Finished:
      return "finished";
    case RouterResult::Result::Failed:
      return "failed";
    case RouterResult::Result::Cancelled:
      return "cancelled";
    case RouterResult::Result::Skipped:
      return "skipped";
  }
  return "failed";
}

// The word becomes the `event` value of a line, next to "end" and "summary" from Ended and
// Summary, so a new step needs a word different from those.
const char* StepName(TransferStep step) {
  switch (step) {
    case TransferStep::Connected:
      return "connect";
    case TransferStep::SwitchRequested:
      return "switch";
    case TransferStep::StartRequested:
      return "start";
    case TransferStep::BatchAcknowledged:
      return "batch";
  }
  return "step";
}

// `more` goes in last, and insert replaces a key that is already there: a field of the command
// named "result" would win over the one set here.
QJsonObject RouterJson(const RouterResult& result, const QJsonObject& more) {
  QJsonObject router{{"router", result.router.Name()},
                     {"host", result.router.host},
                     {"port", result.router.port},
                     {"result", ResultName(result.result)},
                     {"ending", EndingName(result.ending)},
                     {"bytesAcknowledged", static_cast<qint64>(result.bytesAcknowledged)},
                     {"seconds", result.seconds}};
  const Explanation why = Explain(result.ending);
  // Empty texts leave their key out, so a consumer has to expect objects without "cause" or
  // "hint".
  if (!why.cause.isEmpty()) router.insert("cause", why.cause);
  if (!why.hint.isEmpty()) router.insert("hint", why.hint);
  // The ending is a variant; get_if gives null when it holds something other than an Outcome, and
  // the code is written for a Nak only.
  const auto* outcome = std::get_if<Outcome>(&result.ending);
  if (outcome != nullptr && outcome->ending == Ending::Nak) {
    router.insert("nakCode", outcome->nakCode);
  }
  for (auto it = more.begin(); it != more.end(); ++it) router.insert(it.key(), it.value());
  return router;
}

QJsonObject Totals(const std::vector<RouterResult>& results) {
  const FleetTotals totals = FleetTotals::Of(results);
  return {{"routers", static_cast<int>(results.size())},
          {"finished", totals.finished},
          {"failed", totals.failed},
          {"cancelled", totals.cancelled},
          {"skipped", totals.skipped}};
}

}  // namespace

void JsonEvents::Write(QJsonObject event) {
  // The cast comes before the division to keep the fraction: 1534 ms become 1.534, not 1.
  event.insert("time", static_cast<double>(m_clock.elapsed()) / 1000.0);
  // Compact JSON holds no raw line break, since those inside strings are escaped, so one event
  // stays one line.
  std::fprintf(m_out, "%s\n", QJsonDocument(event).toJson(QJsonDocument::Compact).constData());
  std::fflush(m_out);
}

void JsonEvents::Step(const RouterAddress& router, TransferStep step, std::uint64_t bytes) {
  QJsonObject event{{"event", StepName(step)}, {"router", router.Name()}};
  if (step == TransferStep::BatchAcknowledged) {
    event.insert("bytesAcknowledged", static_cast<qint64>(bytes));
  }
  Write(event);
}

void JsonEvents::Ended(const RouterResult& result, const QJsonObject& more) {
  QJsonObject event = RouterJson(result, more);
  // Set after `more` was merged, so a field named "event" in it cannot change the kind of the
  // line.
  event.insert("event", "end");
  Write(event);
}

void JsonEvents::Summary(const std::vector<RouterResult>& results, const QJsonObject& more) {
  QJsonObject event = Totals(results);
  for (auto it = more.begin(); it != more.end(); ++it) event.insert(it.key(), it.value());
  event.insert("event", "summary");
  Write(event);
}

QJsonDocument RunReport(const std::string& command, const std::optional<ImageReport>& image,
                        const std::vector<RouterResult>& results, double seconds,
                        const RouterFields& more) {
  QJsonObject report{{"format", "zentrova-report"},
                     {"version", kReportFormatVersion},
                     {"command", QString::fromStdString(command)}};
  if (image) {
    QJsonObject imageObject{{"path", image->recordedPath},
                            {"length", static_cast<qint64>(image->length)},
                            {"version", image->versionNumbers},
                            {"compressed", image->compressed},
                            {"sha256", QString::fromLatin1(image->sha256)}};
    // Only a checked image names its signer.
    if (image->signer) {
      imageObject.insert("signature",
                         QJsonObject{{"keyId", image->signer->keyId},
                                     {"trustedComment", image->signer->trustedComment}});
    }
    report.insert("image", imageObject);
  } else {
    // The key stays in the document as null, so a reader finds "image" whether or not one was
    // prepared.
    report.insert("image", QJsonValue::Null);
  }
  QJsonArray routers;
  for (const RouterResult& result : results) {
    // `more` may be an empty function, which would throw if called; the router then gets no
    // additional fields.
    routers.append(RouterJson(result, more ? more(result) : QJsonObject()));
  }
  report.insert("routers", routers);
  QJsonObject totals = Totals(results);
  totals.insert("seconds", seconds);
  report.insert("totals", totals);
  return QJsonDocument(report);
}

bool WriteRunReport(OutputFile& file, const QJsonDocument& report) {
  // Kept in a variable because the string_view below points into its bytes. Commit runs only after
  // a successful Write, so a failed write is never committed.
  const QByteArray text = report.toJson(QJsonDocument::Indented);
  return file.Write(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) &&
         file.Commit();
}

}  // namespace zentrova
