/*
 * Runs the base address dialog and the about dialog through scripted answers and checks what comes
 * back. A test queues what is to be done to a dialog, then calls DoModal, which hands the shown
 * dialog to that script and returns its result. In the base address tests m_strAddress carries the
 * preset in and, after OK, the field's text out; a cancelled run leaves it alone. The answer has
 * to be queued before DoModal, because the runner rejects a dialog it has no answer for.
 */
#include <QLabel>

#include "tests/ui/WindowFixture.h"
#include "ui/CAboutDlg.h"
#include "ui/CBaseAddressDlg.h"

namespace zentrova::test {
namespace {

class BaseAddressTest : public testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }

  // Runs the English dialog with `preset`; `act` works on it while it is open.
  int Run(const QString& preset, std::function<void(CBaseAddressDlg*)> act) {
    dialog.m_strAddress = preset;
    answers.Next<CBaseAddressDlg>(std::move(act));
    const int result = dialog.DoModal();
    // An answer still queued here would mean that DoModal returned without showing the dialog to
    // the runner.
    EXPECT_TRUE(answers.AllAnswered());
    return result;
  }
  static QLineEdit* Field(QDialog* d) {
    return d->findChild<QLineEdit*>(QStringLiteral("IDC_ADDRESS"));
  }

  ModalAnswers answers;  // first: it makes sure the application exists
  CBaseAddressDlg dialog{nullptr, Language::English, answers};
};

TEST_F(BaseAddressTest, EnterRightAfterOpeningAcceptsThePreset) {
  QString shown;
  const int result = Run(QStringLiteral("1F0000"), [&shown](CBaseAddressDlg* d) {
    shown = Field(d)->text();
    // focusWidget() is null until the dialog is active. If the wait fails, the ASSERT leaves just
    // this lambda, the runner rejects the open dialog, and the IDOK check below fails too.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    EXPECT_EQ(QApplication::focusWidget(), d->findChild<QPushButton*>(QStringLiteral("IDOK")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(result, CBaseAddressDlg::IDOK);
  EXPECT_EQ(shown, QStringLiteral("1F0000"));
  EXPECT_EQ(dialog.m_strAddress, QStringLiteral("1F0000"));
}

TEST_F(BaseAddressTest, EscapeAfterTypingKeepsThePreset) {
  const int result = Run(QStringLiteral("8000"), [](CBaseAddressDlg* d) {
    Field(d)->setFocus();
    QTest::keyClicks(Field(d), QStringLiteral("ffff"));
    // A line edit lets Escape pass to its dialog, which rejects; the typed text is dropped with
    // it.
    QTest::keyClick(Field(d), Qt::Key_Escape);
  });
  EXPECT_EQ(result, CBaseAddressDlg::IDCANCEL);
  EXPECT_EQ(dialog.m_strAddress, QStringLiteral("8000"));
}

TEST_F(BaseAddressTest, CloseBoxCancels) {
  const int result = Run(QStringLiteral("8000"), [](CBaseAddressDlg* d) {
    Field(d)->setText(QStringLiteral("1234"));
    d->close();
  });
  EXPECT_EQ(result, CBaseAddressDlg::IDCANCEL);
  EXPECT_EQ(dialog.m_strAddress, QStringLiteral("8000"));
}

TEST_F(BaseAddressTest, EmptyFieldWithOkGivesAnEmptyText) {
  const int result = Run(QStringLiteral("8000"), [](CBaseAddressDlg* d) {
    // No box is queued, so OK has to take the empty field as it is; the old 8000 must not survive.
    Field(d)->clear();
    d->findChild<QPushButton*>(QStringLiteral("IDOK"))->click();
  });
  EXPECT_EQ(result, CBaseAddressDlg::IDOK);
  EXPECT_TRUE(dialog.m_strAddress.isEmpty());
}

TEST_F(BaseAddressTest, HasOnlyAnOkButton) {
  const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
  // ASSERT, because first() on an empty list is undefined.
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.first()->text(), QStringLiteral("OK"));
  EXPECT_TRUE(buttons.first()->isDefault());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Base Address"));
}

TEST(AboutDialog, ShowsProductPictureAndClosesWithOkOrEscape) {
  EnsureApplication();
  ModalAnswers answers;
  CAboutDlg about(nullptr, Language::English, answers);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("About Korvane Zentrova"));
  EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("product"))->text(),
            QStringLiteral("Korvane Zentrova\nVersion 3.00"));
  const QPixmap picture = about.findChild<QLabel*>(QStringLiteral("picture"))->pixmap();
  EXPECT_EQ(picture.size(), QSize(128, 128));
  // Depth 1 is a two-colour bitmap; the size above is the picture's own, not its label's.
  EXPECT_EQ(picture.depth(), 1);

  // The same object is run twice. The runner sets the result to 0 before each run, so Accepted
  // below can come just from the OK click.
  answers.Next<CAboutDlg>([](CAboutDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
  about.DoModal();
  answers.Next<CAboutDlg>(
      [](CAboutDlg* d) { d->findChild<QPushButton*>(QStringLiteral("IDOK"))->click(); });
  EXPECT_EQ(about.DoModal(), QDialog::Accepted);
  EXPECT_TRUE(answers.AllAnswered());
}

}  // namespace
}  // namespace zentrova::test
