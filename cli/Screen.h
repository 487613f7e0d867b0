#pragma once

// Where zentrova-cli's lines go: log lines to standard output, messages to
// standard error, and, on a terminal, one status line (a progress bar) kept
// below them. Before a line is printed the status line is erased, and it is
// drawn again after the line, so the scrollback holds lines and the bar
// moves at the bottom. Without a terminal (or with TERM=dumb) there is no
// status line and no control character at all. The status line always fits
// the terminal's width, read anew at each draw, so it never wraps.
//
// A quiet console (--quiet) keeps what went wrong and the results: log
// lines, notes and the status line are left out.
//
// When standard output and standard error are the same terminal, a message
// that repeats the log line just printed, or a log line that repeats the
// message just printed (the window shows some texts both in a box and in its
// log), reaches the screen once. Otherwise each stream keeps every line.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/Console.h"

namespace zentrova {

class Screen {
 public:
  enum class Kind {
    Log,      // a step of the run, on standard output
    Message,  // what went wrong, a question, a cause, on standard error
    Note,     // how the run goes (a question answered by an option, a rollout's stage)
  };

  explicit Screen(const Console& console);

  // One line, without its line end, on the stream of its kind.
  void Line(Kind kind, const QString& text);
  // Text as it is (its own line ends, or a prompt) on the error stream.
  void Raw(const QString& text);
  // The status line's text; drawn at once on a terminal, ignored elsewhere.
  void SetStatus(const std::string& text);
  // Removes the status line for good (until the next SetStatus).
  void ClearStatus();
  bool HasStatusLine() const { return m_statusLine; }
  // The width of the terminal the status line is drawn on.
  int Columns() const;
  // The stream a prompt's answer is read from.
  std::FILE* In() const { return m_console.in; }

 private:
  void Erase();
  void Draw();

  Console m_console;
  bool m_statusLine;    // standard error takes cursor control
  bool m_sameTerminal;  // standard output and standard error show on one screen
  bool m_drawn = false;
  std::string m_status;
  QString m_lastText;
  Kind m_lastKind = Kind::Log;
};

// True when `file` is a terminal.
bool IsTerminal(std::FILE* file);

// Where a terminal does not tell its width.
inline constexpr int kDefaultColumns = 80;

// The columns `text` takes on a terminal (a wide character takes two).
int DisplayWidth(const QString& text);
// The start of `text` that takes at most `columns` columns, never ending
// inside a number.
QString FitWidth(const QString& text, int columns);
// `text` with blanks after it (Align::Left) or before it (Align::Right) up
// to `columns` columns on a terminal; longer text is left as it is.
enum class Align { Left, Right };
QString PadToWidth(const QString& text, int columns, Align align = Align::Left);

// The progress bar of one transfer: the bar, bytes of the total, per cent,
// rate and the time left, `elapsedMs` after the first byte, in at most
// `columns` columns. When narrow it drops the rate, then the time left,
// then shortens the bar.
std::string ProgressBar(std::uint64_t sent, std::uint64_t total, qint64 elapsedMs,
                        int columns = kDefaultColumns - 1);
// A frame as --verbose traces it: "sent     state 1: 51 51 ...".
QString FrameTrace(bool sent, const QByteArray& frame, int state);

}  // namespace zentrova
