#include "cli/Screen.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

bool TakesCursorControl(std::FILE* file) {
  const char* term = std::getenv("TERM");
  return IsTerminal(file) && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

bool SameTerminal(std::FILE* out, std::FILE* err) {
  if (!IsTerminal(out) || !IsTerminal(err)) return false;
  struct stat outStat {};
  struct stat errStat {};
  return ::fstat(::fileno(out), &outStat) == 0 && ::fstat(::fileno(err), &errStat) == 0 &&
         outStat.st_rdev == errStat.st_rdev;
}

}  // namespace

bool IsTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)) == 1; }

std::string ProgressBar(std::uint64_t sent, std::uint64_t total, qint64 elapsedMs) {
  constexpr int kWidth = 30;
  const double fraction =
      total != 0 ? static_cast<double>(std::min(sent, total)) / static_cast<double>(total) : 1.0;
  const double seconds = std::max(0.001, static_cast<double>(elapsedMs) / 1000.0);
  const double bytesPerSecond = static_cast<double>(sent) / seconds;
  const auto left = static_cast<qint64>(
      bytesPerSecond > 0 ? static_cast<double>(total > sent ? total - sent : 0) / bytesPerSecond
                         : 0.0);
  const std::string timeLeft =
      QStringLiteral("%1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0')).toStdString();
  const std::string figures = FormatText(
      CliText::Progress,
      {std::to_string(sent), std::to_string(total),
       QString::number(static_cast<int>(fraction * 100.0)).rightJustified(3).toStdString(),
       RateText(sent, elapsedMs), timeLeft});
  const auto filled = static_cast<std::size_t>(fraction * kWidth);
  std::string bar(kWidth + 3, ' ');  // "[", the bar, "] "
  bar.front() = '[';
  bar.replace(1, filled, filled, '#');
  bar[kWidth + 1] = ']';
  return bar + figures;
}

QString FrameTrace(bool sent, const QByteArray& frame, int state) {
  return QStringLiteral("%1 state %2: %3")
      .arg(sent ? QStringLiteral("sent    ") : QStringLiteral("received"))
      .arg(state)
      .arg(QString::fromLatin1(frame.toHex(' ').toUpper()));
}

Screen::Screen(const Console& console)
    : m_console(console),
      m_statusLine(TakesCursorControl(console.err)),
      m_sameTerminal(SameTerminal(console.out, console.err)) {}

void Screen::Line(Kind kind, const QString& text) {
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
  m_lastText.clear();
  std::fputs(text.toLocal8Bit().constData(), m_console.err);
  std::fflush(m_console.err);
}

void Screen::SetStatus(const std::string& text) {
  m_status = text;
  Draw();
}

void Screen::ClearStatus() {
  Erase();
  m_status.clear();
}

void Screen::Erase() {
  if (!m_drawn) return;
  std::fputs("\r\033[K", m_console.err);
  std::fflush(m_console.err);
  m_drawn = false;
}

void Screen::Draw() {
  if (!m_statusLine || m_status.empty()) return;
  std::fprintf(m_console.err, "\r%s\033[K", m_status.c_str());
  std::fflush(m_console.err);
  m_drawn = true;
}

}  // namespace zentrova
