#pragma once

// The commands against a real router simulator on loopback, with real files
// in a private folder that is also the working directory (Inter.img and
// inter.img land there), a private settings store and a scripted operator.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "commands/TransferCommands.h"
#include "settings/SettingsStore.h"
#include "sim/RouterSimulator.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestImages.h"
#include "transfer/CTransfer.h"

namespace zentrova::test {

// A file name as the commands take it: the system's bytes.
inline std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

class CommandsTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulator on a free loopback port and points the values at it.
  void StartRouter(const QString& scenario = QStringLiteral("normal"));
  // Runs the event loop until the transfer has ended; true when it ended.
  bool WaitForEnd();

  QString WriteFile(const QString& name, const QByteArray& content) const;
  static QByteArray ReadFile(const QString& path);
  // The S-record text of `image` placed at `address` (S3 records, CR LF).
  static QByteArray SRecordsOf(const QByteArray& image, std::uint32_t address);

  // The values a window would hold: its fields and the user module it keeps.
  struct Values {
    QString m_strHost;
    int m_nPort = 0;
    bool m_bCompress = false;
    std::string m_strUserModuleName;
    QString m_strUserModuleExt;
    QString m_strUserBaseAddress;
  };

  // Runs the commands as the window does: the exchange first (answered by
  // `readControls`), a request made of the values, and the prepared image
  // handed to the transfer.
  class WindowDriver {
   public:
    WindowDriver(CommandsTest& test) : m_test(test) {}
    // The Download command; the request carries `imageFile` (as a dropped
    // file) and `baseAddress` when they are given, as the command line's does.
    void OnDownload(std::optional<std::string> imageFile = std::nullopt,
                    std::optional<QString> baseAddress = std::nullopt);
    void OnUserModuleCommand(int id);
    void SetDryRun(bool dryRun) { m_dryRun = dryRun; }
    const std::optional<ImageReport>& DryRunResult() const { return m_result.image; }
    const Outcome& LastOutcome() const { return m_result.outcome; }

   private:
    void Start(CommandResult result);

    CommandsTest& m_test;
    bool m_dryRun = false;
    CommandResult m_result;
  };

  QTemporaryDir m_dir;
  QString m_previousDir;
  SettingsStore m_settings{QStringLiteral("zentrova-commands-test")};
  ScriptedOperator m_operator;
  CTransfer m_transfer{m_operator};
  Values m_values;
  bool m_readControlsAnswer = true;  // what the exchange answers
  TransferCommands m_core{m_operator, m_settings, &m_operator};
  WindowDriver m_commands{*this};
  std::unique_ptr<RouterSimulator> m_router;
  bool m_ended = false;
  bool m_finished = false;
  Outcome m_outcome;  // of the transfer that ended last
};

}  // namespace zentrova::test
