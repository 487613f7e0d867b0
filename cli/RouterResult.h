#pragma once

// How one router's download went, and how many routers of a run ended each
// way. The class of result of each ending is the table's (explain/Endings.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "explain/Endings.h"
#include "transfer/Outcome.h"
#include "transfer/RouterAddress.h"

namespace zentrova {

// How one router's download went.
struct RouterResult {
  // Skipped: never started, as a rollout's rule held the router back.
  using Result = ResultClass;
  static constexpr std::size_t kResults = kResultClasses;

  RouterAddress router;
  Result result = Result::Cancelled;
  RouterEnding ending = MakeOutcome(Ending::Closed);
  std::uint64_t bytesAcknowledged = 0;
  double seconds = 0;
};

// How a router's command ended: a finish, a cancel (the program was
// interrupted), a skip (never started) or a failure.
RouterResult MakeRouterResult(const RouterAddress& router, const RouterEnding& ending,
                              std::uint64_t bytesAcknowledged, double seconds);

// How many routers ended each way.
struct FleetTotals {
  int finished = 0;
  int failed = 0;
  int cancelled = 0;
  int skipped = 0;

  static FleetTotals Of(const std::vector<RouterResult>& results);
  bool AllFinished() const { return failed == 0 && cancelled == 0 && skipped == 0; }
};

}  // namespace zentrova
