#pragma once

// The socket notifiers of one thread, watched by one epoll set: a look at
// the sockets costs what the ready ones cost, however many are watched.
// epoll is level-triggered here, as poll is: a socket with bytes waiting is
// reported at every look.
//
// A change of a descriptor's notifiers costs at most one epoll_ctl, made at
// the next look (ApplyChanges): a socket enables its write notifier for each
// batch it buffers and disables it once the batch is sent, mostly within one
// handler, and such a pair costs none. A descriptor left without notifiers
// leaves the set at once, as it may be closed next and its number given to
// a new socket.
//
// What a reader may rely on:
// - the readiness of a look is collected first and the notifiers are handed
//   out after (TakeReady), each checked again at that moment: a notifier
//   disabled, deleted or replaced after the look is never handed out for it;
// - a notifier is handed out at most once for one readiness, even when a
//   nested event loop looks again before the outer one has handed it out;
// - a read notifier is handed out for bytes waiting, for the peer's close
//   and for an error; a write notifier for room to write, a close and an
//   error; an exception notifier for urgent data;
// - a descriptor that epoll cannot watch (a regular file) is ready at every
//   look, as poll reports it.

#include <sys/epoll.h>

#include <QSocketNotifier>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrova {

class NotifierSet {
 public:
  // Watches with `epollFd`, which stays the caller's.
  explicit NotifierSet(int epollFd) : m_epollFd(epollFd) {}

  void Add(QSocketNotifier* notifier);
  void Remove(QSocketNotifier* notifier);
  // Hands the changes since the last look to epoll; call before each look.
  void ApplyChanges();

  // Takes what one look of epoll_wait reported for a descriptor.
  void Collect(const epoll_event& event);
  // The descriptors epoll cannot watch: ready now, as at every look.
  void CollectAlwaysReady();
  bool HasAlwaysReady() const { return !m_alwaysReady.empty(); }

  // True while collected notifiers wait to be handed out.
  bool HasReady() const { return m_readyHead < m_ready.size(); }
  // The next collected notifier that is still enabled on its descriptor;
  // null when none is left.
  QSocketNotifier* TakeReady();

 private:
  static constexpr std::size_t kTypes = 3;  // QSocketNotifier::Read, Write, Exception

  struct Watch {
    std::array<QSocketNotifier*, kTypes> notifiers{};
    std::array<bool, kTypes> ready{};  // collected, not yet handed out
    std::uint32_t events = 0;          // what epoll watches for now; 0: not in the set
    bool alwaysReady = false;          // refused by epoll
    bool changed = false;              // in m_changed
  };
  struct Ready {
    int fd;
    std::size_t type;
  };

  static std::uint32_t Wanted(const Watch& watch);
  void Changed(int fd);
  void Apply(int fd);
  void MarkReady(int fd, std::size_t type);

  int m_epollFd;
  std::vector<Watch> m_watches;  // by descriptor
  std::vector<int> m_alwaysReady;
  std::vector<int> m_changed;
  std::vector<Ready> m_ready;
  std::size_t m_readyHead = 0;
};

}  // namespace zentrova
