/*
 * Answers the code under test at once, from what the test queued beforehand, so no call waits for
 * a real person. The box and question methods put a prefix before their text and pass it to Box or
 * Ask, which record it first and then run a callback while the box counts as open. Logs and Boxes
 * later pick entries out of the one call list by those same prefixes, so both sides must agree on
 * them. Frames and progress are kept apart from that list. SpinUntil and SpinFor let sockets and
 * timers work meanwhile, from a callback or from the test itself.
 */
#include "tests/support/ScriptedOperator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace zentrova::test {

void ScriptedOperator::QueueAnswer(bool yes, WhileOpen whileOpen) {
  // OK/Cancel and yes/no questions draw from this one queue, so answers must be queued in the
  // order in which both kinds are asked.
  m_answers.push_back({yes, std::move(whileOpen)});
}

void ScriptedOperator::QueueFile(std::optional<QString> path) {
  // A queued nullopt stands for a cancelled dialog, and lets a later entry still supply a file.
  m_files.push_back(std::move(path));
}

void ScriptedOperator::QueueBaseAddress(std::optional<QString> text) {
  m_addresses.push_back(std::move(text));
}

QStringList ScriptedOperator::Logs() const {
  QStringList logs;
  for (const QString& call : m_calls) {
    // 5 is the length of "log: ".
    if (call.startsWith(QLatin1String("log: "))) logs << call.mid(5);
  }
  return logs;
}

QStringList ScriptedOperator::Boxes() const {
  // File choices and base-address prompts are left out; they appear only in Calls().
  static const QLatin1String kKinds[] = {QLatin1String("warning: "), QLatin1String("file-error: "),
                                         QLatin1String("ok-cancel: "), QLatin1String("yes-no: ")};
  QStringList boxes;
  for (const QString& call : m_calls) {
    for (const QLatin1String& kind : kKinds) {
      if (call.startsWith(kind)) boxes << call;
    }
  }
  return boxes;
}

void ScriptedOperator::AppendLog(const QString& line) {
  m_calls << QStringLiteral("log: ") + line;
  // No line break is added here, so the text holds just what the caller passed.
  m_log += line;
}

void ScriptedOperator::ClearLog() {
  m_calls << QStringLiteral("clear-log");
  // Empties only the pane text; earlier "log: " entries stay in the call list, so Logs() still
  // returns them.
  m_log.clear();
}

void ScriptedOperator::EnableDownload(bool enable) {
  m_calls << QStringLiteral("enable: %1").arg(enable ? 1 : 0);
  m_downloadEnabled = enable;
}

void ScriptedOperator::ShowWarning(const QString& text) { Box(QStringLiteral("warning: ") + text); }

void ScriptedOperator::ShowFileError(const QString& text) {
  Box(QStringLiteral("file-error: ") + text);
}

bool ScriptedOperator::AskOkCancel(const QString& text) {
  return Ask(QStringLiteral("ok-cancel: ") + text);
}

bool ScriptedOperator::AskYesNo(const QString& text) {
  return Ask(QStringLiteral("yes-no: ") + text);
}

std::optional<std::string> ScriptedOperator::ChooseFile() {
  m_calls << QStringLiteral("choose-file");
  // The call is already recorded, so a test can see that a file was asked for even when none was
  // queued.
  if (m_files.empty()) return std::nullopt;
  const std::optional<QString> file = m_files.front();
  m_files.pop_front();
  if (!file) return std::nullopt;
  return QFile::encodeName(*file).toStdString();
}

std::optional<QString> ScriptedOperator::AskBaseAddress(const QString& preset) {
  m_calls << QStringLiteral("base-address: ") + preset;
  if (m_addresses.empty()) return std::nullopt;
  std::optional<QString> address = m_addresses.front();
  m_addresses.pop_front();
  return address;
}

void ScriptedOperator::Pause(int milliseconds) {
  m_calls << QStringLiteral("pause: %1").arg(milliseconds);
}

void ScriptedOperator::OnProgress(std::uint64_t sent, std::uint64_t total) {
  m_progressSent = sent;
  m_progressTotal = total;
}

void ScriptedOperator::OnFrame(bool sent, const QByteArray& frame, int state) {
  static_cast<void>(state);
  (sent ? m_framesSent : m_framesReceived).push_back(frame);
}

bool ScriptedOperator::Ask(const QString& call) {
  m_calls << call;
  if (m_answers.empty()) return false;
  // The answer is taken off the queue before its callback runs, because the callback may queue
  // more answers or lead to another question, which must not get this same answer again.
  Answer answer = std::move(m_answers.front());
  m_answers.pop_front();
  if (answer.whileOpen) answer.whileOpen();
  return answer.yes;
}

void ScriptedOperator::Box(const QString& call) {
  // Recorded before the callback, so whatever happens while the box is open comes after it in the
  // list.
  m_calls << call;
  if (m_whileBoxOpen) m_whileBoxOpen();
}

namespace {

// Waits for the next event, but never longer than a few milliseconds.
void ProcessEventsBriefly() {
  // WaitForMoreEvents blocks until something happens; this timer makes sure something does within
  // about 5 ms, so the callers get to check their deadlines.
  QTimer wake;
  wake.start(5);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

bool SpinUntil(const std::function<bool()>& done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // The condition is tested before the deadline, so one that came true in the last round still
  // counts as success.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    ProcessEventsBriefly();
  }
  return true;
}

void SpinFor(int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  while (!deadline.hasExpired()) ProcessEventsBriefly();
}

}  // namespace zentrova::test
