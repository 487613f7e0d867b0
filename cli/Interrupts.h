#pragma once

// SIGINT and SIGTERM for zentrova-cli (SIGPIPE is ignored: a closed reader
// of the output ends nothing). While the image is prepared (no event
// loop runs) the program removes the temporary files of this run and exits
// at once: nothing has been sent, and no half-written file is left. While a
// transfer runs, the signal is handed to the event loop, which closes the
// connection in order and reports the transfer cancelled.

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace zentrova {

// The exit status for a run ended by `signal` (130 for SIGINT, 143 for SIGTERM).
constexpr int ExitStatusForSignal(int signal) { return 128 + signal; }

// Installs the handlers for the rest of the process. Call once, early.
void InstallInterruptHandlers();

// Waits until `fd` has something to read. False when an interrupting signal
// came first and waits for the event loop (which then handles it): a
// question asked at a terminal ends at once with Ctrl-C.
bool WaitForInputUnlessInterrupted(int fd);

// Once enabled, and while it exists, a signal is delivered to `onSignal` on
// the event loop instead of ending the program at once.
class InterruptsToEventLoop : public QObject {
 public:
  explicit InterruptsToEventLoop(std::function<void(int signal)> onSignal);
  // From now on: a transfer is running and must be closed in order.
  void Enable();
  ~InterruptsToEventLoop() override;
  InterruptsToEventLoop(const InterruptsToEventLoop&) = delete;
  InterruptsToEventLoop& operator=(const InterruptsToEventLoop&) = delete;

 private:
  void OnReadable();

  std::function<void(int)> m_onSignal;
  std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace zentrova
