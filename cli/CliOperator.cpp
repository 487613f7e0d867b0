#include "cli/CliOperator.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <filesystem>

#include "cli/JsonOutput.h"
#include "cli/Report.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

QByteArray Local(const QString& text) { return text.toLocal8Bit(); }

}  // namespace

bool IsTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)) == 1; }

CliOperator::CliOperator(CliAnswers answers, std::FILE* out, std::FILE* err, std::FILE* in)
    : m_answers(std::move(answers)),
      m_out(out),
      m_err(err),
      m_in(in),
      m_retriesLeft(m_answers.retries) {}

void CliOperator::AppendLog(const QString& line) {
  if (m_events != nullptr) return;  // the events stand in for the log lines
  EndProgressLine();
  QString text = line;
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  std::fprintf(m_out, "%s\n", Local(text).constData());
  std::fflush(m_out);
}

void CliOperator::SetCause(const Outcome& outcome) { m_pendingCause = Explain(outcome); }

void CliOperator::ShowWarning(const QString& text) {
  EndProgressLine();
  std::fprintf(m_err, "%s\n", Local(text).constData());
  PrintCause();
  std::fflush(m_err);
  RunNestedLoop();
}

void CliOperator::ShowFileError(const QString& text) {
  EndProgressLine();
  // File error texts carry their own line feed.
  std::fputs(Local(text).constData(), m_err);
  PrintCause();
  std::fflush(m_err);
}

// The cause behind the box just printed (or behind a stop without a box):
// what went wrong underneath, and what to check.
void CliOperator::PrintCause() { PrintExplanation(m_err, std::exchange(m_pendingCause, {})); }

bool CliOperator::AskOnTerminal(const QString& text, const std::string& choices, char yes) {
  EndProgressLine();
  std::fprintf(m_err, "%s %s ", Local(text).constData(), choices.c_str());
  std::fflush(m_err);
  char answer[32] = {};
  if (!std::fgets(answer, sizeof answer, m_in)) return false;
  return answer[0] == yes || answer[0] == (yes - 'a' + 'A');
}

// A box of the window runs a nested event loop, in which a router reply that
// is already waiting is handled at once. The command line's boxes are only
// printed, so they give the loop one turn to the same effect.
void CliOperator::RunNestedLoop() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

bool CliOperator::AskOkCancel(const QString& text) {
  const bool confirmed = AnswerOkCancel(text);
  RunNestedLoop();
  return confirmed;
}

bool CliOperator::AnswerOkCancel(const QString& text) {
  if (m_answers.confirmWrite) {
    std::fprintf(m_err, "%s %s\n", Local(text).constData(),
                 FormatCliText(CliText::AnsweredOk).c_str());
    return true;
  }
  if (!IsTerminal(m_in)) {
    std::fprintf(m_err, "%s %s\n", Local(text).constData(),
                 FormatCliText(CliText::AnsweredCancel).c_str());
    return false;
  }
  return AskOnTerminal(text, FormatCliText(CliText::OkCancelChoices), 'o');
}

bool CliOperator::AskYesNo(const QString& text) {
  const bool retry = m_retriesLeft > 0;
  if (retry) --m_retriesLeft;
  std::fprintf(m_err, "%s %s\n", Local(text).constData(),
               FormatCliText(retry ? CliText::AnsweredRetry : CliText::AnsweredNo).c_str());
  return retry;
}

std::optional<std::string> CliOperator::ChooseFile() {
  if (m_answers.chosenFile.empty()) return std::nullopt;
  // The window's file dialog hands back a full path. The name stays bytes,
  // so any name the file system holds reaches the commands unchanged.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(m_answers.chosenFile, error);
  return error ? m_answers.chosenFile : absolute.lexically_normal().string();
}

std::optional<QString> CliOperator::AskBaseAddress(const QString& preset) {
  return m_answers.baseAddress.value_or(preset);
}

void CliOperator::Pause(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void CliOperator::OnProgress(std::uint64_t sent, std::uint64_t total) {
  if (!IsTerminal(m_err)) return;
  if (!m_progressShown) m_sinceStart.start();
  m_progressShown = true;
  constexpr int kWidth = 30;
  const double fraction = total ? static_cast<double>(sent) / static_cast<double>(total) : 1.0;
  const int filled = static_cast<int>(fraction * kWidth);
  const double seconds = std::max(0.001, static_cast<double>(m_sinceStart.elapsed()) / 1000.0);
  const double kilobytesPerSecond = static_cast<double>(sent) / 1024.0 / seconds;
  const bool megabytes = kilobytesPerSecond >= 1024.0;
  const std::string rate =
      QString::number(megabytes ? kilobytesPerSecond / 1024.0 : kilobytesPerSecond, 'f', 1)
          .toStdString() +
      (megabytes ? " MB/s" : " KB/s");
  const std::string figures = FormatCliText(
      CliText::Progress,
      {std::to_string(sent), std::to_string(total),
       QString::number(static_cast<int>(fraction * 100.0)).rightJustified(3).toStdString(), rate});
  std::fprintf(m_err, "\r[%-*.*s] %s", kWidth, filled, "##############################",
               figures.c_str());
  std::fflush(m_err);
}

void CliOperator::EndProgressLine() {
  if (!m_progressShown) return;
  std::fputc('\n', m_err);
  m_progressShown = false;
}

void CliOperator::OnStep(TransferStep step, std::uint64_t bytes) {
  if (step == TransferStep::BatchAcknowledged) m_acknowledged = bytes;
  if (m_events != nullptr) m_events->Step(m_router, step, bytes);
}

void CliOperator::OnFrame(bool sent, const QByteArray& frame, int state) {
  if (!m_answers.verbose) return;
  EndProgressLine();
  std::fprintf(m_err, "%s state %d: %s\n", sent ? "sent    " : "received", state,
               frame.toHex(' ').toUpper().constData());
  std::fflush(m_err);
}

}  // namespace zentrova
