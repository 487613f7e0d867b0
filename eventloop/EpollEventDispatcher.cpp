/*
 * Runs one thread's Qt events on an epoll set and an eventfd. Each pass of processEvents sends the
 * posted events, writes pending notifier changes to the epoll set, looks once, then delivers the
 * collected sockets and after them the timers. Two atomic flags, one for a pending wake-up and one
 * for an interruption, carry requests from other threads, and the eventfd ends a wait that has
 * already begun.
 */
#include "eventloop/EpollEventDispatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>
#include <cerrno>
#include <climits>

namespace zentrova {

namespace {

constexpr Nanoseconds kNanosecondsPerMs = 1'000'000;

}  // namespace

std::unique_ptr<EpollEventDispatcher> EpollEventDispatcher::Make() {
  const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.fd = wakeFd;
  // Both descriptors are requested before the test, so either may be open when the other failed,
  // and each is closed only if it was opened.
  if (epollFd < 0 || wakeFd < 0 || ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wake) != 0) {
    if (epollFd >= 0) ::close(epollFd);
    if (wakeFd >= 0) ::close(wakeFd);
    return nullptr;
  }
  return std::unique_ptr<EpollEventDispatcher>(new EpollEventDispatcher(epollFd, wakeFd));
}

EpollEventDispatcher::EpollEventDispatcher(int epollFd, int wakeFd)
    : m_epollFd(epollFd), m_wakeFd(wakeFd), m_notifiers(epollFd) {}

EpollEventDispatcher::~EpollEventDispatcher() {
  ::close(m_wakeFd);
  ::close(m_epollFd);
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags) {
  m_interrupted.store(false);
  emit awake();
  // Cleared before the posted events are sent: an event posted while they
  // are, or by another thread from here on, keeps this call from blocking.
  m_wakeUpPending.store(false);
  QCoreApplication::sendPostedEvents();

  const bool withNotifiers = !flags.testFlag(QEventLoop::ExcludeSocketNotifiers);
  const bool withTimers = !flags.testFlag(QEventLoop::X11ExcludeTimers);
  const bool mayBlock = flags.testFlag(QEventLoop::WaitForMoreEvents) && !m_interrupted.load() &&
                        !m_wakeUpPending.load();
  if (mayBlock) emit aboutToBlock();
  // A handler run above may have interrupted the loop; the pass then ends before sockets and
  // timers are looked at.
  if (m_interrupted.load()) return false;

  m_notifiers.ApplyChanges();
  // The wait is computed only now, because handlers of aboutToBlock may have started timers,
  // enabled notifiers or posted events.
  int handled = Look(mayBlock ? BlockMs(withNotifiers, withTimers) : 0, withNotifiers);
  if (withNotifiers) handled += ActivateNotifiers();
  if (withTimers) handled += FireTimers();
  return handled > 0;
}

int EpollEventDispatcher::BlockMs(bool withNotifiers, bool withTimers) const {
  if (m_wakeUpPending.load()) return 0;  // posted by a handler of aboutToBlock
  if (withNotifiers && (m_notifiers.HasReady() || m_notifiers.HasAlwaysReady())) return 0;
  if (!withTimers) return -1;
  if (m_timers.HasCollected()) return 0;
  const std::optional<Nanoseconds> next = m_timers.NextDeadline();
  if (!next) return -1;
  const Nanoseconds left = *next - MonotonicNow();
  // With 1,200,000 ns left the result is (1,200,000 + 999,999) / 1,000,000 = 2 ms. INT_MAX caps a
  // distant deadline, and the next pass computes the rest anew.
  if (left <= 0) return 0;
  // Rounded up: a timer is never woken for before its deadline.
  return static_cast<int>(
      std::min<Nanoseconds>((left + kNanosecondsPerMs - 1) / kNanosecondsPerMs, INT_MAX));
}

int EpollEventDispatcher::Look(int timeoutMs, bool withNotifiers) {
  // The epoll set also holds the sockets and is level-triggered, so a ready socket would end this
  // wait at once, over and over; poll therefore waits on the eventfd alone.
  if (!withNotifiers) {
    pollfd wake{m_wakeFd, POLLIN, 0};
    if (::poll(&wake, 1, timeoutMs) <= 0) return 0;
    TakeWakeUps();
    return 1;
  }
  const int count = ::epoll_wait(m_epollFd, m_events.data(), kEventsPerLook, timeoutMs);
  if (count < 0) {
    if (errno != EINTR) qErrnoWarning("EpollEventDispatcher: epoll_wait");
    return 0;
  }
  int wakeUps = 0;
  for (int i = 0; i < count; ++i) {
    const epoll_event& event = m_events[static_cast<std::size_t>(i)];
    if (event.data.fd == m_wakeFd) {
      TakeWakeUps();
      ++wakeUps;
    } else {
      m_notifiers.Collect(event);
    }
  }
  m_notifiers.CollectAlwaysReady();
  return wakeUps;
}

int EpollEventDispatcher::ActivateNotifiers() {
  int activated = 0;
  // Notifiers are taken one at a time because a handler may disable or delete others collected
  // with it; TakeReady skips those.
  while (QSocketNotifier* notifier = m_notifiers.TakeReady()) {
    QEvent event(QEvent::SockAct);
    QCoreApplication::sendEvent(notifier, &event);
    ++activated;
  }
  return activated;
}

int EpollEventDispatcher::FireTimers() {
  // One clock reading decides what is due, so a timer that comes due while these handlers run
  // waits for a later collection.
  m_timers.CollectDue(MonotonicNow());
  int fired = 0;
  while (const std::optional<TimerQueue::Firing> firing = m_timers.TakeCollected()) {
    QTimerEvent event(firing->timerId);
    QCoreApplication::sendEvent(firing->object, &event);
    m_timers.Fired(*firing);
    ++fired;
  }
  return fired;
}

// Reading sets the eventfd's counter back to zero, so several writes count as one wake-up. Left
// unread, it would make every later look return at once.
void EpollEventDispatcher::TakeWakeUps() {
  eventfd_t count = 0;
  static_cast<void>(::eventfd_read(m_wakeFd, &count));
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier* notifier) {
  m_notifiers.Add(notifier);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier* notifier) {
  m_notifiers.Remove(notifier);
}

void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType,
                                         QObject* object) {
  if (timerId < 1 || interval < 0 || object == nullptr) {
    qWarning("EpollEventDispatcher: timer %d of %lld ms is not started", timerId,
             static_cast<long long>(interval));
    return;
  }
  m_timers.Add(timerId, interval, timerType, object, MonotonicNow());
}

bool EpollEventDispatcher::unregisterTimer(int timerId) { return m_timers.Remove(timerId); }

bool EpollEventDispatcher::unregisterTimers(QObject* object) { return m_timers.RemoveAll(object); }

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(
    QObject* object) const {
  return m_timers.Of(object);
}

int EpollEventDispatcher::remainingTime(int timerId) {
  return m_timers.RemainingMs(timerId, MonotonicNow());
}

void EpollEventDispatcher::wakeUp() {
  if (m_wakeUpPending.exchange(true)) return;  // a wake-up is on its way already
  // The loop's own thread is not blocked now: it sees the flag before it
  // would block, and needs no write.
  if (QThread::currentThread() == thread()) return;
  static_cast<void>(::eventfd_write(m_wakeFd, 1));
}

void EpollEventDispatcher::interrupt() {
  // Stored before the wake-up, so a loop that sees the pending flag and does not block also sees
  // the interruption.
  m_interrupted.store(true);
  wakeUp();
}

}  // namespace zentrova
