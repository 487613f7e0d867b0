/*
 * Checks what InitInstance shows when the socket layer fails and when it works, and where the help
 * page is looked up. Each CTransferApp is given a program path and a socket check with a fixed
 * result. Answers are queued before InitInstance, which returns only once the box or window has
 * closed, so the handlers copy what they see into locals for checking afterwards.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/CTransferApp.h"
#include "tests/ui/WindowFixture.h"

namespace zentrova::test {
namespace {

class StartupTest : public testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  ModalAnswers answers;
};

TEST_F(StartupTest, SocketLayerFailureShowsOneMessageAndNoWindow) {
  bool windowShown = false;
  SeenBox seen;
  // Searching from inside the handler finds a window that is open together with the box, which a
  // search after InitInstance could miss.
  answers.Next<QMessageBox>([&](QMessageBox* box) {
    seen = Describe(*box);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<CTransferDlg*>(top) != nullptr) windowShown = true;
    }
    box->accept();
  });
  CTransferApp app(
      QStringLiteral("/opt/tools/zentrova-copy"), [] { return false; }, answers);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(seen.text, QStringLiteral("Windows sockets initialization failed."));
  EXPECT_EQ(seen.caption, QStringLiteral("zentrova-copy"));
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_FALSE(windowShown);
}

TEST_F(StartupTest, RunsTheWindowModallyUnderTheExecutablesName) {
  // Stored before InitInstance and under the last part of the program path below, so that the
  // window finds it when filling in the port.
  SettingsStore(QStringLiteral("zentrova-renamed"))
      .WriteProfileInt(kSettingsSection, kMerquonValue, 1);
  QString title;
  QString port;
  answers.Next<CTransferDlg>([&](CTransferDlg* window) {
    title = window->windowTitle();
    port = window->findChild<QLineEdit*>(QStringLiteral("IDC_PORT"))->text();
    // Ends the modal run; without it InitInstance would not return.
    QTest::keyClick(window, Qt::Key_Escape);
  });
  CTransferApp app(
      QStringLiteral("/usr/local/bin/zentrova-renamed"), [] { return true; }, answers);
  EXPECT_EQ(app.ApplicationName(), QStringLiteral("zentrova-renamed"));
  EXPECT_EQ(app.HelpFilePath(), QStringLiteral("/usr/local/bin/zentrova-renamed.html"));
  // False after a normal run too, so only the captured title and port tell this from a socket
  // failure.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(title, QStringLiteral("Korvane Zentrova 3.00"));
  EXPECT_EQ(port, QStringLiteral("55550"));  // the renamed program's own settings
  EXPECT_EQ(answers.Unexpected(), 0);
}

TEST_F(StartupTest, SocketLayerIsUsableOnThisMachine) {
  EXPECT_TRUE(CTransferApp::SocketLayerUsable());
}

}  // namespace
}  // namespace zentrova::test

namespace zentrova::test {
namespace {

TEST(HelpPage, BesideTheProgramOrWhereThePackagePutsIt) {
  QTemporaryDir prefix;
  ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
  ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("share/zentrova")));
  const QString program = prefix.filePath(QStringLiteral("bin/zentrova"));
  const QString installed = prefix.filePath(QStringLiteral("share/zentrova/zentrova.html"));
  const QString beside = prefix.filePath(QStringLiteral("bin/zentrova.html"));
  const auto touch = [](const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  };
  touch(installed);
  EXPECT_EQ(CTransferApp(program, [] { return true; }).HelpFilePath(), installed);
  // The installed page still exists, so this shows that the one beside the program wins.
  touch(beside);
  EXPECT_EQ(CTransferApp(program, [] { return true; }).HelpFilePath(), beside);
}

}  // namespace
}  // namespace zentrova::test
