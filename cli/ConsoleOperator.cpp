#include "cli/ConsoleOperator.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "cli/Interrupts.h"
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

ConsoleOperator::ConsoleOperator(const CliAnswers& answers, Screen& screen, Role role,
                                 Listener listener)
    : m_answers(answers),
      m_screen(screen),
      m_role(std::move(role)),
      m_listener(std::move(listener)),
      m_retriesLeft(m_answers.retries) {}

void ConsoleOperator::Line(Screen::Kind kind, const QString& text) {
  m_screen.Line(kind, m_role.prefix + text);
}

void ConsoleOperator::AppendLog(const QString& line) {
  if (!m_role.logLines) return;
  QString text = line;
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  Line(Screen::Kind::Log, text);
}

void ConsoleOperator::SetCause(const Outcome& outcome) { m_pendingCause = Explain(outcome); }

// A box: its text, then the cause behind it (what went wrong underneath, and
// what to check).
void ConsoleOperator::Box(Screen::Kind kind, const QString& text) {
  Line(kind, text);
  TellCause();
  RunNestedLoop();
}

void ConsoleOperator::ShowWarning(const QString& text) { Box(Screen::Kind::Message, text); }

void ConsoleOperator::ShowNotice(const QString& text) { Box(Screen::Kind::Note, text); }

void ConsoleOperator::ShowFileError(const QString& text) {
  // File error texts carry their own line feed.
  m_screen.Raw(m_role.prefix + text);
  TellCause();
}

void ConsoleOperator::TellCause() {
  for (const QString& line : ExplanationLines(std::exchange(m_pendingCause, {}))) {
    Line(Screen::Kind::Message, line);
  }
}

bool ConsoleOperator::AskOnTerminal(const QString& text, const std::string& choices) {
  m_screen.Raw(m_role.prefix + text + QLatin1Char(' ') + QString::fromStdString(choices) +
               QLatin1Char(' '));
  if (!WaitForInputUnlessInterrupted(::fileno(m_screen.In()))) {
    m_screen.Raw(QStringLiteral("\n"));  // the question's line ends where ^C was echoed
    return false;
  }
  char answer[32] = {};
  if (!std::fgets(answer, sizeof answer, m_screen.In())) return false;
  return IsOk(answer);
}

bool ConsoleOperator::IsOk(const char* answer) {
  // The choice's own letter and word, and "y" or "yes", which people type at
  // any such question; case and surrounding blanks aside. Anything else,
  // "oops" or "nope" too, is Cancel.
  const QString word = QString::fromLocal8Bit(answer).trimmed().toLower();
  return word == QLatin1String("o") || word == QLatin1String("ok") || word == QLatin1String("y") ||
         word == QLatin1String("yes");
}

// The command line's boxes are only printed; a turn of the event loop stands
// for the window's nested loop, in which a router reply that is already
// waiting is handled at once.
void ConsoleOperator::RunNestedLoop() {
  if (m_role.boxesRunTheLoop && QCoreApplication::instance() != nullptr) {
    QCoreApplication::processEvents();
  }
}

bool ConsoleOperator::AskOkCancel(const QString& text) {
  if (m_role.confirmedForTheRun) return true;
  const bool confirmed = AnswerOkCancel(text);
  RunNestedLoop();
  return confirmed;
}

bool ConsoleOperator::AnswerOkCancel(const QString& text) {
  if (m_answers.confirmWrite) {
    Line(Screen::Kind::Note, Answered(text, CliText::AnsweredOk));
    return true;
  }
  if (!IsTerminal(m_screen.In())) {
    Line(Screen::Kind::Message, Answered(text, CliText::AnsweredCancel));
    return false;
  }
  return AskOnTerminal(text, FormatText(CliText::OkCancelChoices));
}

bool ConsoleOperator::AskYesNo(const QString& text) {
  const bool retry = m_retriesLeft > 0;
  if (retry) --m_retriesLeft;
  Line(Screen::Kind::Message, Answered(text, retry ? CliText::AnsweredRetry : CliText::AnsweredNo));
  return retry;
}

void ConsoleOperator::Pause(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void ConsoleOperator::OnProgress(std::uint64_t sent, std::uint64_t total) {
  if (m_listener.progress) m_listener.progress(sent, total);
}

void ConsoleOperator::OnStep(TransferStep step, std::uint64_t bytes) {
  if (m_listener.step) m_listener.step(step, bytes);
}

void ConsoleOperator::OnFrame(bool sent, const QByteArray& frame, int state) {
  if (!m_answers.verbose) return;
  Line(Screen::Kind::Message, FrameTrace(sent, frame, state));
}

}  // namespace zentrova
