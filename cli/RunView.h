#pragma once

// What a run over routers shows while it goes and when it ends. The
// terminal (its notes, the bar or the fleet's status line, the summary) and
// the machine outputs (--json events, --report, --record) each take the
// same calls from the run engine; a view takes the calls it needs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/RouterResult.h"
#include "commands/TransferCommands.h"
#include "rollout/Rollout.h"
#include "transfer/ExchangeObserver.h"
#include "transfer/Operator.h"

namespace zentrova {

// Where a run stands: what the status line counts.
struct RunProgress {
  std::size_t routers = 0;
  std::size_t ended = 0;
  std::array<int, RouterResult::kResults> endedAs{};  // by result
  int running = 0;          // started and not ended, the waiting ones included
  int waiting = 0;          // waiting for their router to restart in download mode
  std::uint64_t sent = 0;   // image bytes sent to every router together
  std::uint64_t total = 0;  // the image's length (one router's)
};

class RunView {
 public:
  virtual ~RunView() = default;

  // The routers are about to start, the first `canaries` of them alone.
  virtual void RunStarting(std::size_t routers, std::size_t canaries) {
    static_cast<void>(routers);
    static_cast<void>(canaries);
  }
  // What a router's exchange is told to (--record); null for none.
  virtual ExchangeObserver* ExchangeOf(const RouterAddress& router) {
    static_cast<void>(router);
    return nullptr;
  }
  virtual void Step(const RouterAddress& router, TransferStep step, std::uint64_t bytes) {
    static_cast<void>(router);
    static_cast<void>(step);
    static_cast<void>(bytes);
  }
  virtual void Progress(const RunProgress& progress) { static_cast<void>(progress); }
  // What the rollout rules decided when a router ended; `notStarted`
  // routers are affected by a hold.
  virtual void RolloutDecided(const RolloutRules::Decision& decision, std::size_t canaries,
                              std::size_t notStarted) {
    static_cast<void>(decision);
    static_cast<void>(canaries);
    static_cast<void>(notStarted);
  }
  virtual void RouterEnded(const RouterResult& result) { static_cast<void>(result); }
  // The run ended: every router's result, and the image prepared for them
  // (none when the command stopped before). False when something the view
  // owes could not be written (a report), which it has said.
  virtual bool RunEnded(const std::optional<ImageReport>& image,
                        const std::vector<RouterResult>& results) {
    static_cast<void>(image);
    static_cast<void>(results);
    return true;
  }
};

// Several views taking the same calls, in order.
class RunViews final : public RunView {
 public:
  explicit RunViews(std::vector<RunView*> views) : m_views(std::move(views)) {}

  void RunStarting(std::size_t routers, std::size_t canaries) override {
    for (RunView* view : m_views) view->RunStarting(routers, canaries);
  }
  ExchangeObserver* ExchangeOf(const RouterAddress& router) override {
    for (RunView* view : m_views) {
      if (ExchangeObserver* observer = view->ExchangeOf(router)) return observer;
    }
    return nullptr;
  }
  void Step(const RouterAddress& router, TransferStep step, std::uint64_t bytes) override {
    for (RunView* view : m_views) view->Step(router, step, bytes);
  }
  void Progress(const RunProgress& progress) override {
    for (RunView* view : m_views) view->Progress(progress);
  }
  void RolloutDecided(const RolloutRules::Decision& decision, std::size_t canaries,
                      std::size_t notStarted) override {
    for (RunView* view : m_views) view->RolloutDecided(decision, canaries, notStarted);
  }
  void RouterEnded(const RouterResult& result) override {
    for (RunView* view : m_views) view->RouterEnded(result);
  }
  bool RunEnded(const std::optional<ImageReport>& image,
                const std::vector<RouterResult>& results) override {
    bool all = true;
    for (RunView* view : m_views) all = view->RunEnded(image, results) && all;
    return all;
  }

 private:
  std::vector<RunView*> m_views;
};

}  // namespace zentrova
