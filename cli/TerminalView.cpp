/*
 * Shows a run on the terminal while it goes and sums it up at the end. RunStarting must come
 * first, since it decides whether the run is a fleet; Progress then leads either to a byte
 * progress bar for one router or to a rate-limited status line for several. Both ways keep the
 * latest progress in m_last. RunEnded clears the status line before it prints FleetSummary, and
 * does so only for a fleet whose view was made with `summary` set.
 */
#include "cli/TerminalView.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "explain/Endings.h"
#include "res/CliTexts.h"

namespace zentrova {

TerminalView::TerminalView(Screen& screen, std::FILE* out, bool summary, StatusLineText statusLine)
    : m_screen(screen), m_out(out), m_summary(summary), m_statusLine(std::move(statusLine)) {}

void TerminalView::Note(const std::string& text) {
  m_screen.Line(Screen::Kind::Note, QString::fromStdString(text));
}

void TerminalView::RunStarting(std::size_t routers, std::size_t canaries) {
  // Set before the early return, because Progress and RunEnded depend on it even in a run without
  // canaries. The subtraction below is unsigned, so canaries must not exceed routers. With 10
  // routers and 3 canaries the note names 3 and 7; with 3 of 3 it is the CanaryAll text.
  m_fleet = routers > 1;
  if (canaries == 0) return;
  const std::size_t others = routers - canaries;
  Note(others == 0
           ? FormatText(CliText::CanaryAll, {std::to_string(canaries)})
           : FormatText(CliText::CanaryFirst, {std::to_string(canaries), std::to_string(others)}));
}

void TerminalView::RolloutDecided(const RolloutRules::Decision& decision, std::size_t canaries,
                                  std::size_t notStarted) {
  if (decision.canariesPassed) {
    Note(FormatText(CliText::CanaryPassed, {std::to_string(canaries), std::to_string(notStarted)}));
  }
  // An empty holdBack means the rollout goes on. A limit met when no router was left to start held
  // nothing back, so it gets no message.
  if (!decision.holdBack || notStarted == 0) return;
  m_screen.Line(Screen::Kind::Message,
                QString::fromStdString(FormatText(
                    decision.holdBack == RolloutEnding::CanaryFailed ? CliText::CanaryHeldBack
                                                                     : CliText::FailureLimitReached,
                    {std::to_string(decision.count), std::to_string(notStarted)})));
}

void TerminalView::Progress(const RunProgress& progress) {
  if (m_fleet) {
    ShowStatusLine(progress);
  } else {
    ShowBar(progress);
  }
}

void TerminalView::ShowBar(const RunProgress& progress) {
  // Without a total there is no share to draw, and once the router has ended the bar is left as it
  // stands until RunEnded clears it.
  if (!m_screen.HasStatusLine() || progress.total == 0 || progress.ended > 0) return;
  // Progress also arrives for events that send nothing; those neither redraw the bar nor start the
  // clock below, so time before the image goes out does not lower the rate.
  if (progress.sent == m_last.sent) return;
  m_last = progress;
  if (!m_sinceFirstByte.isValid()) m_sinceFirstByte.start();
  // One column stays free, 79 of 80, because a line that fills the last column can make a terminal
  // wrap.
  m_screen.SetStatus(ProgressBar(progress.sent, progress.total, m_sinceFirstByte.elapsed(),
                                 m_screen.Columns() - 1));
}

void TerminalView::ShowStatusLine(const RunProgress& progress) {
  m_last = progress;
  // At most one drawing in kIntervalMs; a change within it is drawn when it
  // is over, so the line never stays behind what happened.
  constexpr int kIntervalMs = 100;
  const bool allEnded = progress.ended == progress.routers;
  // The last change of the run is drawn at once, without waiting for the interval. The validity
  // test lets the first drawing through, before the timer has ever been started.
  if (!allEnded && m_sinceStatus.isValid() && m_sinceStatus.elapsed() < kIntervalMs) {
    if (!m_statusPending) {
      m_statusPending = true;
      // One timer serves the whole interval: after a drawing at 0 ms, a change at 30 ms arms it
      // for 70 ms, and one at 60 ms only replaces m_last, which the timer reads when it fires. The
      // flag is cleared before the call so that the call can arm another timer if it comes too
      // early. With `this` as context, Qt drops the timer when the view is destroyed.
      QTimer::singleShot(kIntervalMs - static_cast<int>(m_sinceStatus.elapsed()), this, [this] {
        m_statusPending = false;
        ShowStatusLine(m_last);
      });
    }
    return;
  }
  m_sinceStatus.start();
  m_screen.SetStatus(m_statusLine(progress));
}

std::string FleetStatusLine(const RunProgress& progress) {
  const auto count = [&progress](RouterResult::Result result) {
    return std::to_string(progress.endedAs[static_cast<std::size_t>(result)]);
  };
  // `running` includes the routers that wait for their restart, so they are taken out of it to
  // count each once: 5 running with 2 waiting show as 3 and 2.
  return FormatText(CliText::FleetProgress,
                    {std::to_string(progress.ended), std::to_string(progress.routers),
                     count(RouterResult::Result::Finished), count(RouterResult::Result::Failed),
                     count(RouterResult::Result::Skipped), count(RouterResult::Result::Cancelled),
                     std::to_string(progress.running - progress.waiting),
                     std::to_string(progress.waiting), std::to_string(progress.sent)});
}

bool TerminalView::RunEnded(const std::optional<ImageReport>&,
                            const std::vector<RouterResult>& results) {
  // The status line goes first, so the table does not start on the line it occupies when both
  // streams reach the same terminal.
  m_screen.ClearStatus();
  if (m_summary && m_fleet) {
    std::fputs(FleetSummary(results).c_str(), m_out);
    std::fflush(m_out);
  }
  return true;
}

namespace {

QByteArray Local(const QString& text) { return text.toLocal8Bit(); }

QString ResultWord(RouterResult::Result result) {
  switch (result) {
    case RouterResult::Result::Finished:
      return QString::fromStdString(FormatText(CliText::ResultFinished));
    case RouterResult::Result::Failed:
      return QString::fromStdString(FormatText(CliText::ResultFailed));
    case RouterResult::Result::Cancelled:
      return QString::fromStdString(FormatText(CliText::ResultCancelled));
    case RouterResult::Result::Skipped:
      return QString::fromStdString(FormatText(CliText::ResultSkipped));
  }
  return {};
}

QString Column(CliText text) { return QString::fromStdString(FormatText(text)); }

// Each hint of the routers that did not finish, once, with how many
// routers it is for, in the order the routers were given.
QString SummaryHints(const std::vector<RouterResult>& results) {
  std::vector<std::pair<QString, int>> hints;
  for (const RouterResult& result : results) {
    if (result.result == RouterResult::Result::Finished) continue;
    const QString hint = Explain(result.ending).hint;
    if (hint.isEmpty()) continue;
    // Hints are matched by their text, so different endings with the same advice share a line.
    // Hints A, B, A give "A" with 2 and then "B" with 1; a sorted map would lose that order.
    auto same = std::find_if(hints.begin(), hints.end(),
                             [&hint](const auto& counted) { return counted.first == hint; });
    if (same == hints.end()) {
      hints.emplace_back(hint, 1);
    } else {
      ++same->second;
    }
  }
  QString lines;
  for (const auto& [hint, count] : hints) {
    lines += QString::fromStdString(
                 FormatText(CliText::SummaryHint, {std::to_string(count), hint.toStdString()})) +
             QLatin1Char('\n');
  }
  return lines;
}

}  // namespace

std::string FleetSummary(const std::vector<RouterResult>& results) {
  // Columns are as wide as the terminal shows them: kana and kanji take two.
  int routerWidth = DisplayWidth(Column(CliText::ColumnRouter));
  int resultWidth = DisplayWidth(Column(CliText::ColumnResult));
  for (const RouterResult& result : results) {
    routerWidth = std::max(routerWidth, DisplayWidth(result.router.Name()));
    resultWidth = std::max(resultWidth, DisplayWidth(ResultWord(result.result)));
  }
  // Captures the widths by reference and is used only after the loop above has settled them; the
  // heading and the routers go through it alike, which keeps the columns in line.
  const auto row = [&](const QString& router, const QString& outcome, const QString& seconds,
                       const QString& cause) {
    return (PadToWidth(router, routerWidth) + QStringLiteral("  ") +
            PadToWidth(outcome, resultWidth) + QStringLiteral("  ") +
            PadToWidth(seconds, 7, Align::Right) + QStringLiteral("  ") + cause)
               .trimmed() +
           QLatin1Char('\n');
  };
  QString table = row(Column(CliText::ColumnRouter), Column(CliText::ColumnResult),
                      Column(CliText::ColumnSeconds), Column(CliText::ColumnCause));
  for (const RouterResult& result : results) {
    // A finished router has no cause to tell. Its empty last column leaves trailing blanks, which
    // trimmed() removes in the row.
    const QString cause =
        result.result == RouterResult::Result::Finished ? QString() : Explain(result.ending).cause;
    table += row(result.router.Name(), ResultWord(result.result),
                 QString::number(result.seconds, 'f', 1), cause);
  }
  table += SummaryHints(results);
  const FleetTotals totals = FleetTotals::Of(results);
  table += QString::fromStdString(FormatText(
      CliText::FleetTotals, {std::to_string(totals.finished), std::to_string(results.size()),
                             std::to_string(totals.failed), std::to_string(totals.cancelled),
                             std::to_string(totals.skipped)}));
  return Local(table).toStdString() + "\n";
}

}  // namespace zentrova
