#pragma once

// The event loop of one thread on Linux: socket notifiers on an epoll set
// (NotifierSet), timers in a heap by deadline (TimerQueue), wake-ups through
// an eventfd. A fleet of thousands of routers keeps every router's socket
// and timers in one loop; here a look at the sockets costs what the ready
// ones cost, and a timer's start or stop O(log n), so a router costs the
// loop the same in a fleet of ten as in a fleet of ten thousand.
//
// One call of processEvents:
// 1. awake(); the posted events are sent (deleteLater included);
// 2. with WaitForMoreEvents, and nothing posted or interrupted meanwhile,
//    aboutToBlock(), then it blocks until a socket is ready, the next timer
//    is due or wakeUp() is called; otherwise it only looks;
// 3. the ready socket notifiers get QEvent::SockAct (ExcludeSocketNotifiers:
//    none are looked at);
// 4. the due timers get their QTimerEvent, earliest deadline first.
// A handler may run a nested event loop, which goes on with what the outer
// one had collected; nothing is delivered twice for one readiness or one
// deadline. The dispatcher must be used from its own thread, but wakeUp()
// and interrupt() may be called from any.

#include <sys/epoll.h>

#include <QAbstractEventDispatcher>
#include <array>
#include <atomic>
#include <memory>

#include "eventloop/NotifierSet.h"
#include "eventloop/TimerQueue.h"

namespace zentrova {

class EpollEventDispatcher final : public QAbstractEventDispatcher {
  Q_OBJECT
 public:
  // Null when the system gives no epoll set or eventfd (no descriptor left).
  static std::unique_ptr<EpollEventDispatcher> Make();
  ~EpollEventDispatcher() override;
  EpollEventDispatcher(const EpollEventDispatcher&) = delete;
  EpollEventDispatcher& operator=(const EpollEventDispatcher&) = delete;

  bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

  void registerSocketNotifier(QSocketNotifier* notifier) override;
  void unregisterSocketNotifier(QSocketNotifier* notifier) override;

  using QAbstractEventDispatcher::registerTimer;
  void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                     QObject* object) override;
  bool unregisterTimer(int timerId) override;
  bool unregisterTimers(QObject* object) override;
  QList<TimerInfo> registeredTimers(QObject* object) const override;
  int remainingTime(int timerId) override;

  void wakeUp() override;
  void interrupt() override;

 private:
  // At most this many ready descriptors are taken from one epoll_wait; the
  // others are reported by the next (level-triggered, nothing is lost).
  static constexpr int kEventsPerLook = 256;

  EpollEventDispatcher(int epollFd, int wakeFd);
  // How long the look may block: 0 when something is ready already, -1
  // for no limit.
  int BlockMs(bool withNotifiers, bool withTimers) const;
  // One epoll_wait (or a wait for a wake-up alone); how many wake-ups it took.
  int Look(int timeoutMs, bool withNotifiers);
  int ActivateNotifiers();
  int FireTimers();
  void TakeWakeUps();

  int m_epollFd;
  int m_wakeFd;
  NotifierSet m_notifiers;
  TimerQueue m_timers;
  // Set by wakeUp (from any thread); cleared at the start of each call.
  std::atomic<bool> m_wakeUpPending{false};
  std::atomic<bool> m_interrupted{false};
  std::array<epoll_event, kEventsPerLook> m_events{};
};

}  // namespace zentrova
