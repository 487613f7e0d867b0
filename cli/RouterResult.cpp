#include "cli/RouterResult.h"

namespace zentrova {

namespace {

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

}  // namespace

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

}  // namespace zentrova
