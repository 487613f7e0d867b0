#pragma once

// One run of a command over its routers, one router or many alike: a job
// for each router (a download, a status query), all waiting in one event
// loop, started as the rollout rules allow. Every router keeps every rule of
// a single job; one that fails, hangs or closes disturbs no other.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "cli/RouterResult.h"
#include "cli/RunView.h"
#include "rollout/Rollout.h"

namespace zentrova {

// What a job tells its run.
struct JobHooks {
  std::function<void(std::uint64_t sent, std::uint64_t total)> progress;
  std::function<void(TransferStep step, std::uint64_t bytes)> step;
  // Once, when the job has ended: how, and the image bytes the router acknowledged.
  std::function<void(const Outcome& outcome, std::uint64_t acknowledged)> ended;
};

// One router's part of a run.
class RouterJob {
 public:
  virtual ~RouterJob() = default;
  // Begins; the job ends later through its hooks (never inside Start).
  virtual void Start() = 0;
  // The orderly close of an interrupted run; the job ends through its hooks
  // if it had not.
  virtual void Close() = 0;
};

using MakeJob =
    std::function<std::unique_ptr<RouterJob>(const RouterAddress& router, JobHooks hooks)>;

class RunEngine : public QObject {
 public:
  RunEngine(std::vector<RouterAddress> routers, RolloutLimits limits, RunView& view);
  ~RunEngine() override;

  // Runs a job made by `make` for each router the rules let start; returns
  // once every router has ended (or was held back), with their results in
  // the order the routers were given.
  std::vector<RouterResult> Run(const MakeJob& make);
  // Closes every running job in order and starts no more; each router never
  // started is reported cancelled as never started.
  void Interrupt();

 private:
  struct Member {
    RouterResult result;
    std::unique_ptr<RouterJob> job;
    QElapsedTimer clock;
    std::uint64_t sent = 0;
    bool waiting = false;
    bool started = false;
    bool ended = false;
  };

  void StartWhatMayStart();
  void Start(std::size_t index);
  void OnProgress(Member& member, std::uint64_t sent, std::uint64_t total);
  void OnStep(Member& member, TransferStep step, std::uint64_t bytes);
  void OnEnded(std::size_t index, const Outcome& outcome, std::uint64_t acknowledged);
  void Record(Member& member, const Outcome& outcome, std::uint64_t acknowledged);
  // The routers not started yet end as `ending` says, none of them contacted.
  void EndTheRest(Ending ending, int count);

  std::vector<Member> m_members;
  RolloutRules m_rules;
  RunView& m_view;
  const MakeJob* m_make = nullptr;
  RunProgress m_progress;
  bool m_interrupted = false;
  QEventLoop m_loop;
};

}  // namespace zentrova
