/*
 * Keeps which notifiers each descriptor has and turns epoll's reports into a queue of notifiers to
 * activate. The table is indexed by descriptor with one slot per notifier type, since epoll holds
 * one registration per descriptor and the slots must share its mask. Enabling and disabling change
 * the table first; ApplyChanges must run before a look so that epoll knows of them. Collect then
 * queues what was reported, and TakeReady hands it out one by one.
 */
#include "eventloop/NotifierSet.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace zentrova {

namespace {

// What epoll watches for, by QSocketNotifier::Type; errors and the peer's
// close (EPOLLERR, EPOLLHUP) are reported whatever is asked.
constexpr std::array<std::uint32_t, 3> kWatched = {EPOLLIN, EPOLLOUT, EPOLLPRI};
// What readiness each type of notifier is handed out for.
constexpr std::array<std::uint32_t, 3> kHandedOutFor = {EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR,
                                                        EPOLLOUT | EPOLLHUP | EPOLLERR, EPOLLPRI};

const char* TypeName(std::size_t type) {
  constexpr std::array<const char*, 3> kNames = {"read", "write", "exception"};
  return kNames[type];
}

}  // namespace

void NotifierSet::Add(QSocketNotifier* notifier) {
  const qintptr socket = notifier->socket();
  if (socket < 0 || socket > INT_MAX) return;
  const int fd = static_cast<int>(socket);
  const auto type = static_cast<std::size_t>(notifier->type());
  // Descriptor 40 on an empty table makes 41 entries. The reference below is taken after the
  // resize, which may move them.
  if (static_cast<std::size_t>(fd) >= m_watches.size()) {
    m_watches.resize(static_cast<std::size_t>(fd) + 1);
  }
  Watch& watch = m_watches[static_cast<std::size_t>(fd)];
  if (watch.notifiers[type] != nullptr && watch.notifiers[type] != notifier) {
    qWarning("NotifierSet: a second %s notifier on descriptor %d replaces the first",
             TypeName(type), fd);
  }
  watch.notifiers[type] = notifier;
  watch.ready[type] = false;
  Changed(fd);
}

void NotifierSet::Remove(QSocketNotifier* notifier) {
  const qintptr socket = notifier->socket();
  if (socket < 0 || static_cast<std::size_t>(socket) >= m_watches.size()) return;
  const int fd = static_cast<int>(socket);
  const auto type = static_cast<std::size_t>(notifier->type());
  Watch& watch = m_watches[static_cast<std::size_t>(fd)];
  // A notifier that was replaced no longer holds the slot, and its removal must not disable its
  // successor.
  if (watch.notifiers[type] != notifier) return;
  watch.notifiers[type] = nullptr;
  watch.ready[type] = false;  // a readiness collected for it is dropped
  Changed(fd);
}

std::uint32_t NotifierSet::Wanted(const Watch& watch) {
  std::uint32_t wanted = 0;
  for (std::size_t type = 0; type < kTypes; ++type) {
    if (watch.notifiers[type] != nullptr) wanted |= kWatched[type];
  }
  return wanted;
}

void NotifierSet::Changed(int fd) {
  Watch& watch = m_watches[static_cast<std::size_t>(fd)];
  // The last notifier's removal goes to epoll at once, as the descriptor may be closed and its
  // number reused before the next look. Other changes wait: a write notifier switched on and off
  // again between looks, beside a read notifier, leaves the mask as it was and costs no system
  // call.
  if (Wanted(watch) == 0) {
    Apply(fd);
  } else if (!watch.changed) {
    watch.changed = true;
    m_changed.push_back(fd);
  }
}

void NotifierSet::ApplyChanges() {
  for (const int fd : m_changed) {
    m_watches[static_cast<std::size_t>(fd)].changed = false;
    Apply(fd);
  }
  m_changed.clear();
}

void NotifierSet::Apply(int fd) {
  Watch& watch = m_watches[static_cast<std::size_t>(fd)];
  const std::uint32_t wanted = Wanted(watch);
  if (watch.alwaysReady) {
    if (wanted == 0) {
      watch.alwaysReady = false;
      std::erase(m_alwaysReady, fd);
    }
    return;
  }
  if (wanted == watch.events) return;

  const int operation = watch.events == 0 ? EPOLL_CTL_ADD
                        : wanted == 0     ? EPOLL_CTL_DEL
                                          : EPOLL_CTL_MOD;
  epoll_event event{};
  event.events = wanted;
  event.data.fd = fd;
  int result = ::epoll_ctl(m_epollFd, operation, fd, &event);
  // A descriptor closed while a notifier stayed enabled on it left the set
  // by itself, and its number may now be another socket's.
  if (result != 0 && operation == EPOLL_CTL_MOD && errno == ENOENT) {
    result = ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event);
  } else if (result != 0 && operation == EPOLL_CTL_ADD && errno == EEXIST) {
    result = ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event);
  }
  // A failed removal: the descriptor was closed, which removed it already.
  if (result == 0 || operation == EPOLL_CTL_DEL) {
    watch.events = wanted;
    return;
  }
  // Zero makes the next change try an add again. The errno tested below is still that of the last
  // epoll_ctl.
  watch.events = 0;
  if (errno == EPERM) {  // a regular file, which poll reports always ready
    watch.alwaysReady = true;
    m_alwaysReady.push_back(fd);
    return;
  }
  qWarning("NotifierSet: descriptor %d cannot be watched: %s", fd, std::strerror(errno));
}

void NotifierSet::Collect(const epoll_event& event) {
  const int fd = event.data.fd;
  if (fd < 0 || static_cast<std::size_t>(fd) >= m_watches.size()) return;
  for (std::size_t type = 0; type < kTypes; ++type) {
    // One report can serve several types: EPOLLHUP alone marks both the read and the write
    // notifier.
    if ((event.events & kHandedOutFor[type]) != 0) MarkReady(fd, type);
  }
}

void NotifierSet::CollectAlwaysReady() {
  for (const int fd : m_alwaysReady) {
    MarkReady(fd, QSocketNotifier::Read);
    MarkReady(fd, QSocketNotifier::Write);
  }
}

void NotifierSet::MarkReady(int fd, std::size_t type) {
  Watch& watch = m_watches[static_cast<std::size_t>(fd)];
  // A flag still set means the entry is already queued, so a nested loop's look adds no second
  // one.
  if (watch.notifiers[type] == nullptr || watch.ready[type]) return;
  watch.ready[type] = true;
  m_ready.push_back({fd, type});
}

QSocketNotifier* NotifierSet::TakeReady() {
  while (m_readyHead < m_ready.size()) {
    // The entry is copied and the head moved on before returning, because the handler may run a
    // nested loop that takes further entries, adds new ones or empties the queue.
    const Ready entry = m_ready[m_readyHead++];
    Watch& watch = m_watches[static_cast<std::size_t>(entry.fd)];
    if (!watch.ready[entry.type]) continue;  // disabled, deleted or replaced since the look
    watch.ready[entry.type] = false;
    return watch.notifiers[entry.type];
  }
  m_ready.clear();
  m_readyHead = 0;
  return nullptr;
}

}  // namespace zentrova
