#include "cli/Interrupts.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "image/OutputFile.h"

namespace zentrova {

namespace {

// The handler may only touch these: a pipe to the event loop and a flag.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_toEventLoop = 0;

extern "C" void OnInterrupt(int signal) {
  if (g_toEventLoop != 0) {
    const unsigned char code = static_cast<unsigned char>(signal);
    const ssize_t ignored = ::write(g_pipe[1], &code, 1);
    static_cast<void>(ignored);
    return;
  }
  RemoveTemporaryFilesOnSignal();
  ::_exit(ExitStatusForSignal(signal));
}

}  // namespace

void InstallInterruptHandlers() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // A reader of our output that goes away (`| head`) must not end a run in
  // the middle of writing an image: a write to it fails instead, and the
  // work goes on to a whole file.
  ::signal(SIGPIPE, SIG_IGN);
}

bool WaitForInputUnlessInterrupted(int fd) {
  for (;;) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    const int ready = ::poll(waits, g_toEventLoop != 0 && g_pipe[0] >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return true;  // the read itself will tell
    if (ready > 0 && (waits[1].revents & POLLIN) != 0) return false;
    if (ready > 0 && waits[0].revents != 0) return true;
  }
}

InterruptsToEventLoop::InterruptsToEventLoop(std::function<void(int)> onSignal)
    : m_onSignal(std::move(onSignal)) {
  if (g_pipe[0] < 0) return;  // no pipe: signals keep ending the program at once
  m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &InterruptsToEventLoop::OnReadable);
}

void InterruptsToEventLoop::Enable() {
  if (m_notifier) g_toEventLoop = 1;
}

InterruptsToEventLoop::~InterruptsToEventLoop() { g_toEventLoop = 0; }

void InterruptsToEventLoop::OnReadable() {
  unsigned char code = 0;
  while (::read(g_pipe[0], &code, 1) == 1) m_onSignal(code);
}

}  // namespace zentrova
