/*
 * Prints lines, keeps one status line below them and lays out the texts shown there. Line and Raw
 * both erase the status line before they write; Line then draws it again, while Raw leaves it off
 * until the next printed Line or SetStatus, so a prompt stays undisturbed. Widths are counted in
 * terminal columns rather than characters throughout.
 */
#include "cli/Screen.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QList>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

// An unset TERM still passes; only the value "dumb" turns a terminal down.
bool TakesCursorControl(std::FILE* file) {
  const char* term = std::getenv("TERM");
  return IsTerminal(file) && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

bool SameTerminal(std::FILE* out, std::FILE* err) {
  if (!IsTerminal(out) || !IsTerminal(err)) return false;
  struct stat outStat {};
  struct stat errStat {};
  // For a terminal, st_rdev names the device itself, so two streams opened separately on one
  // terminal still compare equal.
  return ::fstat(::fileno(out), &outStat) == 0 && ::fstat(::fileno(err), &errStat) == 0 &&
         outStat.st_rdev == errStat.st_rdev;
}

// A character that takes two columns on a terminal (the wide East Asian
// ranges: kana, kanji, full-width forms, ...).
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// The width of the terminal on `file` in columns, read anew each time so a
// resized window is followed; COLUMNS, then 80, where the terminal does not say.
int TerminalColumns(std::FILE* file) {
  winsize size{};
  if (file != nullptr && ::ioctl(::fileno(file), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    // atoi gives 0 for text that is no number, which falls through to the default.
    if (value > 0) return value;
  }
  return kDefaultColumns;
}

}  // namespace

bool IsTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)) == 1; }

int DisplayWidth(const QString& text) {
  int width = 0;
  for (const char32_t c : text.toUcs4()) width += IsWide(c) ? 2 : 1;
  return width;
}

// Works on whole code points, so a surrogate pair is never split. A wide character that would
// cross the limit is left out: two of them in 3 columns give one. Zero or fewer columns give an
// empty text.
QString FitWidth(const QString& text, int columns) {
  QString fitted;
  int width = 0;
  for (const char32_t c : text.toUcs4()) {
    width += IsWide(c) ? 2 : 1;
    if (width > columns) break;
    fitted += QString::fromUcs4(&c, 1);
  }
  // A number cut short reads as another number ("10240/314" of 314572):
  // it is shown whole or not at all, and so is what only led up to it.
  if (fitted.size() < text.size() && text[fitted.size()].isDigit()) {
    while (!fitted.isEmpty() && fitted.back().isDigit()) fitted.chop(1);
    // "10240/314572" cut after "10240/314" loses "314" above and the slash here, which leaves
    // "10240". The closing bracket of a bar stops the trimming.
    while (!fitted.isEmpty() && !fitted.back().isLetterOrNumber() && fitted.back() != u']') {
      fitted.chop(1);
    }
  }
  return fitted;
}

QString PadToWidth(const QString& text, int columns, Align align) {
  const QString blanks(std::max(0, columns - DisplayWidth(text)), QLatin1Char(' '));
  return align == Align::Left ? text + blanks : blanks + text;
}

std::string ProgressBar(std::uint64_t sent, std::uint64_t total, qint64 elapsedMs, int columns) {
  constexpr int kFullBar = 30;
  constexpr int kShortestBar = 10;
  constexpr int kAroundBar = 3;  // "[", "] "
  // An empty transfer counts as complete, which also avoids dividing by zero. Capping `sent` keeps
  // the filled part of the bar within its width.
  const double fraction =
      total != 0 ? static_cast<double>(std::min(sent, total)) / static_cast<double>(total) : 1.0;
  const double seconds = std::max(0.001, static_cast<double>(elapsedMs) / 1000.0);
  const double bytesPerSecond = static_cast<double>(sent) / seconds;
  // With 1000 of 4000 bytes sent after 2000 ms the rate is 500 bytes per second, so 3000 bytes
  // leave 6 seconds, shown as 0:06. Minutes are not folded into hours: 3700 seconds read 61:40.
  const auto left = static_cast<qint64>(
      bytesPerSecond > 0 ? static_cast<double>(total > sent ? total - sent : 0) / bytesPerSecond
                         : 0.0);
  const std::string timeLeft =
      QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0')).toStdString();
  const std::string bytes = std::to_string(sent);
  const std::string of = std::to_string(total);
  const std::string percent =
      QString::number(static_cast<int>(fraction * 100.0)).rightJustified(3).toStdString();
  // The figures, the least needed ones dropped first when the line is narrow.
  const QString figures[] = {
      QString::fromStdString(
          FormatText(CliText::Progress, {bytes, of, percent, RateText(sent, elapsedMs), timeLeft})),
      QString::fromStdString(
          FormatText(CliText::ProgressWithoutRate, {bytes, of, percent, timeLeft})),
      QString::fromStdString(FormatText(CliText::ProgressBytes, {bytes, of, percent})),
  };
  const auto bar = [fraction](int width) {
    // Rounded down: a fraction of 0.99 fills 29 of 30 places.
    const auto filled = static_cast<int>(fraction * width);
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
           QString(width - filled, QLatin1Char(' ')) + QStringLiteral("] ");
  };
  // The full bar and its frame take 33 columns, so at 79 columns the first figures of at most 46
  // columns are chosen.
  for (const QString& text : figures) {
    if (kFullBar + kAroundBar + DisplayWidth(text) <= columns) {
      return (bar(kFullBar) + text).toStdString();
    }
  }
  const QString& fewest = figures[std::size(figures) - 1];
  // With 50 columns and figures 30 wide the bar gets 17. With 40 columns it would get 7, below the
  // shortest allowed, and the figures stand alone.
  const int barWidth = columns - kAroundBar - DisplayWidth(fewest);
  if (barWidth >= kShortestBar) return (bar(barWidth) + fewest).toStdString();
  return FitWidth(fewest, columns).toStdString();
}

QString FrameTrace(bool sent, const QByteArray& frame, int state) {
  return QStringLiteral("%1 state %2: %3")
      .arg(sent ? QStringLiteral("sent    ") : QStringLiteral("received"))
      .arg(state)
      .arg(QString::fromLatin1(frame.toHex(' ').toUpper()));
}

Screen::Screen(const Console& console)
    : m_console(console),
      m_statusLine(!console.quiet && TakesCursorControl(console.err)),
      m_sameTerminal(SameTerminal(console.out, console.err)) {}

void Screen::Line(Kind kind, const QString& text) {
  if (m_console.quiet && kind != Kind::Message) return;
  // A repeat needs a change of kind: the same log line twice in a row is printed twice.
  const bool repeat = m_sameTerminal && kind != m_lastKind && text == m_lastText;
  m_lastKind = kind;
  m_lastText = text;
  if (repeat) return;
  Erase();
  std::FILE* stream = kind == Kind::Log ? m_console.out : m_console.err;
  std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stream);
  Draw();
}

void Screen::Raw(const QString& text) {
  Erase();
  // Forgets the last line, since other text now stands between it and whatever follows.
  m_lastText.clear();
  std::fputs(text.toLocal8Bit().constData(), m_console.err);
  std::fflush(m_console.err);
}

void Screen::SetStatus(const std::string& text) {
  m_status = text;
  Draw();
}

void Screen::ClearStatus() {
  // Erase comes first to clear the screen; emptying the text then keeps the next Line from drawing
  // it again.
  Erase();
  m_status.clear();
}

void Screen::Erase() {
  if (!m_drawn) return;
  // Back to the first column, then clear to the end of the line; the cursor stays there for the
  // next text.
  std::fputs("\r\033[K", m_console.err);
  std::fflush(m_console.err);
  m_drawn = false;
}

int Screen::Columns() const { return TerminalColumns(m_console.err); }

void Screen::Draw() {
  if (!m_statusLine || m_status.empty()) return;
  // One column is left free: a line that fills the last one makes some
  // terminals wrap, and the bar would then leave a fragment behind.
  const QString fitted = FitWidth(QString::fromStdString(m_status), Columns() - 1);
  // Writes over the old status and clears only what a longer one left behind it.
  std::fprintf(m_console.err, "\r%s\033[K", fitted.toLocal8Bit().constData());
  std::fflush(m_console.err);
  m_drawn = true;
}

}  // namespace zentrova
