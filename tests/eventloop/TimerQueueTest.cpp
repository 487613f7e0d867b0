// The timer heap on a clock of the test's own: every deadline to the
// nanosecond, and the order of a long run of starts, stops and firings held
// to a plain sorted list.

#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "eventloop/TimerQueue.h"

namespace zentrova {
namespace {

// Checks the queue against instants that each test passes in itself, so nothing here sleeps or
// reads a clock. FireAt runs one whole look: CollectDue takes a snapshot, TakeCollected hands it
// out piece by piece and Fired closes each firing. Two tests run those calls by hand to act while
// a firing is still open. The last one feeds the same random run to the queue and to Reference,
// and compares them after each step.
constexpr Nanoseconds kMs = 1'000'000;
constexpr Nanoseconds kStart = 1'000 * kMs;  // any point of the monotonic clock

// The ids the queue hands out for firing at `now`, each marked fired at once.
std::vector<int> FireAt(TimerQueue& queue, Nanoseconds now) {
  std::vector<int> fired;
  queue.CollectDue(now);
  // The snapshot is taken once, before the loop. A zero-interval timer is due again as soon as it
  // has fired, so collecting inside the loop would never end.
  while (const std::optional<TimerQueue::Firing> firing = queue.TakeCollected()) {
    fired.push_back(firing->timerId);
    // A firing left open keeps its timer out of later looks and out of NextDeadline, as the nested
    // loop test below shows.
    queue.Fired(*firing);
  }
  return fired;
}

TEST(TimerQueue, ATimerIsDueAtItsDeadlineToTheNanosecondAndNotBefore) {
  struct Case {
    const char* name;
    qint64 intervalMs;
    Qt::TimerType type;
  };
  // The timer types differ to show that none of them moves a deadline: a coarse timer is not
  // rounded either.
  const Case cases[] = {
      {"the reconnect pause", 3000, Qt::PreciseTimer},
      {"a reply timeout", 60000, Qt::CoarseTimer},
      {"a very coarse one", 2000, Qt::VeryCoarseTimer},
      {"one millisecond", 1, Qt::PreciseTimer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QObject owner;
    TimerQueue queue;
    queue.Add(7, c.intervalMs, c.type, &owner, kStart);
    // For the reconnect pause this is 1,000,000,000 + 3000 * 1,000,000 = 4,000,000,000 ns, so a
    // look at 3,999,999,999 must fire nothing.
    const Nanoseconds deadline = kStart + c.intervalMs * kMs;
    EXPECT_EQ(queue.NextDeadline(), deadline);
    EXPECT_EQ(FireAt(queue, deadline - 1), std::vector<int>{});
    EXPECT_EQ(FireAt(queue, deadline), std::vector<int>{7});
    EXPECT_EQ(queue.NextDeadline(), deadline + c.intervalMs * kMs) << "it repeats in phase";
  }
}

TEST(TimerQueue, ARepeatingTimerKeepsItsPhaseUntilItFallsAWholeIntervalBehind) {
  QObject owner;
  TimerQueue queue;
  queue.Add(1, 10, Qt::PreciseTimer, &owner, kStart);
  EXPECT_EQ(FireAt(queue, kStart + 13 * kMs), std::vector<int>{1});  // 3 ms late
  // The next deadline counts from the old one, 10 + 10 = 20, and not from the late look, which
  // would give 23.
  EXPECT_EQ(queue.NextDeadline(), kStart + 20 * kMs);
  EXPECT_EQ(FireAt(queue, kStart + 45 * kMs), std::vector<int>{1});  // two periods missed
  // The deadline after 20 would be 30, already past at 45, so the timer starts afresh: 45 + 10 =
  // 55. The periods missed are not made up, hence a single 1 above.
  EXPECT_EQ(queue.NextDeadline(), kStart + 55 * kMs) << "once, then an interval from now";
}

TEST(TimerQueue, ZeroIntervalTimersFireOncePerLookEvenWhenTheyStayDue) {
  QObject owner;
  TimerQueue queue;
  queue.Add(1, 0, Qt::CoarseTimer, &owner, kStart);
  queue.Add(2, 0, Qt::PreciseTimer, &owner, kStart);
  EXPECT_EQ(queue.NextDeadline(), kStart) << "due at once";
  // Both deadlines are equal, so the order of the starts decides.
  EXPECT_EQ(FireAt(queue, kStart), (std::vector<int>{1, 2}));
  EXPECT_EQ(FireAt(queue, kStart), (std::vector<int>{1, 2})) << "and again at the next look";
}

TEST(TimerQueue, ATimerStoppedAfterItWasCollectedIsNotFiredNorIsANewOneUnderItsId) {
  QObject owner;
  TimerQueue queue;
  queue.Add(1, 5, Qt::PreciseTimer, &owner, kStart);
  queue.Add(2, 5, Qt::PreciseTimer, &owner, kStart);
  queue.CollectDue(kStart + 5 * kMs);
  const std::optional<TimerQueue::Firing> first = queue.TakeCollected();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->timerId, 1);
  // The first one's handler stops the second and starts a new timer that
  // is given the second's id (and its slot).
  EXPECT_TRUE(queue.Remove(2));
  // With interval 0 this timer is already due at the instant of the open look. Neither its
  // deadline nor its id keeps it out, only its being another timer than the one collected.
  queue.Add(2, 0, Qt::CoarseTimer, &owner, kStart + 5 * kMs);
  EXPECT_FALSE(queue.TakeCollected().has_value());
  queue.Fired(*first);
  // Timer 1 is next due at 10 ms, so at 6 ms the new timer stands alone.
  EXPECT_EQ(FireAt(queue, kStart + 6 * kMs), std::vector<int>{2})
      << "the new one, at the next look";
}

TEST(TimerQueue, ATimerWhoseHandlerRunsANestedLoopIsNotFiredInsideItAndHoldsNoWait) {
  QObject owner;
  TimerQueue queue;
  queue.Add(1, 10, Qt::PreciseTimer, &owner, kStart);
  queue.CollectDue(kStart + 10 * kMs);
  const std::optional<TimerQueue::Firing> outer = queue.TakeCollected();
  ASSERT_TRUE(outer.has_value());
  // Inside the handler, a nested loop looks again after the next deadline.
  EXPECT_EQ(FireAt(queue, kStart + 25 * kMs), std::vector<int>{});
  EXPECT_FALSE(queue.NextDeadline().has_value()) << "a nested loop would otherwise spin";
  // The timer still exists while its handler runs, so the answer is 0 and not the -1 of an unknown
  // id.
  EXPECT_EQ(queue.RemainingMs(1, kStart + 25 * kMs), 0);
  queue.Fired(*outer);
  EXPECT_EQ(FireAt(queue, kStart + 26 * kMs), std::vector<int>{1}) << "due once it returned";
}

TEST(TimerQueue, RemainingTimeIsRoundedUpAndStoppedTimersAreGone) {
  QObject owner;
  QObject other;
  TimerQueue queue;
  queue.Add(1, 3000, Qt::PreciseTimer, &owner, kStart);
  queue.Add(2, 50, Qt::CoarseTimer, &owner, kStart);
  queue.Add(3, 70, Qt::VeryCoarseTimer, &other, kStart);
  EXPECT_EQ(queue.RemainingMs(1, kStart), 3000);
  EXPECT_EQ(queue.RemainingMs(1, kStart + 1), 3000) << "2999.999999 ms is not 2999";
  // An overdue timer gives 0, never a negative number, which leaves -1 free to mean that there is
  // no such timer.
  EXPECT_EQ(queue.RemainingMs(1, kStart + 3001 * kMs), 0);
  EXPECT_EQ(queue.RemainingMs(9, kStart), -1);

  const QList<QAbstractEventDispatcher::TimerInfo> owned = queue.Of(&owner);
  ASSERT_EQ(owned.size(), 2);
  // Timer 1 comes first although timer 2 has the earlier deadline, so the list is not in firing
  // order.
  EXPECT_EQ(owned[0].timerId, 1);
  EXPECT_EQ(owned[0].interval, 3000);
  EXPECT_EQ(owned[0].timerType, Qt::PreciseTimer);
  EXPECT_EQ(owned[1].timerId, 2);
  EXPECT_EQ(owned[1].timerType, Qt::CoarseTimer);

  EXPECT_TRUE(queue.RemoveAll(&owner));
  // The result tells whether anything was removed, so a second call returns false. Timer 3 belongs
  // to the other object and stays.
  EXPECT_FALSE(queue.RemoveAll(&owner));
  EXPECT_TRUE(queue.Of(&owner).isEmpty());
  EXPECT_EQ(queue.RemainingMs(1, kStart), -1);
  EXPECT_FALSE(queue.Remove(2));
  EXPECT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.NextDeadline(), kStart + 70 * kMs);
}

// The same run on a list sorted by (deadline, start order): starts,
// restarts and stops among 64 ids, and looks at random moments.
class Reference {
 public:
  void Add(int id, qint64 intervalMs, Nanoseconds now) {
    // Starting a running id replaces its entry and gives it a new order number, so it goes behind
    // timers with the same deadline.
    m_timers[id] = {now + intervalMs * kMs, intervalMs, m_nextOrder++};
  }
  void Remove(int id) { m_timers.erase(id); }
  std::vector<int> FireAt(Nanoseconds now) {
    std::vector<std::pair<std::pair<Nanoseconds, int>, int>> due;
    for (const auto& [id, timer] : m_timers) {
      if (timer.deadline <= now) due.push_back({{timer.deadline, timer.order}, id});
    }
    std::sort(due.begin(), due.end());
    std::vector<int> fired;
    for (const auto& entry : due) {
      Timer& timer = m_timers[entry.second];
      const Nanoseconds inPhase = timer.deadline + timer.intervalMs * kMs;
      // An in-phase deadline equal to now counts as missed. With interval 10, deadline 20 and now
      // 30, the next one is 40, not 30. The order number stays, so a firing does not change how
      // ties are broken.
      timer.deadline = inPhase > now ? inPhase : now + timer.intervalMs * kMs;
      fired.push_back(entry.second);
    }
    return fired;
  }
  std::optional<Nanoseconds> NextDeadline() const {
    std::optional<Nanoseconds> next;
    for (const auto& entry : m_timers) {
      if (!next || entry.second.deadline < *next) next = entry.second.deadline;
    }
    return next;
  }

 private:
  struct Timer {
    Nanoseconds deadline;
    qint64 intervalMs;
    int order;
  };
  std::map<int, Timer> m_timers;
  int m_nextOrder = 0;
};

TEST(TimerQueue, ALongRunOfStartsStopsAndLooksFiresAsASortedListWould) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // mt19937 yields the same numbers on every platform, so the seed and step in a failure message
    // are enough to replay it.
    std::mt19937 random(seed);
    QObject owner;
    TimerQueue queue;
    Reference reference;
    Nanoseconds now = kStart;
    for (int step = 0; step < 20000; ++step) {
      const int id = 1 + static_cast<int>(random() % 64);
      switch (random() % 4) {
        case 0:
        case 1: {
          // Some intervals alike, so that deadlines tie.
          const qint64 interval = static_cast<qint64>(random() % 8) * 5;
          // The id may be running already. Add must then replace the old timer, as the assignment
          // in Reference does.
          queue.Add(id, interval, Qt::PreciseTimer, &owner, now);
          reference.Add(id, interval, now);
          break;
        }
        case 2:
          // Often no timer has this id, and the call must then leave the others alone.
          queue.Remove(id);
          reference.Remove(id);
          break;
        case 3:
          // Time moves on by 0 to 5.5 ms in half milliseconds: 11 * 1,000,000 / 2 = 5,500,000 ns.
          // A step of 0 looks twice at the same instant.
          now += static_cast<Nanoseconds>(random() % 12) * kMs / 2;
          ASSERT_EQ(FireAt(queue, now), reference.FireAt(now)) << "step " << step;
          break;
      }
      ASSERT_EQ(queue.NextDeadline(), reference.NextDeadline()) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace zentrova
