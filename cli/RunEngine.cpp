/*
 * Runs one job per router inside a single event loop and keeps the counts shown by the view. Run
 * starts what the rollout rules allow and then waits; the hooks of each job lead back into
 * OnProgress, OnStep and OnEnded, and OnEnded passes the ending to the rules, queues the next
 * start and leaves the loop when no router is left. Every ending goes through Record, whether the
 * job ran, was closed or never started, which keeps the counters in step with the member flags.
 */
#include "cli/RunEngine.h"

#include <QMetaObject>

namespace zentrova {

namespace {

RouterEnd EndOf(RouterResult::Result result) {
  switch (result) {
    case RouterResult::Result::Finished:
      return RouterEnd::Finished;
    case RouterResult::Result::Failed:
      return RouterEnd::Failed;
    case RouterResult::Result::Cancelled:
    case RouterResult::Result::Skipped:
      return RouterEnd::Cancelled;
  }
  return RouterEnd::Failed;
}

}  // namespace

// The member vector gets its full size here and must not be resized later, because the hooks made
// in Start hold references to its elements.
RunEngine::RunEngine(std::vector<RouterAddress> routers, RolloutLimits limits, RunView& view)
    : m_members(routers.size()), m_rules(routers.size(), limits), m_view(view) {
  for (std::size_t i = 0; i < routers.size(); ++i)
    m_members[i].result.router = std::move(routers[i]);
  m_progress.routers = m_members.size();
}

RunEngine::~RunEngine() = default;

std::vector<RouterResult> RunEngine::Run(const MakeJob& make) {
  m_make = &make;
  m_view.RunStarting(m_members.size(), m_rules.Canaries());
  StartWhatMayStart();
  m_view.Progress(m_progress);
  // A quit before exec has no effect, so the loop is entered only while an ending is still due; an
  // empty router list returns at once.
  if (m_progress.ended < m_members.size()) m_loop.exec();
  m_make = nullptr;
  std::vector<RouterResult> results;
  results.reserve(m_members.size());
  for (const Member& member : m_members) results.push_back(member.result);
  return results;
}

void RunEngine::StartWhatMayStart() {
  while (const std::optional<std::size_t> index = m_rules.MayStart()) Start(*index);
}

void RunEngine::Start(std::size_t index) {
  m_rules.Started();
  Member& member = m_members[index];
  member.started = true;
  member.clock.start();
  ++m_progress.running;
  JobHooks hooks;
  hooks.progress = [this, &member](std::uint64_t sent, std::uint64_t total) {
    OnProgress(member, sent, total);
  };
  hooks.step = [this, &member](TransferStep step, std::uint64_t bytes) {
    OnStep(member, step, bytes);
  };
  hooks.ended = [this, index](const Outcome& outcome, std::uint64_t acknowledged) {
    OnEnded(index, outcome, acknowledged);
  };
  member.job = (*m_make)(member.result.router, std::move(hooks));
  member.job->Start();
}

void RunEngine::OnProgress(Member& member, std::uint64_t sent, std::uint64_t total) {
  // `sent` is the job's running total, so only the difference is added: 1000 and then 1500 add
  // 1000 and 500. A count that falls back is taken off again, as unsigned arithmetic wraps.
  m_progress.sent += sent - member.sent;
  member.sent = sent;
  m_progress.total = total;
  m_view.Progress(m_progress);
}

void RunEngine::OnStep(Member& member, TransferStep step, std::uint64_t bytes) {
  // From the switch to download mode until the router is connected again.
  const bool waiting =
      step == TransferStep::SwitchRequested || (member.waiting && step != TransferStep::Connected);
  // Counted only when the state changes, so a repeated SwitchRequested does not count the router
  // twice.
  if (waiting != member.waiting) m_progress.waiting += waiting ? 1 : -1;
  member.waiting = waiting;
  m_view.Step(member.result.router, step, bytes);
  m_view.Progress(m_progress);
}

void RunEngine::Record(Member& member, const Outcome& outcome, std::uint64_t acknowledged) {
  member.ended = true;
  const double seconds =
      member.started ? static_cast<double>(member.clock.elapsed()) / 1000.0 : 0.0;
  member.result = MakeRouterResult(member.result.router, outcome, acknowledged, seconds);
  if (member.started) {
    --m_progress.running;
    // A router that ends before it reconnects must leave the waiting count too.
    if (member.waiting) --m_progress.waiting;
    member.waiting = false;
  }
  ++m_progress.ended;
  ++m_progress.endedAs[static_cast<std::size_t>(member.result.result)];
  m_view.RouterEnded(member.result);
}

void RunEngine::OnEnded(std::size_t index, const Outcome& outcome, std::uint64_t acknowledged) {
  Member& member = m_members[index];
  // Interrupt may already have recorded this router as closed, so a later ending from its job is
  // dropped.
  if (member.ended) return;
  Record(member, outcome, acknowledged);
  const RolloutRules::Decision decision = m_rules.Ended(index, EndOf(member.result.result));
  if (!m_interrupted) {
    m_view.RolloutDecided(decision, m_rules.Canaries(), m_rules.NotStarted());
    if (decision.holdBack) {
      EndTheRest(decision.holdBack == RolloutEnding::CanaryFailed ? Ending::CanaryFailed
                                                                  : Ending::FailureLimit,
                 decision.count);
    }
  }
  // The job goes once its ending has returned; the next one starts from
  // the event loop, not inside the ending of another.
  QMetaObject::invokeMethod(
      this,
      [this, index] {
        m_members[index].job.reset();
        StartWhatMayStart();
      },
      Qt::QueuedConnection);
  m_view.Progress(m_progress);
  if (m_progress.ended == m_members.size()) m_loop.quit();
}

void RunEngine::EndTheRest(Ending ending, int count) {
  Outcome outcome = MakeOutcome(ending);
  outcome.number = static_cast<std::uint64_t>(count);
  for (Member& member : m_members) {
    if (!member.started && !member.ended) Record(member, outcome, 0);
  }
}

void RunEngine::Interrupt() {
  if (m_interrupted) return;
  // Set before any job is closed: endings that arrive from inside Close then skip the rollout
  // decision, and the routers not started end as NeverStarted below.
  m_interrupted = true;
  m_rules.Interrupt();
  for (std::size_t i = 0; i < m_members.size(); ++i) {
    Member& member = m_members[i];
    if (!member.started || member.ended) continue;
    if (member.job) member.job->Close();
    // A job that had nothing to close yet (still connecting) owes no ending
    // of its own; it was closed all the same.
    if (!member.ended) OnEnded(i, MakeOutcome(Ending::Closed), 0);
  }
  EndTheRest(Ending::NeverStarted, 0);
  m_view.Progress(m_progress);
  // Needed besides the check in OnEnded: with three routers and one running, its closing brings
  // the count to 1 and EndTheRest to 3, with no further ending to leave the loop.
  if (m_progress.ended == m_members.size()) m_loop.quit();
}

}  // namespace zentrova
