#pragma once

// What the command-line tests share: the built programs run as a user runs
// them, in a private folder, against simulator processes on loopback.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include "tests/support/QtPrinters.h"
#include "tests/support/TestImages.h"

namespace zentrova::test {

inline QString Program(const char* name) {
  return QDir(qEnvironmentVariable("ZENTROVA_BIN_DIR")).filePath(QString::fromLatin1(name));
}

struct Result {
  int exitCode = -1;
  QString out;
  QString err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  void TearDown() override {
    if (m_router.state() != QProcess::NotRunning) {
      m_router.kill();
      m_router.waitForFinished();
    }
  }

  // Starts `zentrova-router-sim --once` in `router`, saving what it receives
  // into `saveName` in the folder; gives the port.
  QString StartRouterIn(QProcess& router, const QString& scenario,
                        const QString& saveName = QStringLiteral("received.img")) {
    router.setWorkingDirectory(m_dir.path());
    router.start(Program("zentrova-router-sim"), {"--listen", "127.0.0.1:0", "--once", "--scenario",
                                                  scenario, "--save", m_dir.filePath(saveName)});
    EXPECT_TRUE(router.waitForStarted());
    EXPECT_TRUE(router.waitForReadyRead(5000));
    const QString first = QString::fromUtf8(router.readLine()).trimmed();
    return first.section(u':', -1);
  }
  QString StartRouter(const QString& scenario) { return StartRouterIn(m_router, scenario); }

  // Starts zentrova-cli in the folder without waiting for it.
  void StartCli(QProcess& cli, const QStringList& arguments) {
    cli.setWorkingDirectory(m_dir.path());
    cli.start(Program("zentrova-cli"), arguments);
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForStarted());
  }
  // Waits for a started program; a program still running after the limit
  // is killed and reported as such (exit code -1).
  static Result Finish(QProcess& process, int limitMs = 60000) {
    const bool finished = process.waitForFinished(limitMs);
    EXPECT_TRUE(finished) << "still running after " << limitMs << " ms";
    if (!finished) {
      process.kill();
      process.waitForFinished();
    }
    return {finished ? process.exitCode() : -1, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }
  Result Cli(const QStringList& arguments, int limitMs = 60000) {
    QProcess cli;
    StartCli(cli, arguments);
    return Finish(cli, limitMs);
  }
  // Runs `script` with /bin/sh in the folder; $CLI names zentrova-cli. For
  // arguments that are bytes rather than text.
  Result Shell(const QString& script, int limitMs = 60000) {
    QProcess shell;
    shell.setWorkingDirectory(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CLI"), Program("zentrova-cli"));
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {"-c", script});
    shell.closeWriteChannel();
    return Finish(shell, limitMs);
  }

  QString Write(const QString& name, const QByteArray& content) {
    QFile file(m_dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
  }

  QByteArray Read(const QString& name) {
    QFile file(m_dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir m_dir;
  QProcess m_router;
};

}  // namespace zentrova::test
