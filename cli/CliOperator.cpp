#include "cli/CliOperator.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include "cli/Interrupts.h"
#include "cli/JsonOutput.h"
#include "cli/Report.h"
#include "res/CliTexts.h"
#include "res/Texts.h"

namespace zentrova {

namespace {

// A question as the command line answered it: the text, then the answer.
QString Answered(const QString& question, CliText answer) {
  return question + QLatin1Char(' ') + QString::fromStdString(FormatText(answer));
}

}  // namespace

CliOperator::CliOperator(CliAnswers answers, const Console& console)
    : m_answers(answers), m_screen(console), m_in(console.in), m_retriesLeft(m_answers.retries) {}

void CliOperator::AppendLog(const QString& line) {
  if (m_events != nullptr) return;  // the events stand in for the log lines
  QString text = line;
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  m_screen.Line(Screen::Kind::Log, text);
}

void CliOperator::SetCause(const Outcome& outcome) { m_pendingCause = Explain(outcome); }

void CliOperator::ShowWarning(const QString& text) {
  m_screen.Line(Screen::Kind::Message, text);
  PrintCause();
  RunNestedLoop();
}

void CliOperator::ShowNotice(const QString& text) {
  m_screen.Line(Screen::Kind::Note, text);
  PrintCause();
  RunNestedLoop();
}

void CliOperator::ShowFileError(const QString& text) {
  // File error texts carry their own line feed.
  m_screen.Raw(text);
  PrintCause();
}

// The cause behind the box just printed (or behind a stop without a box):
// what went wrong underneath, and what to check.
void CliOperator::PrintCause() {
  for (const QString& line : ExplanationLines(std::exchange(m_pendingCause, {}))) {
    m_screen.Line(Screen::Kind::Message, line);
  }
}

bool CliOperator::AskOnTerminal(const QString& text, const std::string& choices) {
  m_screen.Raw(text + QLatin1Char(' ') + QString::fromStdString(choices) + QLatin1Char(' '));
  if (!WaitForInputUnlessInterrupted(::fileno(m_in))) {
    m_screen.Raw(QStringLiteral("\n"));  // the question's line ends where ^C was echoed
    return false;
  }
  char answer[32] = {};
  if (!std::fgets(answer, sizeof answer, m_in)) return false;
  return IsOk(answer);
}

bool CliOperator::IsOk(const char* answer) {
  // The choice's own letter and word, and "y" or "yes", which people type at
  // any such question; case and surrounding blanks aside. Anything else,
  // "oops" or "nope" too, is Cancel.
  const QString word = QString::fromLocal8Bit(answer).trimmed().toLower();
  return word == QLatin1String("o") || word == QLatin1String("ok") || word == QLatin1String("y") ||
         word == QLatin1String("yes");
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
    m_screen.Line(Screen::Kind::Note, Answered(text, CliText::AnsweredOk));
    return true;
  }
  if (!IsTerminal(m_in)) {
    m_screen.Line(Screen::Kind::Message, Answered(text, CliText::AnsweredCancel));
    return false;
  }
  return AskOnTerminal(text, FormatText(CliText::OkCancelChoices));
}

bool CliOperator::AskYesNo(const QString& text) {
  const bool retry = m_retriesLeft > 0;
  if (retry) --m_retriesLeft;
  m_screen.Line(Screen::Kind::Message,
                Answered(text, retry ? CliText::AnsweredRetry : CliText::AnsweredNo));
  return retry;
}

void CliOperator::Pause(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void CliOperator::OnProgress(std::uint64_t sent, std::uint64_t total) {
  if (!m_screen.HasStatusLine()) return;
  if (!m_sinceStart.isValid()) m_sinceStart.start();
  m_screen.SetStatus(ProgressBar(sent, total, m_sinceStart.elapsed(), m_screen.Columns() - 1));
}

void CliOperator::OnStep(TransferStep step, std::uint64_t bytes) {
  if (m_events != nullptr) m_events->Step(m_router, step, bytes);
}

void CliOperator::OnFrame(bool sent, const QByteArray& frame, int state) {
  if (!m_answers.verbose) return;
  m_screen.Line(Screen::Kind::Message, FrameTrace(sent, frame, state));
}

}  // namespace zentrova
