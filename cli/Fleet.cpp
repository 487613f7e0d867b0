/*
 * Runs one transfer per router from a single event loop, with a limit on how many run at once and
 * an optional group of canaries that must finish first. Run builds a member for each router,
 * StartNext starts them in the given order, and each ending passes through OnEnded, which updates
 * the counters, applies the rollout rules and queues further starts. The loop ends when every
 * member has ended, whether it was sent, skipped or closed. The functions at the end turn the
 * results into the summary table.
 */
#include "cli/Fleet.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "cli/JsonOutput.h"
#include "cli/Report.h"
#include "commands/Explanation.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

QByteArray Local(const QString& text) { return text.toLocal8Bit(); }

}  // namespace

// The person at the screen, for one router of the fleet: its log lines and
// boxes go out prefixed with the router's name; "Permanent write! Continue?"
// was answered once for the whole fleet; "Retry?" is answered from --retries.
class RouterOperator final : public Operator {
 public:
  // The screen is held by reference and the events by plain pointer, so both must outlive the
  // operator. The retries are copied, which gives each router its own allowance.
  RouterOperator(Screen& screen, const RouterAddress& router, const FleetOptions& options,
                 std::function<void()> onProgress)
      : m_screen(screen),
        m_router(router),
        m_prefix(router.Name() + QStringLiteral(": ")),
        m_events(options.events),
        m_retriesLeft(options.retries),
        m_verbose(options.verbose),
        m_onProgress(std::move(onProgress)) {}

  std::uint64_t Sent() const { return m_sent; }
  // From the switch to download mode until the router is connected again.
  bool WaitingForRestart() const { return m_waitingForRestart; }

  void AppendLog(const QString& line) override {
    if (m_events != nullptr) return;  // the events stand in for the log lines
    QString text = line;
    // Both characters of a closing CR LF go, or neither.
    if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
    m_screen.Line(Screen::Kind::Log, m_prefix + text);
  }
  void ClearLog() override {}
  void EnableDownload(bool) override {}
  // The cause follows the router's box on lines of its own, prefixed like
  // it; a cause that no box follows is told when the router's run ends.
  void SetCause(const Outcome& outcome) override { m_pendingCause = Explain(outcome); }
  void ShowWarning(const QString& text) override {
    m_screen.Line(Screen::Kind::Message, m_prefix + text);
    TellCause();
  }
  // The pending cause is swapped for an empty one as it is printed, so the call from OnEnded does
  // not repeat a cause that already followed a box.
  void TellCause() {
    for (const QString& line : ExplanationLines(std::exchange(m_pendingCause, Explanation()))) {
      m_screen.Line(Screen::Kind::Message, m_prefix + line);
    }
  }
  void ShowNotice(const QString& text) override {
    m_screen.Line(Screen::Kind::Note, m_prefix + text);
    TellCause();
  }
  void ShowFileError(const QString& text) override { ShowWarning(text); }
  bool AskOkCancel(const QString&) override { return true; }
  // The allowance covers the router's whole run: with 2 retries the first two questions are
  // answered yes and the third no.
  bool AskYesNo(const QString& text) override {
    const bool retry = m_retriesLeft > 0;
    if (retry) --m_retriesLeft;
    m_screen.Line(Screen::Kind::Message,
                  m_prefix + text + QLatin1Char(' ') +
                      QString::fromStdString(
                          FormatText(retry ? CliText::AnsweredRetry : CliText::AnsweredNo)));
    return retry;
  }
  void Pause(int milliseconds) override {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
  }
  void OnProgress(std::uint64_t sent, std::uint64_t) override {
    m_sent = sent;
    m_onProgress();
  }
  void OnStep(TransferStep step, std::uint64_t bytes) override {
    if (step == TransferStep::SwitchRequested) m_waitingForRestart = true;
    if (step == TransferStep::Connected) m_waitingForRestart = false;
    if (m_events != nullptr) m_events->Step(m_router, step, bytes);
    m_onProgress();
  }
  void OnFrame(bool sent, const QByteArray& frame, int state) override {
    if (!m_verbose) return;
    m_screen.Line(Screen::Kind::Message, m_prefix + FrameTrace(sent, frame, state));
  }

 private:
  Screen& m_screen;
  RouterAddress m_router;
  QString m_prefix;
  JsonEvents* m_events;
  int m_retriesLeft;
  bool m_verbose;
  std::function<void()> m_onProgress;
  Explanation m_pendingCause;
  std::uint64_t m_sent = 0;
  bool m_waitingForRestart = false;
};

// The transfer is built on the operator, so the operator is declared first: members are destroyed
// in reverse order, and the transfer goes before what it was given.
struct Fleet::Member {
  RouterResult result;
  std::unique_ptr<RouterOperator> op;
  std::unique_ptr<CTransfer> transfer;
  QElapsedTimer clock;
  bool canary = false;  // among the first routers, which run alone first
  bool started = false;
  bool ended = false;
};

Fleet::Fleet(std::vector<RouterAddress> routers, FleetOptions options, const Console& console)
    : m_routers(std::move(routers)),
      m_options(std::move(options)),
      m_screen(std::make_unique<Screen>(console)) {}

// Defaulted here, where Member is a complete type, as destroying the unique pointers to it
// requires.
Fleet::~Fleet() = default;

// Neither the members nor the counters are reset, so a second call on the same object would add to
// the first.
std::vector<RouterResult> Fleet::Run(const TransferRequest& request) {
  m_request = request;
  for (const RouterAddress& router : m_routers) {
    auto member = std::make_unique<Member>();
    member->result.router = router;
    // Before the push, the size is this router's index: with 2 canaries, the routers at 0 and 1
    // are marked. A negative option counts as 0.
    member->canary = m_members.size() < static_cast<std::size_t>(std::max(0, m_options.canary));
    member->op =
        std::make_unique<RouterOperator>(*m_screen, router, m_options, [this] { ShowProgress(); });
    TransferSettings settings;
    settings.waiting = Waiting::InEventLoop;
    settings.replyTimeoutSeconds = m_options.timeoutSeconds;
    // Seconds become milliseconds, so 30 gives 30000; zero or less is passed on as -1.
    settings.connectTimeoutMs = m_options.timeoutSeconds > 0 ? m_options.timeoutSeconds * 1000 : -1;
    settings.switchLimit = m_options.switchLimit;
    if (m_options.exchangeObserver) settings.exchange = m_options.exchangeObserver(router);
    member->transfer = std::make_unique<CTransfer>(*member->op, settings);
    // The plain pointer stays good in the lambda because moving the unique_ptr into the vector
    // does not move the Member itself.
    Member* raw = member.get();
    connect(member->transfer.get(), &CTransfer::transferEnded, this,
            [this, raw](const TransferReport& report) { OnEnded(*raw, report); });
    m_members.push_back(std::move(member));
  }
  if (CanaryCount() > 0) {
    const std::size_t others = m_members.size() - CanaryCount();
    m_screen->Line(
        Screen::Kind::Note,
        QString::fromStdString(
            others == 0 ? FormatText(CliText::CanaryAll, {std::to_string(CanaryCount())})
                        : FormatText(CliText::CanaryFirst,
                                     {std::to_string(CanaryCount()), std::to_string(others)})));
  }
  StartWhatMayStart();
  ShowProgress();
  // Transfers may already have ended inside the calls above, and a quit() before exec() has no
  // effect, so the loop is entered only while something is outstanding. An empty list of routers
  // returns at once.
  if (m_ended < static_cast<int>(m_members.size())) m_loop.exec();
  m_screen->ClearStatus();

  // Results come back in the order the routers were given, not the order in which they ended.
  std::vector<RouterResult> results;
  for (const auto& member : m_members) results.push_back(member->result);
  return results;
}

// At least one, as a limit of 0 would let nothing start and leave Run waiting.
int Fleet::Parallel() const { return std::max(1, m_options.parallel); }

// Capped at the fleet's size: 5 canaries among 3 routers count as 3, so waiting for all of them
// can come to an end.
std::size_t Fleet::CanaryCount() const {
  return std::min(static_cast<std::size_t>(std::max(0, m_options.canary)), m_members.size());
}

bool Fleet::MayStartNext() const {
  if (m_closing || m_holding || m_nextToStart >= m_members.size()) return false;
  if (m_running >= Parallel()) return false;
  // After the canaries, nothing starts until every canary ended.
  const std::size_t canaries = CanaryCount();
  // With 2 canaries among 10 routers and a limit of 4, routers 0 and 1 start, and router 2 waits
  // until m_canariesEnded is 2. Without canaries the comparison is 0 == 0, and nothing waits.
  return m_nextToStart < canaries || m_canariesEnded == static_cast<int>(canaries);
}

void Fleet::StartWhatMayStart() {
  while (MayStartNext()) StartNext();
}

void Fleet::StartNext() {
  // The index, the started flag, the clock and the running count are all set before Start, so an
  // ending reported from within that call finds them in order.
  Member& member = *m_members[m_nextToStart++];
  member.started = true;
  member.clock.start();
  ++m_running;
  // A copy of the request is a reference to the one image.
  const RouterAddress& router = member.result.router;
  member.transfer->Start(m_request, router.host, router.port, router.address);
}

// The one place where a member is counted as ended. The guard makes a second report harmless,
// which matters when closing a connection reports an ending and CloseAll also looks at the member.
void Fleet::OnEnded(Member& member, const TransferReport& report) {
  if (member.ended) return;
  member.ended = true;
  const double seconds =
      member.started ? static_cast<double>(member.clock.elapsed()) / 1000.0 : 0.0;
  member.result =
      MakeRouterResult(member.result.router, report.outcome, report.bytesAcknowledged, seconds);
  // Tells a cause that no box has followed yet, before the ending itself is reported as an event.
  member.op->TellCause();
  if (m_options.events != nullptr) m_options.events->Ended(member.result);
  // A skipped router was not added to m_running, so it must not be taken off either.
  if (member.started) --m_running;
  ++m_ended;
  ++m_endedAs[static_cast<std::size_t>(member.result.result)];
  if (member.result.result == RouterResult::Result::Failed) ++m_failed;
  // Skipped members are not started, so the endings made by SkipTheRest do not come back into the
  // rules. Endings during CloseAll are left out as well.
  if (member.started && !m_closing) ApplyRolloutRules(member);
  ShowProgress();
  if (MayStartNext()) {
    // A new transfer is started from the event loop, not inside the ending of another.
    QMetaObject::invokeMethod(
        this, [this] { StartWhatMayStart(); }, Qt::QueuedConnection);
  }
  if (m_ended == static_cast<int>(m_members.size())) m_loop.quit();
}

// Called once for each started router that ends while the fleet is not closing, after OnEnded has
// updated m_failed, which the failure limit below relies on.
void Fleet::ApplyRolloutRules(const Member& member) {
  const bool finished = member.result.result == RouterResult::Result::Finished;
  const std::size_t canaries = CanaryCount();
  if (member.canary) {
    ++m_canariesEnded;
    // Any result but Finished counts here, so a cancelled canary holds the rest back just as a
    // failed one does.
    if (!finished) ++m_canariesUnfinished;
    if (m_canariesEnded == static_cast<int>(canaries) && m_canariesUnfinished == 0 &&
        m_nextToStart < m_members.size() && !m_holding) {
      m_screen->Line(Screen::Kind::Note,
                     QString::fromStdString(FormatText(
                         CliText::CanaryPassed,
                         {std::to_string(canaries), std::to_string(m_members.size() - canaries)})));
    }
  }
  // Once the rest has been skipped there is nothing left to decide, and routers still running may
  // end without a second message.
  if (m_holding) return;
  // A canary that did not finish holds the rest back as soon as all canaries ended.
  if (m_canariesUnfinished > 0 && m_canariesEnded == static_cast<int>(canaries)) {
    SkipTheRest(Ending::CanaryFailed, m_canariesUnfinished);
  } else if (m_options.maxFailures > 0 && m_failed >= m_options.maxFailures) {
    SkipTheRest(Ending::FailureLimit, m_options.maxFailures);
  }
}

void Fleet::SkipTheRest(Ending ending, int count) {
  // Set before the loop below, so that OnEnded finds MayStartNext false and queues no start.
  // Transfers already running are left to go on.
  m_holding = true;
  // The index of the next router equals the number already started: with 10 routers and 3 started,
  // 7 are skipped.
  const std::size_t rest = m_members.size() - m_nextToStart;
  if (rest == 0) return;
  m_screen->Line(
      Screen::Kind::Message,
      QString::fromStdString(FormatText(
          ending == Ending::CanaryFailed ? CliText::CanaryHeldBack : CliText::FailureLimitReached,
          {std::to_string(count), std::to_string(rest)})));
  Outcome skipped = MakeOutcome(ending);
  skipped.number = static_cast<std::uint64_t>(count);
  while (m_nextToStart < m_members.size()) {
    // Each skipped router gets a full ending of its own, so it appears in the events, the counters
    // and the results, and the loop can still reach its end.
    OnEnded(*m_members[m_nextToStart++], TransferReport{skipped, false, 0});
  }
}

void Fleet::CloseAll() {
  // Set first, so that the endings below neither start further routers nor trigger the rollout
  // rules.
  m_closing = true;
  for (const auto& member : m_members) {
    if (member->ended) continue;
    if (member->started) member->transfer->CloseConnection();
    // One still connecting has no transfer to close; one never started was
    // never contacted, and its ending says so.
    if (!member->ended) {
      OnEnded(*member,
              TransferReport{MakeOutcome(member->started ? Ending::Closed : Ending::NeverStarted),
                             false, 0});
    }
  }
}

void Fleet::ShowProgress() {
  // At most one drawing in kProgressIntervalMs; a change within it is drawn
  // when it is over, so the line never stays behind what happened.
  constexpr int kProgressIntervalMs = 100;
  const bool allEnded = m_ended == static_cast<int>(m_members.size());
  // The last state is drawn without regard to the interval, since Run clears the status line and
  // returns after it.
  if (!allEnded && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < kProgressIntervalMs) {
    // One timer is enough for any number of changes within the interval: a change 30 ms after a
    // drawing sets it for 70 ms, and later ones find it pending.
    if (!m_progressPending) {
      m_progressPending = true;
      QTimer::singleShot(kProgressIntervalMs - static_cast<int>(m_sinceProgress.elapsed()), this,
                         [this] {
                           // Cleared before the call, so that a call that still falls within the
                           // interval can set a new timer.
                           m_progressPending = false;
                           ShowProgress();
                         });
    }
    return;
  }
  m_sinceProgress.start();
  int waiting = 0;
  std::uint64_t sent = 0;
  for (const auto& member : m_members) {
    sent += member->op->Sent();
    // The ended flag has to be checked as well, since a router that fails during its restart keeps
    // WaitingForRestart true.
    if (member->started && !member->ended && member->op->WaitingForRestart()) ++waiting;
  }
  const auto count = [this](RouterResult::Result result) {
    return std::to_string(m_endedAs[static_cast<std::size_t>(result)]);
  };
  // The values go in by position. Waiting routers are part of m_running, so 4 running with 1
  // waiting shows as 3 and 1.
  m_screen->SetStatus(FormatText(
      CliText::FleetProgress,
      {std::to_string(m_ended), std::to_string(m_members.size()),
       count(RouterResult::Result::Finished), count(RouterResult::Result::Failed),
       count(RouterResult::Result::Skipped), count(RouterResult::Result::Cancelled),
       std::to_string(m_running - waiting), std::to_string(waiting), std::to_string(sent)}));
}

namespace {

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

// An ending that is not named here counts as a failure, and so towards the failure limit; a new
// ending that means something else needs its own case.
RouterResult::Result ResultOf(Ending ending) {
  switch (ending) {
    case Ending::Finished:
      return RouterResult::Result::Finished;
    case Ending::Closed:
    case Ending::NeverStarted:
      return RouterResult::Result::Cancelled;
    case Ending::CanaryFailed:
    case Ending::FailureLimit:
      return RouterResult::Result::Skipped;
    default:
      return RouterResult::Result::Failed;
  }
}

// Each hint of the routers that did not finish, once, with how many
// routers it is for, in the order the routers were given.
QString SummaryHints(const std::vector<RouterResult>& results) {
  std::vector<std::pair<QString, int>> hints;
  for (const RouterResult& result : results) {
    if (result.result == RouterResult::Result::Finished) continue;
    const QString hint = Explain(result.outcome).hint;
    if (hint.isEmpty()) continue;
    // A linear search over a vector keeps the hints in the order of their first appearance, which
    // a sorted map would lose.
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

// The result is derived from the outcome's ending, so the two cannot disagree in the table or the
// counters.
RouterResult MakeRouterResult(const RouterAddress& router, const Outcome& outcome,
                              std::uint64_t bytesAcknowledged, double seconds) {
  RouterResult result;
  result.router = router;
  result.outcome = outcome;
  result.result = ResultOf(outcome.ending);
  result.bytesAcknowledged = bytesAcknowledged;
  result.seconds = seconds;
  return result;
}

// Counts from the results alone, without the counters of a Fleet, so it works for a list from any
// source.
FleetTotals FleetTotals::Of(const std::vector<RouterResult>& results) {
  FleetTotals totals;
  for (const RouterResult& result : results) {
    switch (result.result) {
      case RouterResult::Result::Finished:
        ++totals.finished;
        break;
      case RouterResult::Result::Failed:
        ++totals.failed;
        break;
      case RouterResult::Result::Cancelled:
        ++totals.cancelled;
        break;
      case RouterResult::Result::Skipped:
        ++totals.skipped;
        break;
    }
  }
  return totals;
}

std::string FleetSummary(const std::vector<RouterResult>& results) {
  // Columns are as wide as the terminal shows them: kana and kanji take two.
  int routerWidth = DisplayWidth(Column(CliText::ColumnRouter));
  int resultWidth = DisplayWidth(Column(CliText::ColumnResult));
  for (const RouterResult& result : results) {
    routerWidth = std::max(routerWidth, DisplayWidth(result.router.Name()));
    resultWidth = std::max(resultWidth, DisplayWidth(ResultWord(result.result)));
  }
  // Trimming removes the blanks left at the end of a row without a cause, such as that of a
  // finished router.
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
    // A finished router has an empty cause; the others get the short cause here and their hints,
    // merged, below the table.
    const QString cause =
        result.result == RouterResult::Result::Finished ? QString() : Explain(result.outcome).cause;
    table += row(result.router.Name(), ResultWord(result.result),
                 QString::number(result.seconds, 'f', 1), cause);
  }
  table += SummaryHints(results);
  // These totals are built from the same list as the rows, so the closing line matches the table
  // above it.
  const FleetTotals totals = FleetTotals::Of(results);
  table += QString::fromStdString(FormatText(
      CliText::FleetTotals, {std::to_string(totals.finished), std::to_string(results.size()),
                             std::to_string(totals.failed), std::to_string(totals.cancelled),
                             std::to_string(totals.skipped)}));
  // The text is converted to the local 8-bit encoding at the very end, after all widths were
  // measured on the QString.
  return Local(table).toStdString() + "\n";
}

}  // namespace zentrova
