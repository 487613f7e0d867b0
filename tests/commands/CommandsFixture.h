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

  QTemporaryDir m_dir;
  QString m_previousDir;
  SettingsStore m_settings{QStringLiteral("zentrova-commands-test")};
  ScriptedOperator m_operator;
  CTransfer m_transfer{m_operator};
  WindowValues m_values;
  bool m_readControlsAnswer = true;
  TransferCommands m_commands{m_operator, m_settings, m_transfer, m_values,
                              [this] { return m_readControlsAnswer; }};
  std::unique_ptr<RouterSimulator> m_router;
  bool m_ended = false;
  bool m_finished = false;
  Outcome m_outcome;  // of the transfer that ended last
};

}  // namespace zentrova::test
