#pragma once

// The rules of a run over many routers: how many run at once, the canaries
// that run alone first, and the most failures allowed before the rest are
// held back. A plain value that answers "may the next router start?" and
// hears how each started router ended; the run engine asks it, and the
// screen tells what it decided. No I/O, no clock.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zentrova {

// Why a router of a run was never started.
enum class RolloutEnding {
  CanaryFailed,  // a canary router did not finish: `count` of them did not
  FailureLimit,  // `count` routers had failed, the most the operator allowed
  NeverStarted,  // the run was interrupted before the router's turn came
};

// A router never started, why, and the number its words name.
struct RolloutStop {
  RolloutEnding ending = RolloutEnding::NeverStarted;
  std::uint64_t count = 0;
};

// The operator's limits: --parallel, --canary, --max-failures.
struct RolloutLimits {
  int parallel = 1;     // at most this many routers at a time (at least 1)
  int canary = 0;       // the first `canary` routers run alone first; 0: none
  int maxFailures = 0;  // once this many failed, no further router starts; 0: no limit
};

// How a started router ended, as the rules weigh it.
enum class RouterEnd { Finished, Failed, Cancelled };

class RolloutRules {
 public:
  RolloutRules(std::size_t routers, RolloutLimits limits);

  // What the rules decided when a router ended.
  struct Decision {
    bool canariesPassed = false;  // every canary finished and others are waiting
    // The routers not yet started are held back, and why; `count` is the
    // number the message names (canaries unfinished, the failure limit).
    std::optional<RolloutEnding> holdBack;
    int count = 0;
  };

  // The router that may start now (routers start in the order given), or
  // nothing while the limits keep the next one waiting or none is left.
  std::optional<std::size_t> MayStart() const;
  // The router MayStart() named has started.
  void Started();
  // Router `index`, started earlier, ended so.
  Decision Ended(std::size_t index, RouterEnd end);
  // The run was interrupted: nothing starts any more.
  void Interrupt() { m_interrupted = true; }

  std::size_t Canaries() const { return m_canaries; }
  // Routers not started yet: once held back or interrupted, they never will be.
  std::size_t NotStarted() const { return m_routers - m_started; }
  std::size_t StartedCount() const { return m_started; }
  int Running() const { return m_running; }

 private:
  std::size_t m_routers;
  std::size_t m_canaries;
  int m_parallel;
  int m_maxFailures;
  std::size_t m_started = 0;
  int m_running = 0;
  int m_failed = 0;
  std::size_t m_canariesEnded = 0;
  int m_canariesUnfinished = 0;
  bool m_holding = false;
  bool m_interrupted = false;
};

}  // namespace zentrova
