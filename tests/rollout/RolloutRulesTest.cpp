// The rules of a run over many routers, as a table of runs: which routers
// start after each ending, and what the rules decided.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "rollout/Rollout.h"

namespace zentrova {
namespace {

// Starts every router the rules let start, and names them.
std::vector<std::size_t> StartWhatMayStart(RolloutRules& rules) {
  // Holds the indexes in the order the rules gave them, so the comparisons below check the order
  // of starting as well as the set.
  std::vector<std::size_t> started;
  // MayStart only offers an index; Started() is what makes the rules count that router as running.
  // Both are needed in each round, since the next offer depends on how many already run. With
  // limits {2, 0, 0} the loop takes 0 and 1, then gets no index and stops.
  while (const std::optional<std::size_t> index = rules.MayStart()) {
    started.push_back(*index);
    rules.Started();
  }
  return started;
}

struct Step {
  std::size_t ends;  // this router ends...
  RouterEnd as;      // ...so
  std::vector<std::size_t> thenStarted;
  // Expected only at the ending that completes the canaries while others still wait to start; a
  // canary group that covers all routers leaves it false.
  bool canariesPassed = false;
  std::optional<RolloutEnding> holdBack = std::nullopt;
  // Compared only when holdBack is set.
  int count = 0;
  bool interruptFirst = false;  // the run is interrupted just before this ending
};

struct RolloutRun {
  const char* name;
  std::size_t routers;
  // In the table the three numbers are the routers run at once, the canaries and the failure
  // limit. A 0 in the second or third place turns that rule off, while a parallel of 0 acts as 1.
  RolloutLimits limits;
  std::vector<std::size_t> firstStarted;
  std::vector<Step> steps;
  std::size_t neverStarted;
};

constexpr RouterEnd kFinished = RouterEnd::Finished;
constexpr RouterEnd kFailed = RouterEnd::Failed;
constexpr RouterEnd kCancelled = RouterEnd::Cancelled;

// Each run replays its endings one by one against a single RolloutRules. With limits {1, 0, 2} and
// five routers, 0 fails and 1 starts, 1 finishes and 2 starts, then 2 fails as the second failure:
// the limit is reached and routers 3 and 4 never start.
TEST(RolloutRules, EachRunStartsAndHoldsBackItsRoutersAsItsLimitsSay) {
  const RolloutRun runs[] = {
      {"at most two at a time, in the order given",
       5,
       {2, 0, 0},
       {0, 1},
       {{1, kFinished, {2}}, {0, kFailed, {3}}, {2, kFinished, {4}}},
       0},
      {"parallel 0 still runs one at a time", 2, {0, 0, 0}, {0}, {{0, kFinished, {1}}}, 0},
      {"the canaries run alone, then all the others at once",
       5,
       {16, 2, 0},
       {0, 1},
       {{0, kFinished, {}}, {1, kFinished, {2, 3, 4}, true}},
       0},
      {"a failed canary holds the rest back once every canary ended",
       5,
       {16, 2, 0},
       {0, 1},
       {{0, kFailed, {}}, {1, kFinished, {}, false, RolloutEnding::CanaryFailed, 1}},
       3},
      {"a cancelled canary did not finish either",
       3,
       {16, 1, 0},
       {0},
       {{0, kCancelled, {}, false, RolloutEnding::CanaryFailed, 1}},
       2},
      {"a canary of every router passes with no one left to start",
       2,
       {16, 5, 0},
       {0, 1},
       {{0, kFinished, {}}, {1, kFinished, {}}},
       0},
      {"the failure limit holds back the routers not started",
       5,
       {1, 0, 2},
       {0},
       {{0, kFailed, {1}},
        {1, kFinished, {2}},
        {2, kFailed, {}, false, RolloutEnding::FailureLimit, 2}},
       2},
      {"a cancel is no failure",
       3,
       {1, 0, 1},
       {0},
       {{0, kCancelled, {1}},
        {1, kCancelled, {2}},
        {2, kFailed, {}, false, RolloutEnding::FailureLimit, 1}},
       0},
      {"the failure limit counts the canaries' failures too",
       4,
       {16, 1, 1},
       {0},
       {{0, kFailed, {}, false, RolloutEnding::CanaryFailed, 1}},
       3},
      {"after an interrupt nothing starts and nothing is decided",
       3,
       {1, 0, 1},
       {0},
       {{0, kFailed, {}, false, std::nullopt, 0, true}},
       2},
  };
  for (const RolloutRun& run : runs) {
    SCOPED_TRACE(run.name);
    RolloutRules rules(run.routers, run.limits);
    EXPECT_EQ(StartWhatMayStart(rules), run.firstStarted);
    for (const Step& step : run.steps) {
      SCOPED_TRACE(testing::Message() << "router " << step.ends << " ends");
      // Must come before Ended: in the row that uses it the failure limit is 1, so the same
      // failure without the interrupt would be decided as FailureLimit.
      if (step.interruptFirst) rules.Interrupt();
      const RolloutRules::Decision decision = rules.Ended(step.ends, step.as);
      EXPECT_EQ(decision.canariesPassed, step.canariesPassed);
      EXPECT_EQ(decision.holdBack, step.holdBack);
      if (step.holdBack) {
        EXPECT_EQ(decision.count, step.count);
      }
      // This is more than a check: it also marks the routers as started, which the next step
      // relies on when it ends one of them.
      EXPECT_EQ(StartWhatMayStart(rules), step.thenStarted);
    }
    EXPECT_EQ(rules.NotStarted(), run.neverStarted);
  }
}

}  // namespace
}  // namespace zentrova
