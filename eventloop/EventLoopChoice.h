#pragma once

// The one place that chooses the event loop of the programs without a
// window (zentrova-cli, zentrova-router-sim, the benchmarks and the tests
// that run them). A fleet keeps thousands of sockets and timers in one
// thread's loop: the epoll loop (EpollEventDispatcher) costs the same per
// router whatever the fleet's size. ZENTROVA_EVENT_LOOP=qt goes back to Qt's
// own Unix loop, whose look at the sockets and whose timer list grow with
// the fleet. Other threads run Qt's own Unix loop: none of these programs
// uses the default glib loop, which walks a list of every socket each time
// one comes or goes (a QT_NO_GLIB the user set is kept as it is).

#include <QByteArray>

namespace zentrova {

enum class EventLoop {
  Epoll,   // EpollEventDispatcher
  QtUnix,  // Qt's own Unix loop
};

// The loop a ZENTROVA_EVENT_LOOP of `setting` chooses: "qt" Qt's own,
// anything else (and nothing) the epoll loop.
EventLoop ChosenEventLoop(const QByteArray& setting);

// Installs the chosen loop for the main thread. Call before the application
// object is made; once a loop runs, it is kept.
void InstallEventLoop();

}  // namespace zentrova
