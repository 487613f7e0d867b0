// The event loop the programs run, through Qt's own classes as the programs
// use it: timers (QTimer, QObject::startTimer), socket notifiers on real
// socket pairs, posted events, wake-ups from other threads, nested loops.
// The same program runs once more on Qt's own loop (ZENTROVA_EVENT_LOOP=qt),
// which holds these expectations to what Qt's loop does.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace zentrova {
namespace {

using namespace std::chrono_literals;

// The loop of the thread `object` lives in (the main thread's by default).
QAbstractEventDispatcher& Dispatcher(const QObject& object = *QCoreApplication::instance()) {
  // Goes by the object's thread, not the caller's, so that a helper thread can reach the main loop
  // through an object living there. That thread must already have a dispatcher, as the pointer is
  // used unchecked.
  return *QAbstractEventDispatcher::instance(object.thread());
}

// Runs the event loop for `ms` milliseconds.
void RunFor(int ms) {
  QEventLoop loop;
  // Precise, because a coarse timer may be off by five percent of its interval.
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` holds (at most 10 s); false if it never did.
bool RunUntil(const std::function<bool()>& done) {
  // The condition is called from a timer handler every millisecond, and also before and after the
  // loop, so it should be cheap and change nothing.
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  // If the condition holds already, no event is handled at all. The time limit quits the loop in
  // the same way as success does, so the condition is asked once more for the result.
  if (!done()) loop.exec();
  return done();
}

// Two connected stream sockets: bytes written to one end wait at the other.
class SocketPair {
 public:
  SocketPair() {
    // Non-blocking, so a read with no byte waiting fails its expectation instead of hanging the
    // test.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds), 0);
  }
  // A copy would close the same two descriptors a second time.
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  ~SocketPair() {
    CloseFar();
    ::close(m_fds[0]);
  }
  int Near() const { return m_fds[0]; }
  void WriteFromFar() const { EXPECT_EQ(::write(m_fds[1], "x", 1), 1); }
  void ReadAtNear() const {
    char byte = 0;
    EXPECT_EQ(::read(m_fds[0], &byte, 1), 1);
  }
  void CloseFar() {
    if (m_fds[1] >= 0) ::close(m_fds[1]);
    // Marks the end as closed, so that the destructor does not close the number again after a test
    // did; by then it could belong to another file.
    m_fds[1] = -1;
  }

 private:
  int m_fds[2] = {-1, -1};
};

// A notifier that counts its activations.
struct CountedNotifier {
  CountedNotifier(int fd, QSocketNotifier::Type type)
      : notifier(std::make_unique<QSocketNotifier>(fd, type)) {
    // The handler keeps the address of this object, so a CountedNotifier has to stay where it was
    // built.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { ++activations; });
  }
  std::unique_ptr<QSocketNotifier> notifier;
  int activations = 0;
};

// --- Timers ---

TEST(EventLoopTimers, TimersFireInTheOrderOfTheirDeadlines) {
  QStringList order;
  std::vector<std::unique_ptr<QTimer>> timers;
  for (const int interval : {60, 0, 40, 20, 40}) {
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    // Four timers are stored when the fifth is made, so only the second 40 gets the b and the two
    // equal intervals can be told apart.
    const QString name = QString::number(interval) + (timers.size() == 4 ? "b" : "");
    QObject::connect(timer.get(), &QTimer::timeout, [&order, name] { order << name; });
    timer->start(interval);
    timers.push_back(std::move(timer));
  }
  ASSERT_TRUE(RunUntil([&order] { return order.size() == 5; }));
  EXPECT_EQ(order, (QStringList{"0", "20", "40", "40b", "60"})) << "ties in the order started";
}

TEST(EventLoopTimers, APreciseTimerNeverFiresBeforeItsInterval) {
  struct Case {
    const char* name;
    int intervalMs;
    int busyBeforeMs;  // the handler that starts it works this long first
  };
  const Case cases[] = {
      {"one millisecond", 1, 0},
      {"a few", 7, 0},
      {"the reconnect pause, shortened", 200, 0},
      {"started late in a busy handler", 50, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 3; ++round) {
      QElapsedTimer clock;
      qint64 firedAfterNs = -1;
      QTimer timer;
      timer.setTimerType(Qt::PreciseTimer);
      timer.setSingleShot(true);
      QObject::connect(&timer, &QTimer::timeout, [&] { firedAfterNs = clock.nsecsElapsed(); });
      // Started from inside a handler, as a transfer starts its pause; a
      // loop that took the time of its look for the start would fire early.
      QTimer::singleShot(0, [&] {
        // In the case of 50 after 30 busy milliseconds, a loop that counted from the beginning of
        // its look would fire about 20 ms after the start, 30 too early.
        if (c.busyBeforeMs > 0) QThread::msleep(static_cast<unsigned long>(c.busyBeforeMs));
        // Started just before the timer, so the measured time cannot be shorter than the timer's
        // own wait.
        clock.start();
        timer.start(c.intervalMs);
      });
      ASSERT_TRUE(RunUntil([&] { return firedAfterNs >= 0; }));
      // A 7 ms timer must show at least 7,000,000 ns. There is no upper limit, since a busy
      // machine may delay any timer.
      EXPECT_GE(firedAfterNs, qint64{c.intervalMs} * 1'000'000) << "round " << round;
    }
  }
}

TEST(EventLoopTimers, ATimerStoppedBeforeItFiresNeverFires) {
  // Both are due at the same look; whichever fires first stops the other.
  QTimer a;
  QTimer b;
  int fired = 0;
  for (QTimer* timer : {&a, &b}) {
    timer->setSingleShot(true);
    QTimer* other = timer == &a ? &b : &a;
    QObject::connect(timer, &QTimer::timeout, [&fired, other] {
      ++fired;
      other->stop();
    });
    timer->start(5);
  }
  QTimer stoppedAtOnce;
  // The 100 keeps the failures apart: 2 means that both timers of the pair fired, 101 that the one
  // stopped at once did.
  QObject::connect(&stoppedAtOnce, &QTimer::timeout, [&fired] { fired += 100; });
  stoppedAtOnce.start(5);
  stoppedAtOnce.stop();
  // Sleeping without running the loop lets both 5 ms deadlines pass, so that a single look finds
  // both timers due.
  QThread::msleep(20);
  RunFor(40);
  EXPECT_EQ(fired, 1);
}

TEST(EventLoopTimers, ATimerStartedWhileOthersFireWaitsForTheNextLook) {
  QTimer first;
  QTimer second;
  QTimer started;
  QStringList order;
  first.setSingleShot(true);
  second.setSingleShot(true);
  started.setSingleShot(true);
  QObject::connect(&first, &QTimer::timeout, [&] {
    order << "first";
    second.stop();     // collected with this one, and now stopped
    started.start(0);  // likely given the id just freed
  });
  QObject::connect(&second, &QTimer::timeout, [&] { order << "second"; });
  QObject::connect(&started, &QTimer::timeout, [&] { order << "started"; });
  first.start(5);
  second.start(5);
  QThread::msleep(20);  // both due at the next look
  QCoreApplication::processEvents();
  // The zero timer is due the moment it starts. A loop that looked for due timers again, or fired
  // the collected id after its reuse, would already have added "started" here.
  EXPECT_EQ(order, QStringList{"first"});
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (QStringList{"first", "started"}));
}

TEST(EventLoopTimers, ARestartMovesTheDeadline) {
  QElapsedTimer clock;
  clock.start();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  std::vector<qint64> firedAtMs;
  QObject::connect(&timer, &QTimer::timeout, [&] { firedAtMs.push_back(clock.elapsed()); });
  timer.start(100);
  // Restarting at 50 ms moves the deadline from 100 to 150 ms, and the run of 220 ms leaves no
  // room for a second full wait after that.
  QTimer::singleShot(50, Qt::PreciseTimer, &timer, [&timer] { timer.start(100); });
  RunFor(220);
  // Two entries would mean that the old deadline at 100 ms had fired as well.
  ASSERT_EQ(firedAtMs.size(), 1u);
  EXPECT_GE(firedAtMs[0], 150);
}

TEST(EventLoopTimers, ZeroIntervalTimersFireAtEachLook) {
  int singleShots = 0;
  QTimer::singleShot(0, [&singleShots] { ++singleShots; });
  QTimer repeating;
  int repeats = 0;
  QObject::connect(&repeating, &QTimer::timeout, [&repeats] { ++repeats; });
  repeating.start(0);
  // One that starts itself again from its handler runs once per look, never
  // in a loop within one.
  int chained = 0;
  bool chaining = true;
  // Each run starts a new single shot, so one is pending after every look while chaining is true.
  std::function<void()> chain = [&] {
    ++chained;
    if (chaining) QTimer::singleShot(0, chain);
  };
  QTimer::singleShot(0, chain);
  for (int look = 1; look <= 3; ++look) {
    QCoreApplication::processEvents();
    EXPECT_EQ(repeats, look);
    EXPECT_EQ(chained, look);
  }
  EXPECT_EQ(singleShots, 1);
  repeating.stop();
  // The pending shot refers to locals of this test. Clearing the flag and looking once more uses
  // it up before they go out of scope.
  chaining = false;
  QCoreApplication::processEvents();  // the last one, which starts no other
}

TEST(EventLoopTimers, ASingleShotFiresOnceAndNotAfterItsContextIsGone) {
  int fired = 0;
  QObject context;
  QTimer::singleShot(5, &context, [&fired] { ++fired; });
  auto gone = std::make_unique<QObject>();
  QTimer::singleShot(5, gone.get(), [&fired] { fired += 100; });
  // Destroying the context drops its shot. Had it run all the same, the count would be 101.
  gone.reset();
  RunFor(40);
  EXPECT_EQ(fired, 1);
}

TEST(EventLoopTimers, RemainingTimeCountsDownAndIsMinusOneOnceStopped) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(10000);
  EXPECT_GT(timer.remainingTime(), 9000);
  EXPECT_LE(timer.remainingTime(), 10000);
  QThread::msleep(60);
  // The remaining time follows the clock without the loop running: 10000 less the 60 ms slept is
  // at most 9940.
  EXPECT_LE(timer.remainingTime(), 9940);
  QTimer overdue;
  overdue.setTimerType(Qt::PreciseTimer);
  overdue.start(5);
  QThread::msleep(20);
  // The deadline passed about 15 ms ago, but no look has fired the timer, so it is still active.
  // Overdue reads as 0, never as a negative number, which keeps -1 for stopped timers.
  EXPECT_EQ(overdue.remainingTime(), 0);
  timer.stop();
  EXPECT_EQ(timer.remainingTime(), -1);
}

// An object that counts the timer events it gets.
class Ticking : public QObject {
 public:
  int ticks = 0;

 protected:
  // The id is not looked at, so the ticks of all timers of one object go into the same count.
  void timerEvent(QTimerEvent*) override { ++ticks; }
};

TEST(EventLoopTimers, AnObjectsTimersAreListedAndStopWithItAlone) {
  auto doomed = std::make_unique<Ticking>();
  Ticking survivor;
  const int coarse = doomed->startTimer(1000);
  const int precise = doomed->startTimer(2, Qt::PreciseTimer);
  const int other = survivor.startTimer(2);

  QList<QAbstractEventDispatcher::TimerInfo> listed = Dispatcher().registeredTimers(doomed.get());
  // The order of the listed timers is not part of what is checked, so both lists are sorted by id
  // and then compared pair by pair.
  std::sort(listed.begin(), listed.end(),
            [](const auto& a, const auto& b) { return a.timerId < b.timerId; });
  QList<QAbstractEventDispatcher::TimerInfo> expected = {{coarse, 1000, Qt::CoarseTimer},
                                                         {precise, 2, Qt::PreciseTimer}};
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.timerId < b.timerId; });
  // Has to stop the test on failure, because the loop below uses the size of one list to index
  // both.
  ASSERT_EQ(listed.size(), 2);
  for (qsizetype i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].timerId, expected[i].timerId);
    EXPECT_EQ(listed[i].interval, expected[i].interval);
    EXPECT_EQ(listed[i].timerType, expected[i].timerType);
  }
  ASSERT_EQ(Dispatcher().registeredTimers(&survivor).size(), 1);
  EXPECT_EQ(Dispatcher().registeredTimers(&survivor)[0].timerId, other);

  ASSERT_TRUE(RunUntil([&] { return doomed->ticks >= 2 && survivor.ticks >= 2; }));
  doomed.reset();  // with its timers running
  const int ticksBefore = survivor.ticks;
  // Three more ticks show that removing the other object's timers left this one running.
  EXPECT_TRUE(RunUntil([&] { return survivor.ticks >= ticksBefore + 3; }));
  EXPECT_EQ(Dispatcher().registeredTimers(&survivor).size(), 1);
}

// --- Socket notifiers ---

TEST(EventLoopSockets, EachKindOfNotifierIsActivatedForWhatItWatchesAndOnlyThen) {
  struct Case {
    const char* name;
    QSocketNotifier::Type type;
    std::function<void(SocketPair&)> before;
    // Nothing reads the waiting byte, so a ready socket is reported anew at every look: 1 here
    // means 1, 2 and 3 activations after the three looks.
    int activations;  // in each of three looks
  };
  const Case cases[] = {
      {"read, nothing written", QSocketNotifier::Read, [](SocketPair&) {}, 0},
      {"read, a byte waiting", QSocketNotifier::Read, [](SocketPair& p) { p.WriteFromFar(); }, 1},
      {"read, the peer closed", QSocketNotifier::Read, [](SocketPair& p) { p.CloseFar(); }, 1},
      {"write, room to write", QSocketNotifier::Write, [](SocketPair&) {}, 1},
      {"exception, no urgent data", QSocketNotifier::Exception,
       [](SocketPair& p) { p.WriteFromFar(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    // Declared after the pair and so destroyed first, which keeps the notifier from outliving its
    // descriptor.
    CountedNotifier counted(pair.Near(), c.type);
    // Runs once the notifier is in place, so the loop has to see a change that comes while it is
    // already watching.
    c.before(pair);
    for (int look = 1; look <= 3; ++look) {
      QCoreApplication::processEvents();
      EXPECT_EQ(counted.activations, look * c.activations) << "look " << look;
    }
  }
}

TEST(EventLoopSockets, AReadNotifierStopsOnceTheBytesAreRead) {
  SocketPair pair;
  CountedNotifier counted(pair.Near(), QSocketNotifier::Read);
  pair.WriteFromFar();
  QCoreApplication::processEvents();
  EXPECT_EQ(counted.activations, 1);
  // Taking the only byte ends the readiness, so two more looks add nothing; the next byte then has
  // to count again.
  pair.ReadAtNear();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(counted.activations, 1);
  pair.WriteFromFar();
  QCoreApplication::processEvents();
  EXPECT_EQ(counted.activations, 2);
}

TEST(EventLoopSockets, ANotifierTheOtherHandlerRemovesIsNotActivatedInTheSameLook) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<QSocketNotifier>&)> remove;
  };
  const Case cases[] = {
      {"deleted", [](std::unique_ptr<QSocketNotifier>& n) { n.reset(); }},
      {"disabled", [](std::unique_ptr<QSocketNotifier>& n) { n->setEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair first;
    SocketPair second;
    first.WriteFromFar();
    second.WriteFromFar();  // both ready at the same look
    std::unique_ptr<QSocketNotifier> notifiers[2] = {
        std::make_unique<QSocketNotifier>(first.Near(), QSocketNotifier::Read),
        std::make_unique<QSocketNotifier>(second.Near(), QSocketNotifier::Read)};
    int activations[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      QObject::connect(notifiers[i].get(), &QSocketNotifier::activated, [&, i] {
        ++activations[i];
        // The index 1 - i is the other notifier: 1 for 0 and 0 for 1. It may already be null in
        // the case that deletes.
        if (notifiers[1 - i]) c.remove(notifiers[1 - i]);
      });
    }
    QCoreApplication::processEvents();
    // Which of the two comes first is left open; only the sum is fixed. A sum of 2 means that the
    // loop activated a notifier removed earlier in the same look.
    EXPECT_EQ(activations[0] + activations[1], 1);
    for (std::unique_ptr<QSocketNotifier>& notifier : notifiers) {
      // The handlers refer to locals of this round, so a notifier that is still there is cut off
      // from them first.
      if (notifier) notifier->disconnect();
    }
  }
}

TEST(EventLoopSockets, ExcludingSocketNotifiersLeavesThemForALaterLook) {
  SocketPair pair;
  CountedNotifier counted(pair.Near(), QSocketNotifier::Read);
  pair.WriteFromFar();
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  EXPECT_EQ(counted.activations, 0);
  // Waiting with the socket ready: the timer ends the wait, the socket not.
  bool timerFired = false;
  QTimer::singleShot(20, [&timerFired] { timerFired = true; });
  int looks = 0;
  // A wait may also return without the timer having fired, so the looks are repeated and counted.
  while (!timerFired) {
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::WaitForMoreEvents);
    ++looks;
  }
  EXPECT_EQ(counted.activations, 0);
  EXPECT_LT(looks, 20) << "the ready socket does not keep the loop spinning";
  // The byte from the beginning is still unread, and leaving sockets out must not have lost it:
  // the first look that allows them reports it.
  QCoreApplication::processEvents();
  EXPECT_EQ(counted.activations, 1);
}

TEST(EventLoopSockets, ARegularFileIsReadyAtEveryLookAsPollReportsIt) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  // Linux refuses to add a regular file to an epoll set, with EPERM, while poll reports it as
  // ready at all times. A loop built on epoll therefore has to handle such a descriptor apart from
  // the others.
  CountedNotifier counted(file.handle(), QSocketNotifier::Read);
  QTimer farOff;
  // Bounds the wait: if the file were not seen as ready, the look would end after 10 s and the
  // time check would fail instead of the test hanging.
  farOff.start(10000);
  QElapsedTimer clock;
  clock.start();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(counted.activations, 2);
  EXPECT_LT(clock.elapsed(), 5000) << "a ready file never blocks the loop";
}

// --- Posted events, wake-ups, nested loops ---

TEST(EventLoopWakeUps, AnotherThreadEndsABlockingWait) {
  // What the other thread does to the main thread's loop.
  struct Case {
    const char* name;
    std::function<void(QAbstractEventDispatcher& loop, QObject& receiver, bool& delivered)> act;
  };
  const Case cases[] = {
      {"wakeUp", [](QAbstractEventDispatcher& loop, QObject&, bool&) { loop.wakeUp(); }},
      {"interrupt", [](QAbstractEventDispatcher& loop, QObject&, bool&) { loop.interrupt(); }},
      {"an event posted",
       [](QAbstractEventDispatcher&, QObject& receiver, bool& delivered) {
         // Only the posting happens on the other thread. The queued call runs in the receiver's
         // thread, which is why a plain bool is enough for the result.
         QMetaObject::invokeMethod(
             &receiver, [&delivered] { delivered = true; }, Qt::QueuedConnection);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QObject receiver;
    bool delivered = false;  // set and read on the main thread
    QTimer farOff;           // bounds the wait should the wake-up be lost
    farOff.start(10000);
    QCoreApplication::processEvents();  // nothing left from before
    std::atomic<bool> acted{false};
    std::thread other([&] {
      std::this_thread::sleep_for(50ms);
      // Set before acting, so that the wait which the act ends finds it true. The other way round,
      // the main thread could wake, still see false and wait again until the far-off timer.
      acted = true;
      c.act(Dispatcher(receiver), receiver, delivered);
    });
    QElapsedTimer clock;
    clock.start();
    // A wait may end for another reason before the thread has acted, so it is repeated until then.
    do {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } while (!acted && clock.elapsed() < 20000);
    // An ASSERT would return with the thread not yet joined, and destroying a joinable std::thread
    // ends the program.
    EXPECT_LT(clock.elapsed(), 5000);
    other.join();
    if (std::string_view(c.name) == "an event posted") {
      // The last wait may have ended between the flag and the posting, so the event gets further
      // looks to arrive.
      EXPECT_TRUE(RunUntil([&delivered] { return delivered; }));
    }
  }
}

TEST(EventLoopWakeUps, TheLoopSaysWhenItBlocksAndWhenItWakes) {
  int blocks = 0;
  int wakes = 0;
  const QMetaObject::Connection toBlock = QObject::connect(
      &Dispatcher(), &QAbstractEventDispatcher::aboutToBlock, [&blocks] { ++blocks; });
  const QMetaObject::Connection awake =
      QObject::connect(&Dispatcher(), &QAbstractEventDispatcher::awake, [&wakes] { ++wakes; });
  QCoreApplication::processEvents();
  EXPECT_EQ(blocks, 0) << "a look that may not wait does not block";
  EXPECT_GE(wakes, 1);
  bool fired = false;
  QTimer::singleShot(10, [&fired] { fired = true; });
  while (!fired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The 10 ms timer is not due at first, so the loop has to block at least once; how often beyond
  // that is left open.
  EXPECT_GE(blocks, 1);
  // The dispatcher outlives this test, and the handlers refer to its locals.
  QObject::disconnect(toBlock);
  QObject::disconnect(awake);
}

TEST(EventLoopWakeUps, DeleteLaterDeletesFromTheLoop) {
  QPointer<QObject> outside = new QObject;
  outside->deleteLater();
  QPointer<QObject> fromHandler = new QObject;
  QTimer::singleShot(0, fromHandler.data(), [&fromHandler] { fromHandler->deleteLater(); });
  // Deferred deletes are carried out by a running event loop, hence a real loop here and not a
  // single look. QPointer turns null when its object goes.
  RunFor(20);
  EXPECT_TRUE(outside.isNull());
  EXPECT_TRUE(fromHandler.isNull());
}

TEST(EventLoopWakeUps, ANestedLoopInAHandlerGoesOnWithSocketsAndTimers) {
  SocketPair pair;
  QSocketNotifier notifier(pair.Near(), QSocketNotifier::Read);
  QStringList order;
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    // Without the read the socket would stay ready, and "socket" would be added at every look of
    // the nested loop.
    pair.ReadAtNear();
    order << "socket";
  });
  QTimer::singleShot(0, [&] {
    QEventLoop nested;
    QTimer::singleShot(30, &nested, &QEventLoop::quit);
    QTimer::singleShot(5, [&order] { order << "timer"; });
    // The byte waits before the nested loop begins, so the socket comes first, the timer follows
    // at 5 ms and the quit at 30 ms, well within the outer 80 ms.
    pair.WriteFromFar();
    nested.exec();
    order << "nested loop ended";
  });
  RunFor(80);
  EXPECT_EQ(order, (QStringList{"socket", "timer", "nested loop ended"}));
}

TEST(EventLoopWakeUps, ARepeatingTimerIsNotFiredInsideItsOwnHandlersNestedLoop) {
  QTimer repeating;
  repeating.setTimerType(Qt::PreciseTimer);
  int fires = 0;
  int depth = 0;
  int deepest = 0;
  QObject::connect(&repeating, &QTimer::timeout, [&] {
    ++fires;
    // A first entry takes depth from 0 to 1. If the timer fired again inside the nested loop
    // below, depth would reach 2 and deepest would keep it.
    deepest = std::max(deepest, ++depth);
    if (fires == 1) RunFor(50);  // ten of its intervals
    --depth;
  });
  repeating.start(5);
  // Three fires also show that the timer carries on once its long handler has returned.
  ASSERT_TRUE(RunUntil([&fires] { return fires >= 3; }));
  EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace zentrova
