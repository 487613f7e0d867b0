#pragma once

#include <QString>
#include <cstdint>

#include "transfer/Outcome.h"

namespace zentrova {

// The steps of a transfer that a machine reading along may want to know of.
enum class TransferStep {
  Connected,          // a connection to the router was made
  SwitchRequested,    // the switch to download mode went out
  StartRequested,     // the start frame went out (the write was confirmed)
  BatchAcknowledged,  // the router acknowledged a batch (also the last one)
};

// Everything the transfer and the commands need from the person at the
// screen, but the dialogs that choose an image (commands/ImageDialogs.h).
// The main window answers with widgets, the command line with flags and the
// terminal, the tests with a script. Texts are the program's own,
// exactly as they are shown (log lines end in "\r\n").
//
// Boxes and questions may run a nested event loop (the window's do), so a
// router reply can be handled while one is open; callers re-check their state
// after every call that can block.
class Operator {
 public:
  virtual ~Operator() = default;

  // The log pane.
  virtual void AppendLog(const QString& line) = 0;
  virtual void ClearLog() = 0;

  // The Download button: disabled while a command or a transfer runs.
  virtual void EnableDownload(bool enable) = 0;

  // A message box with OK and the warning icon.
  virtual void ShowWarning(const QString& text) = 0;
  // The same box when it tells how things went, not what went wrong (the
  // image's version, the end of a download): a quiet front end leaves it out.
  virtual void ShowNotice(const QString& text) { ShowWarning(text); }
  // The plain box with no icon, used only for file error texts.
  virtual void ShowFileError(const QString& text) = 0;
  // The box that ends a command or a transfer in failure, with the ending it
  // explains. The cause belongs to this box and to no other: the window puts
  // it into this box's details, the command line prints it below the box.
  // By default the cause goes through SetCause just before the box.
  virtual void ShowFailure(const QString& text, const Outcome& cause) {
    SetCause(cause);
    ShowWarning(text);
  }
  // The same for a file error text, in the plain box.
  virtual void ShowFileFailure(const QString& text, const Outcome& cause) {
    SetCause(cause);
    ShowFileError(text);
  }
  // "Permanent write! Continue?": true for OK.
  virtual bool AskOkCancel(const QString& text) = 0;
  // "Retry?": true for Yes.
  virtual bool AskYesNo(const QString& text) = 0;

  // Why a command or a transfer stops without a box (a cancel, the
  // compression step, a module at another address). A front end that reports
  // every stop tells it when the command has ended, as the command line's
  // cause line does; the window has no box for it, and no later box takes it.
  virtual void SetCause(const Outcome& outcome) { static_cast<void>(outcome); }

  // Blocks for `milliseconds` without taking input.
  virtual void Pause(int milliseconds) = 0;

  // Optional observers for front ends that show more than the log pane.
  // Bytes of the image sent so far out of `total`.
  virtual void OnProgress(std::uint64_t sent, std::uint64_t total) {
    static_cast<void>(sent);
    static_cast<void>(total);
  }
  // A step of the transfer; `bytes` of the image acknowledged so far.
  virtual void OnStep(TransferStep step, std::uint64_t bytes) {
    static_cast<void>(step);
    static_cast<void>(bytes);
  }
  // A frame that went out (`sent` true) or came in, with the transfer state.
  virtual void OnFrame(bool sent, const QByteArray& frame, int state) {
    static_cast<void>(sent);
    static_cast<void>(frame);
    static_cast<void>(state);
  }
};

}  // namespace zentrova
