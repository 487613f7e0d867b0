/*
 * Decides which router may start next and when the rest are held back. The caller asks MayStart,
 * reports the start with Started and later the end with Ended; a missed or doubled report would
 * skew the counters behind every later answer.
 */
#include "rollout/Rollout.h"

#include <algorithm>

namespace zentrova {

// Limits are clamped: 5 canaries for 3 routers become 3, and parallel 0 becomes 1, without which
// nothing could start.
RolloutRules::RolloutRules(std::size_t routers, RolloutLimits limits)
    : m_routers(routers),
      m_canaries(std::min(static_cast<std::size_t>(std::max(0, limits.canary)), routers)),
      m_parallel(std::max(1, limits.parallel)),
      m_maxFailures(std::max(0, limits.maxFailures)) {}

std::optional<std::size_t> RolloutRules::MayStart() const {
  if (m_interrupted || m_holding || m_started >= m_routers) return std::nullopt;
  if (m_running >= m_parallel) return std::nullopt;
  // After the canaries, nothing starts until every canary ended.
  if (m_started >= m_canaries && m_canariesEnded < m_canaries) return std::nullopt;
  // Routers start in order, so the count started is also the next index.
  return m_started;
}

void RolloutRules::Started() {
  ++m_started;
  ++m_running;
}

RolloutRules::Decision RolloutRules::Ended(std::size_t index, RouterEnd end) {
  Decision decision;
  --m_running;
  if (end == RouterEnd::Failed) ++m_failed;
  if (m_interrupted) return decision;
  if (index < m_canaries) {
    ++m_canariesEnded;
    // A cancelled canary counts here, though not as a failure.
    if (end != RouterEnd::Finished) ++m_canariesUnfinished;
    decision.canariesPassed = m_canariesEnded == m_canaries && m_canariesUnfinished == 0 &&
                              m_started < m_routers && !m_holding;
  }
  if (m_holding) return decision;
  // A canary that did not finish holds the rest back as soon as all canaries ended.
  if (m_canariesUnfinished > 0 && m_canariesEnded == m_canaries) {
    decision.holdBack = RolloutEnding::CanaryFailed;
    decision.count = m_canariesUnfinished;
  } else if (m_maxFailures > 0 && m_failed >= m_maxFailures) {
    decision.holdBack = RolloutEnding::FailureLimit;
    decision.count = m_maxFailures;
  }
  // Set once, so a later end cannot report a second hold.
  if (decision.holdBack) m_holding = true;
  return decision;
}

}  // namespace zentrova
