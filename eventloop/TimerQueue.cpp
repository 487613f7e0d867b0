/*
 * Keeps timers in reusable slots, with a hash from id to slot and a heap of slots ordered by
 * deadline. A pass runs CollectDue, then TakeCollected until it returns nothing, with Fired after
 * each delivery. Because slots are reused, a collected entry also carries the serial of its
 * registration, and Alive compares it before the entry is used. A deadline changes only while its
 * slot is out of the heap, whose order rests on it.
 */
#include "eventloop/TimerQueue.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <limits>

namespace zentrova {

namespace {

constexpr Nanoseconds kNanosecondsPerMs = 1'000'000;
constexpr Nanoseconds kNanosecondsPerSecond = 1'000'000'000;
// Longer than any run; keeps start + interval far from overflowing.
constexpr qint64 kLongestIntervalMs =
    std::numeric_limits<Nanoseconds>::max() / 4 / kNanosecondsPerMs;

}  // namespace

Nanoseconds MonotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // tv_sec is widened first, so the product is computed in 64 bits whatever the width of time_t.
  return Nanoseconds{now.tv_sec} * kNanosecondsPerSecond + now.tv_nsec;
}

Nanoseconds TimerQueue::DeadlineAfter(Nanoseconds start, qint64 intervalMs) {
  // A negative interval counts as 0. The upper bound adds at most a quarter of the 64-bit range to
  // start.
  return start + std::clamp<qint64>(intervalMs, 0, kLongestIntervalMs) * kNanosecondsPerMs;
}

Nanoseconds TimerQueue::NextAfterFiring(const Timer& timer, Nanoseconds now) {
  // With deadline 100 ms and interval 20 ms: at 105 ms the next one is 120, in phase; at 130 ms,
  // 120 has passed, so it is 150 and the missed round is dropped. A zero interval gives now
  // itself.
  const Nanoseconds inPhase = DeadlineAfter(timer.deadline, timer.intervalMs);
  return inPhase > now ? inPhase : DeadlineAfter(now, timer.intervalMs);
}

void TimerQueue::Add(int timerId, qint64 intervalMs, Qt::TimerType type, QObject* object,
                     Nanoseconds now) {
  if (const auto running = m_slotOfId.constFind(timerId); running != m_slotOfId.cend()) {
    // The hash entry stays, as the insert below overwrites it. The slot freed here is the one
    // taken again, under a new serial, so an entry collected for the old timer no longer matches.
    RemoveSlot(*running);
  }
  std::uint32_t slot = 0;
  if (m_freeSlots.empty()) {
    slot = static_cast<std::uint32_t>(m_timers.size());
    m_timers.emplace_back();
  } else {
    slot = m_freeSlots.back();
    m_freeSlots.pop_back();
  }
  // Taken only after emplace_back, which may move the elements.
  Timer& timer = m_timers[slot];
  timer = Timer{};
  timer.serial = m_nextSerial++;
  timer.id = timerId;
  timer.intervalMs = intervalMs;
  timer.type = type;
  timer.object = object;
  timer.deadline = DeadlineAfter(now, intervalMs);
  m_slotOfId.insert(timerId, slot);
  Push(slot);
}

bool TimerQueue::Remove(int timerId) {
  const auto running = m_slotOfId.find(timerId);
  if (running == m_slotOfId.end()) return false;
  const std::uint32_t slot = *running;
  m_slotOfId.erase(running);
  RemoveSlot(slot);
  return true;
}

bool TimerQueue::RemoveAll(const QObject* object) {
  bool any = false;
  for (std::uint32_t slot = 0; slot < m_timers.size(); ++slot) {
    const Timer& timer = m_timers[slot];
    if (timer.serial == 0 || timer.object != object) continue;
    // The id is read before RemoveSlot resets the timer.
    m_slotOfId.remove(timer.id);
    RemoveSlot(slot);
    any = true;
  }
  return any;
}

QList<QAbstractEventDispatcher::TimerInfo> TimerQueue::Of(const QObject* object) const {
  QList<QAbstractEventDispatcher::TimerInfo> timers;
  for (const Timer& timer : m_timers) {
    if (timer.serial == 0 || timer.object != object) continue;
    timers.append(
        {timer.id, static_cast<int>(std::min<qint64>(timer.intervalMs, INT_MAX)), timer.type});
  }
  return timers;
}

int TimerQueue::RemainingMs(int timerId, Nanoseconds now) const {
  const auto running = m_slotOfId.constFind(timerId);
  if (running == m_slotOfId.cend()) return -1;
  const Nanoseconds left = m_timers[*running].deadline - now;
  if (left <= 0) return 0;
  // Rounded up so that a wait of this length does not end early: 1 ns left gives 1, 1,000,001 ns
  // give 2.
  return static_cast<int>(
      std::min<Nanoseconds>((left + kNanosecondsPerMs - 1) / kNanosecondsPerMs, INT_MAX));
}

std::optional<Nanoseconds> TimerQueue::NextDeadline() const {
  if (m_heap.empty()) return std::nullopt;
  return m_timers[m_heap.front()].deadline;
}

void TimerQueue::CollectDue(Nanoseconds now) {
  // Out of the heap first, then back with their next deadlines: a
  // zero-interval timer is due again at once and would otherwise stay on top.
  m_popped.clear();
  while (!m_heap.empty() && m_timers[m_heap.front()].deadline <= now) {
    m_popped.push_back(m_heap.front());
    Erase(m_heap.front());
  }
  for (const std::uint32_t slot : m_popped) {
    Timer& timer = m_timers[slot];
    if (timer.firing) continue;  // back in the heap when its handler returns (Fired)
    timer.deadline = NextAfterFiring(timer, now);
    Push(slot);
    // In a nested loop a timer can come due again before its first entry is handed out; the flag
    // keeps it to that one entry, and only its deadline moves on.
    if (!timer.collected) {
      timer.collected = true;
      m_collected.push_back({slot, timer.serial});
    }
  }
}

std::optional<TimerQueue::Firing> TimerQueue::TakeCollected() {
  while (m_collectedHead < m_collected.size()) {
    // The head moves on before the event is delivered, so a nested loop continues with the next
    // entry.
    const Collected entry = m_collected[m_collectedHead++];
    if (!Alive(entry.slot, entry.serial)) continue;  // stopped since
    Timer& timer = m_timers[entry.slot];
    timer.collected = false;
    if (timer.firing) continue;
    timer.firing = true;
    return Firing{timer.id, timer.object, entry.slot, entry.serial};
  }
  m_collected.clear();
  m_collectedHead = 0;
  return std::nullopt;
}

// The timer is normally in the heap already, with its next deadline. It is pushed only if
// CollectDue took it out meanwhile, and then with the deadline that has passed; a second push
// would duplicate the slot.
void TimerQueue::Fired(const Firing& firing) {
  if (!Alive(firing.slot, firing.serial)) return;  // stopped by its handler
  Timer& timer = m_timers[firing.slot];
  timer.firing = false;
  // Came due again while its handler ran: it fires at the next look.
  if (timer.heapIndex == kNotInHeap) Push(firing.slot);
}

bool TimerQueue::Alive(std::uint32_t slot, std::uint64_t serial) const {
  // A freed slot has serial 0 and registrations count from 1, so no entry matches a free slot.
  return slot < m_timers.size() && m_timers[slot].serial == serial;
}

void TimerQueue::RemoveSlot(std::uint32_t slot) {
  Erase(slot);
  m_timers[slot] = Timer{};
  m_freeSlots.push_back(slot);
}

// The heap: m_heap[0] is the earliest; each timer's heapIndex is its place.

bool TimerQueue::Earlier(std::uint32_t a, std::uint32_t b) const {
  const Timer& first = m_timers[a];
  const Timer& second = m_timers[b];
  if (first.deadline != second.deadline) return first.deadline < second.deadline;
  return first.serial < second.serial;  // the one started first
}

void TimerQueue::Place(std::size_t index, std::uint32_t slot) {
  m_heap[index] = slot;
  m_timers[slot].heapIndex = index;
}

void TimerQueue::SiftUp(std::size_t index) {
  const std::uint32_t slot = m_heap[index];
  while (index > 0) {
    const std::size_t parent = (index - 1) / 2;
    if (!Earlier(slot, m_heap[parent])) break;
    Place(index, m_heap[parent]);
    index = parent;
  }
  Place(index, slot);
}

void TimerQueue::SiftDown(std::size_t index) {
  const std::uint32_t slot = m_heap[index];
  const std::size_t size = m_heap.size();
  for (;;) {
    std::size_t child = 2 * index + 1;
    if (child >= size) break;
    // The earlier child moves up, as it must also stand above its sibling.
    if (child + 1 < size && Earlier(m_heap[child + 1], m_heap[child])) ++child;
    if (!Earlier(m_heap[child], slot)) break;
    Place(index, m_heap[child]);
    index = child;
  }
  Place(index, slot);
}

void TimerQueue::Push(std::uint32_t slot) {
  m_heap.push_back(slot);
  SiftUp(m_heap.size() - 1);
}

void TimerQueue::Erase(std::uint32_t slot) {
  const std::size_t index = m_timers[slot].heapIndex;
  if (index == kNotInHeap) return;
  m_timers[slot].heapIndex = kNotInHeap;
  const std::uint32_t last = m_heap.back();
  m_heap.pop_back();
  if (index == m_heap.size()) return;  // it was the last
  Place(index, last);
  // The slot moved into the gap may come from another branch, so it can be earlier than its new
  // parent or later than its children. SiftDown starts from wherever SiftUp left it.
  SiftUp(index);
  SiftDown(m_timers[last].heapIndex);
}

}  // namespace zentrova
