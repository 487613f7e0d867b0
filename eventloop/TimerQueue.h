#pragma once

// The timers of one thread, ordered by deadline on the monotonic clock (the
// clock of QDeadlineTimer and QElapsedTimer). A fleet starts and stops a
// timer for every frame of every router, so starting, stopping and
// restarting cost O(log n) whatever the number of timers: a binary heap in
// which each timer knows its position.
//
// What a reader may rely on:
// - a timer is never due before its deadline, start time + interval, to the
//   nanosecond, whatever its Qt::TimerType (a coarse timer is allowed to be
//   late or early; here it is as exact as a precise one);
// - a repeating timer keeps its phase: the next deadline is the last one +
//   interval, or now + interval when it fell that far behind;
// - a zero-interval timer is due at the next look (CollectDue);
// - CollectDue takes each due timer once and sets its next deadline before
//   it fires, so a timer restarted or started while others fire is never
//   fired in the same pass;
// - a timer collected but then stopped (or stopped and its id given to a new
//   timer) is never fired by that collection;
// - a timer whose event is being delivered (its handler may run a nested
//   event loop) is not fired again until that handler has returned; it
//   waits out of the heap meanwhile, so it holds no wait at zero.

#include <QAbstractEventDispatcher>
#include <QHash>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QObject;

namespace zentrova {

using Nanoseconds = std::int64_t;

// Now on the monotonic clock.
Nanoseconds MonotonicNow();

class TimerQueue {
 public:
  // A collected timer, handed out to be fired.
  struct Firing {
    int timerId = 0;
    QObject* object = nullptr;
    std::uint32_t slot = 0;
    std::uint64_t serial = 0;  // which registration of that slot
  };

  // Starts timer `timerId` (one already running under that id is replaced).
  void Add(int timerId, qint64 intervalMs, Qt::TimerType type, QObject* object, Nanoseconds now);
  // False when no such timer runs.
  bool Remove(int timerId);
  // Stops every timer of `object`; false when it had none. Walks all timers:
  // only an object destroyed or moved with its timers running asks.
  bool RemoveAll(const QObject* object);
  QList<QAbstractEventDispatcher::TimerInfo> Of(const QObject* object) const;
  // Milliseconds until the timer is due, rounded up; 0 when overdue, -1
  // when no such timer runs.
  int RemainingMs(int timerId, Nanoseconds now) const;
  std::size_t Count() const { return static_cast<std::size_t>(m_slotOfId.size()); }

  // The earliest deadline of the timers that may fire, if any.
  std::optional<Nanoseconds> NextDeadline() const;
  // Takes every timer due at `now` into the firing list, each once, and
  // sets the next deadline of each.
  void CollectDue(Nanoseconds now);
  // True while collected timers wait to be fired.
  bool HasCollected() const { return m_collectedHead < m_collected.size(); }
  // The next collected timer still running, marked as firing; nothing when
  // every collected one was handed out.
  std::optional<Firing> TakeCollected();
  // Its event was delivered: the timer may fire again.
  void Fired(const Firing& firing);

 private:
  static constexpr std::size_t kNotInHeap = SIZE_MAX;

  struct Timer {
    std::uint64_t serial = 0;  // 0: the slot is free
    int id = 0;
    qint64 intervalMs = 0;
    Qt::TimerType type = Qt::CoarseTimer;
    QObject* object = nullptr;
    Nanoseconds deadline = 0;
    std::size_t heapIndex = kNotInHeap;
    bool collected = false;  // in m_collected, not yet handed out
    bool firing = false;     // handed out, its event not yet delivered
  };
  struct Collected {
    std::uint32_t slot;
    std::uint64_t serial;
  };

  static Nanoseconds DeadlineAfter(Nanoseconds start, qint64 intervalMs);
  static Nanoseconds NextAfterFiring(const Timer& timer, Nanoseconds now);
  bool Earlier(std::uint32_t a, std::uint32_t b) const;
  void Place(std::size_t index, std::uint32_t slot);
  void SiftUp(std::size_t index);
  void SiftDown(std::size_t index);
  void Push(std::uint32_t slot);
  void Erase(std::uint32_t slot);
  void RemoveSlot(std::uint32_t slot);
  bool Alive(std::uint32_t slot, std::uint64_t serial) const;

  std::vector<Timer> m_timers;  // slots; a freed one is reused
  std::vector<std::uint32_t> m_freeSlots;
  QHash<int, std::uint32_t> m_slotOfId;
  std::vector<std::uint32_t> m_heap;  // slots, earliest (deadline, serial) first
  std::vector<Collected> m_collected;
  std::size_t m_collectedHead = 0;
  std::vector<std::uint32_t> m_popped;  // CollectDue's own
  std::uint64_t m_nextSerial = 1;
};

}  // namespace zentrova
