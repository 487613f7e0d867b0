#pragma once

// One prepared image written into many routers at once: a transfer and a
// connection for each, all waiting in one event loop, at most `parallel`
// at a time. Every router keeps every rule of a single transfer; one that
// fails, hangs or closes disturbs no other.

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "cli/Console.h"
#include "cli/RouterList.h"
#include "cli/Screen.h"
#include "transfer/CTransfer.h"
#include "transfer/Outcome.h"

namespace zentrova {

class JsonEvents;
class RouterOperator;

// The command line's defaults for a download, into one router or many.
inline constexpr int kDefaultParallel = 16;
inline constexpr int kDefaultTimeoutSeconds = 60;
// A router switches to download mode once; three requests in one download
// mean it is stuck in a loop.
inline constexpr int kSwitchLimit = 3;

struct FleetOptions {
  int parallel = kDefaultParallel;
  int retries = 0;
  int timeoutSeconds = kDefaultTimeoutSeconds;
  int switchLimit = kSwitchLimit;
  // --canary: the first `canary` routers run alone first; the rest start only
  // when every one of them finished.
  int canary = 0;
  // --max-failures: once this many routers failed, no further router starts.
  int maxFailures = 0;
  bool verbose = false;
  JsonEvents* events = nullptr;  // --json: events in place of the log lines
  // --record: the observer of each router's exchange (none when it gives null).
  std::function<ExchangeObserver*(const RouterAddress&)> exchangeObserver;
};

// How one router's download went.
struct RouterResult {
  // Skipped: never started, as a rollout's rule held the router back.
  enum class Result { Finished, Failed, Cancelled, Skipped };
  static constexpr std::size_t kResults = 4;

  RouterAddress router;
  Result result = Result::Cancelled;
  Outcome outcome = MakeOutcome(Ending::Closed);
  std::uint64_t bytesAcknowledged = 0;
  double seconds = 0;
};

// How a router's command ended: a finish, a cancel (the program was
// interrupted), a skip (never started) or a failure.
RouterResult MakeRouterResult(const RouterAddress& router, const Outcome& outcome,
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

class Fleet : public QObject {
 public:
  Fleet(std::vector<RouterAddress> routers, FleetOptions options, const Console& console);
  ~Fleet() override;

  // Writes the image of `request` into every router, each transfer sharing
  // it; returns once every transfer ended.
  std::vector<RouterResult> Run(const TransferRequest& request);
  // Closes every running connection in order and starts no more; each router
  // still waiting is reported cancelled.
  void CloseAll();

 private:
  struct Member;

  void StartNext();
  void StartWhatMayStart();
  bool MayStartNext() const;
  void OnEnded(Member& member, const TransferReport& report);
  // Holds back the routers after a canary that did not finish, or after the
  // most failures allowed; says so once.
  void ApplyRolloutRules(const Member& member);
  void SkipTheRest(Ending ending, int count);
  void ShowProgress();
  int Parallel() const;
  std::size_t CanaryCount() const;

  std::vector<RouterAddress> m_routers;
  FleetOptions m_options;
  TransferRequest m_request;
  std::vector<std::unique_ptr<Member>> m_members;
  std::size_t m_nextToStart = 0;
  int m_running = 0;
  int m_ended = 0;
  int m_failed = 0;
  int m_canariesEnded = 0;
  int m_canariesUnfinished = 0;
  bool m_closing = false;
  bool m_holding = false;  // a rollout rule keeps every further router back
  QEventLoop m_loop;
  std::unique_ptr<Screen> m_screen;
  QElapsedTimer m_sinceProgress;
  bool m_progressPending = false;  // a drawing is due at the end of the interval
  // The routers ended, by result, as the summary counts them.
  std::array<int, RouterResult::kResults> m_endedAs{};
};

// The summary table of a fleet run, for standard output.
std::string FleetSummary(const std::vector<RouterResult>& results);

}  // namespace zentrova
