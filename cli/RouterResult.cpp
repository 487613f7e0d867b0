/*
 * Builds one router's result, deriving its class from its ending, and counts a run's results by
 * class.
 */
#include "cli/RouterResult.h"

namespace zentrova {

RouterResult MakeRouterResult(const RouterAddress& router, const RouterEnding& ending,
                              std::uint64_t bytesAcknowledged, double seconds) {
  RouterResult result;
  result.router = router;
  result.ending = ending;
  result.result = ResultClassOf(ending);
  result.bytesAcknowledged = bytesAcknowledged;
  result.seconds = seconds;
  return result;
}

// Each result adds to one counter: Finished, Failed, Finished gives finished 2 and failed 1. An
// empty list leaves zeros, for which AllFinished() is true.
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
