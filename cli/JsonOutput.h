#pragma once

// What download and module tell a machine: JSON lines events on standard
// output while they run (--json), and a report document at the end
// (--report FILE). The format is versioned; docs/report-format.md describes it.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/RouterList.h"
#include "cli/RouterResult.h"
#include "commands/TransferCommands.h"
#include "image/OutputFile.h"
#include "transfer/Operator.h"

namespace zentrova {

// 2: a router never started is `skipped` (--canary, --max-failures).
inline constexpr int kReportFormatVersion = 2;

// One JSON object per line, each flushed at once.
class JsonEvents {
 public:
  explicit JsonEvents(std::FILE* out) : m_out(out) { m_clock.start(); }

  void Step(const RouterAddress& router, TransferStep step, std::uint64_t bytes);
  void Ended(const RouterResult& result);
  // The last line of a run: the totals.
  // The totals, with `more` (the run's audit fields) beside them.
  void Summary(const std::vector<RouterResult>& results, const QJsonObject& more = {});

 private:
  void Write(QJsonObject event);

  std::FILE* m_out;
  QElapsedTimer m_clock;
};

// The report of one download or module command, one router or many. `image`
// is missing when the command stopped before an image was prepared.
QJsonDocument RunReport(const std::string& command, const std::optional<ImageReport>& image,
                        const std::vector<RouterResult>& results, double seconds);

// Writes the report into its output, opened when the run began, and ends the
// output; false (the output's Error() says why) when it could not.
bool WriteRunReport(OutputFile& file, const QJsonDocument& report);

}  // namespace zentrova
