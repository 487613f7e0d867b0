/*
 * Words a status run for the terminal, as a progress line and as a closing table. StatusTable
 * passes over the results twice, since no row can be padded before the widest router name and
 * state are known; the first pass also counts the states for the totals line. StateOf decides the
 * state in both passes, so a row and the totals agree.
 */
#include "cli/StatusTable.h"

#include <algorithm>
#include <array>

#include "cli/Screen.h"
#include "cli/StatusJob.h"
#include "explain/Endings.h"
#include "res/CliTexts.h"

namespace zentrova {

namespace {

QString Words(CliText text) { return QString::fromStdString(FormatText(text)); }

QString StateWord(RouterState state) {
  switch (state) {
    case RouterState::Normal:
      return Words(CliText::StateNormal);
    case RouterState::DownloadMode:
      return Words(CliText::StateDownloadMode);
    case RouterState::UnknownStatus:
      return Words(CliText::StateUnknownStatus);
    case RouterState::Nak:
      return Words(CliText::StateNak);
    case RouterState::NoReply:
      return Words(CliText::StateNoReply);
    case RouterState::Unreachable:
      return Words(CliText::StateUnreachable);
    case RouterState::Cancelled:
      return Words(CliText::StateCancelled);
  }
  return {};
}

// What the state means for this router: the status it answered, or why it
// gave none of the two a router may answer.
QString Detail(RouterState state, const RouterEnding& ending) {
  // The two states a router may answer have texts of their own; for the others the cause comes
  // from Explain, which can tell apart endings that share one state, such as a timeout and a
  // close.
  if (state == RouterState::Normal) return Words(CliText::DetailNormal);
  if (state == RouterState::DownloadMode) return Words(CliText::DetailDownloadMode);
  return Explain(ending).cause;
}

}  // namespace

std::string StatusTable(const std::vector<RouterResult>& results) {
  int routerWidth = DisplayWidth(Words(CliText::ColumnRouter));
  int stateWidth = DisplayWidth(Words(CliText::ColumnState));
  // Indexed by the enumerator's value, 0 for Normal to 6 for Cancelled. A new RouterState needs
  // kRouterStates raised with it, or the increment below would write past the array. The braces
  // start the counts at zero.
  std::array<int, kRouterStates> counts{};
  for (const RouterResult& result : results) {
    const RouterState state = StateOf(result.ending);
    ++counts[static_cast<std::size_t>(state)];
    routerWidth = std::max(routerWidth, DisplayWidth(result.router.Name()));
    stateWidth = std::max(stateWidth, DisplayWidth(StateWord(state)));
  }
  const auto row = [&](const QString& router, const QString& state, const QString& seconds,
                       const QString& detail) {
    // Seconds are set to the right in 7 columns, so "12.3" gets three blanks before it. trimmed()
    // takes off the padding left at the end of a row whose detail is empty.
    return (PadToWidth(router, routerWidth) + QStringLiteral("  ") + PadToWidth(state, stateWidth) +
            QStringLiteral("  ") + PadToWidth(seconds, 7, Align::Right) + QStringLiteral("  ") +
            detail)
               .trimmed() +
           QLatin1Char('\n');
  };
  QString table = row(Words(CliText::ColumnRouter), Words(CliText::ColumnState),
                      Words(CliText::ColumnSeconds), Words(CliText::ColumnDetail));
  for (const RouterResult& result : results) {
    const RouterState state = StateOf(result.ending);
    table += row(result.router.Name(), StateWord(state), QString::number(result.seconds, 'f', 1),
                 Detail(state, result.ending));
  }
  const auto count = [&counts](RouterState state) {
    return std::to_string(counts[static_cast<std::size_t>(state)]);
  };
  // The arguments follow the order of the text's values: all routers, then the states as
  // RouterState declares them. Three routers, two normal and one unreachable, give 3, 2, 0, 0, 0,
  // 0, 1, 0.
  table += QString::fromStdString(FormatText(
      CliText::StatusTotals,
      {std::to_string(results.size()), count(RouterState::Normal), count(RouterState::DownloadMode),
       count(RouterState::UnknownStatus), count(RouterState::Nak), count(RouterState::NoReply),
       count(RouterState::Unreachable), count(RouterState::Cancelled)}));
  return table.toLocal8Bit().toStdString() + "\n";
}

std::string StatusProgressLine(const RunProgress& progress) {
  const auto ended = [&progress](RouterResult::Result result) {
    return progress.endedAs[static_cast<std::size_t>(result)];
  };
  return FormatText(CliText::StatusProgress,
                    {std::to_string(progress.ended), std::to_string(progress.routers),
                     std::to_string(ended(RouterResult::Result::Finished)),
                     std::to_string(ended(RouterResult::Result::Failed)),
                     std::to_string(ended(RouterResult::Result::Cancelled) +
                                    ended(RouterResult::Result::Skipped)),
                     std::to_string(progress.running)});
}

}  // namespace zentrova
