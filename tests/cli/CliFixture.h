#pragma once

// What the command-line tests share: zentrova-cli's commands run in this
// process with their streams captured, in a private folder, against
// simulator programs on loopback; the program itself where a process is the
// point (signals, several runs at once, the language of its environment).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "tests/support/Programs.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SRecordText.h"
#include "tests/support/TestImages.h"

namespace zentrova::test {

// The S-record text of `image` at `address`: S3 records of 32 bytes, one a line.
inline QByteArray SRecords(const QByteArray& image, std::uint32_t address) {
  QByteArray text;
  for (qsizetype offset = 0; offset < image.size(); offset += 32) {
    const QByteArray piece = image.mid(offset, 32);
    text += QByteArray::fromStdString(
                DataRecordLine(3, address + static_cast<std::uint32_t>(offset),
                               std::vector<std::uint8_t>(piece.begin(), piece.end()))) +
            "\n";
  }
  return text;
}

// A scratch file standing in for one standard stream.
class CapturedStream {
 public:
  CapturedStream() : m_file(std::tmpfile()) { EXPECT_NE(m_file, nullptr); }
  ~CapturedStream() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* File() const { return m_file; }
  QString Text() const {
    std::fflush(m_file);
    std::rewind(m_file);
    QByteArray bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, m_file)) > 0;) {
      bytes.append(chunk, static_cast<qsizetype>(n));
    }
    return QString::fromUtf8(bytes);
  }

 private:
  std::FILE* m_file;
};

class CliTest : public ::testing::Test {
 protected:
  // The folder goes whatever its files are called: QTemporaryDir cannot
  // remove a name that is not text in the locale (a Latin-1 name under
  // UTF-8), so the bytes are removed as they are.
  ~CliTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString(), ignored);
  }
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
    const quint16 port = StartRouterProgram(
        router, {"--scenario", scenario, "--save", m_dir.filePath(saveName)}, m_dir.path());
    EXPECT_NE(port, 0) << "the simulator did not start listening";
    return QString::number(port);
  }
  QString StartRouter(const QString& scenario) { return StartRouterIn(m_router, scenario); }

  // Runs `zentrova-cli ARGUMENTS` in this process, in the folder, with
  // nothing on standard input (no terminal).
  Result Cli(const QStringList& arguments) {
    std::vector<std::string> bytes;
    for (const QString& argument : arguments)
      bytes.push_back(QFile::encodeName(argument).toStdString());
    return CliBytes(std::move(bytes));
  }
  // The same for arguments that are bytes rather than text.
  Result CliBytes(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zentrova-cli");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const CapturedStream out, err, in;
    const QString previous = QDir::currentPath();
    EXPECT_TRUE(QDir::setCurrent(m_dir.path()));
    const int status = RunCli(static_cast<int>(arguments.size()), argv.data(),
                              Console{out.File(), err.File(), in.File()});
    QDir::setCurrent(previous);
    return {status, out.Text(), err.Text()};
  }

  // Starts the zentrova-cli program in the folder without waiting for it.
  void StartCli(QProcess& cli, const QStringList& arguments) {
    StartProgram(cli, "zentrova-cli", arguments, m_dir.path());
  }
  // Runs the program `name` in the folder under the Japanese language, as
  // LANG=ja_JP.UTF-8 chooses it.
  Result RunInJapanese(const char* name, const QStringList& arguments) {
    QProcess program;
    program.setProcessEnvironment(JapaneseEnvironment());
    StartProgram(program, name, arguments, m_dir.path());
    return Finish(program);
  }
  // Runs `script` with /bin/sh in the folder; $CLI names the zentrova-cli
  // program.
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

  // A hosts file "hosts" naming a router on each loopback port, after a
  // comment and a blank line, as a site's file may have them.
  QString HostsFile(const QStringList& ports) {
    QByteArray lines = "# the site's routers\n\n";
    for (const QString& port : ports) lines += "127.0.0.1:" + port.toUtf8() + "\n";
    return Write("hosts", lines);
  }

  QByteArray Read(const QString& name) {
    QFile file(m_dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir m_dir;
  QProcess m_router;
};

}  // namespace zentrova::test
