#pragma once

// The built programs, run as a user runs them: one way to start them, to
// wait for them and to read what they printed.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zentrova::test {

// All programs land in one folder, named by ZENTROVA_BIN_DIR.
inline QString Program(const char* name) {
  return QDir(qEnvironmentVariable("ZENTROVA_BIN_DIR")).filePath(QString::fromLatin1(name));
}

struct Result {
  int exitCode = -1;  // -1: did not end in time, or ended by a crash
  QString out;
  QString err;
};

// Starts the program `name` in `dir` (the test's own when empty), with
// nothing on its standard input.
inline void StartProgram(QProcess& process, const char* name, const QStringList& arguments,
                         const QString& dir = {}) {
  if (!dir.isEmpty()) process.setWorkingDirectory(dir);
  process.start(Program(name), arguments);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForStarted()) << name;
}

// Waits for a started program; one still running after the limit is killed
// and reported as such.
inline Result Finish(QProcess& process, int limitMs = 60000) {
  // A program that ended while the test ran an event loop of its own has
  // already been seen to finish.
  const bool finished =
      (process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart) ||
      process.waitForFinished(limitMs);
  EXPECT_TRUE(finished) << "still running after " << limitMs << " ms";
  if (!finished) {
    process.kill();
    process.waitForFinished();
  }
  const bool normal = finished && process.exitStatus() == QProcess::NormalExit;
  return {normal ? process.exitCode() : -1, QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// Starts `zentrova-router-sim --listen 127.0.0.1:0 --once ARGUMENTS` in `dir`
// and gives the port it listens on, read from its first line (0 when it did
// not start listening).
inline quint16 StartRouterProgram(QProcess& router, const QStringList& arguments,
                                  const QString& dir = {}) {
  StartProgram(router, "zentrova-router-sim",
               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--once")} +
                   arguments,
               dir);
  while (!router.canReadLine()) {
    if (!router.waitForReadyRead(5000)) return 0;
  }
  const QString first = QString::fromUtf8(router.readLine()).trimmed();
  const QString prefix = QStringLiteral("listening on 127.0.0.1:");
  if (!first.startsWith(prefix)) return 0;
  return static_cast<quint16>(first.mid(prefix.size()).toUInt());
}

// Starts `zentrova-router-sim --listen 127.0.0.1:0 --once --routers COUNT
// ARGUMENTS` in `dir` and gives the ports of its routers in order (fewer when
// it did not start them all; "0" first when it did not start at all).
inline QStringList StartFleetProgram(QProcess& sim, int count, const QStringList& arguments,
                                     const QString& dir = {}) {
  QStringList ports{QString::number(StartRouterProgram(
      sim, QStringList{QStringLiteral("--routers"), QString::number(count)} + arguments, dir))};
  while (ports.size() < count && (sim.canReadLine() || sim.waitForReadyRead(5000))) {
    ports << QString::fromUtf8(sim.readLine()).trimmed().section(u':', -1);
  }
  return ports;
}

// The environment of a program run under the Japanese language, as
// LANG=ja_JP.UTF-8 chooses it.
inline QProcessEnvironment JapaneseEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    environment.remove(QString::fromLatin1(variable));
  }
  environment.insert(QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8"));
  return environment;
}

}  // namespace zentrova::test
