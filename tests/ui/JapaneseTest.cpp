// Runs in a process whose language is Japanese (the ui_japanese test); in
// any other process these tests are skipped.
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>

#include "tests/ui/WindowFixture.h"
#include "ui/CAboutDlg.h"
#include "ui/CBaseAddressDlg.h"

namespace zentrova::test {
namespace {

class Japanese : public WindowFixture {
 protected:
  void SetUp() override {
    if (CurrentLanguage() != Language::Japanese) {
      ASSERT_EQ(qgetenv("ZENTROVA_EXPECT_JAPANESE"), QByteArray())
          << "LANG did not select Japanese";
      GTEST_SKIP() << "runs under LANG=ja_JP.UTF-8 (test ui_japanese)";
    }
    WindowFixture::SetUp();
  }

  // True when the font draws every character of `text` itself (no boxes).
  static bool Drawable(const QWidget* widget, const QString& text) {
    const QFontMetrics metrics(widget->font());
    for (QChar c : text) {
      if (!metrics.inFontUcs4(c.unicode())) return false;
    }
    return true;
  }
};

TEST_F(Japanese, WindowTextsAndSystemMenu) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvane Zentrova 3.00"));
  EXPECT_EQ(Download()->text(), QStringLiteral("ダウンロード開始"));
  auto* hostLabel = Find<QLabel>("hostLabel");
  EXPECT_EQ(hostLabel->text(), QStringLiteral("ホスト名またはIPアドレス"));
  EXPECT_EQ(Find<QLabel>("portLabel")->text(), QStringLiteral("ポート番号"));
  EXPECT_TRUE(Drawable(hostLabel, hostLabel->text()));
  EXPECT_TRUE(Drawable(Download(), Download()->text()));
  EXPECT_EQ(Find<QMenu>("systemMenu")->actions().last()->text(),
            QStringLiteral("バージョン情報(&A)..."));
}

TEST_F(Japanese, FrameworkMessagesStayEnglish) {
  Open();
  Port()->setText(QStringLiteral("abc"));
  SeenBox seen;
  answers.NextBox(QMessageBox::Ok, &seen);
  EXPECT_FALSE(window->UpdateData(true));
  EXPECT_EQ(seen.text, QStringLiteral("Please enter a positive integer."));
}

TEST_F(Japanese, AboutAndBaseAddressDialogs) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
  EXPECT_TRUE(Drawable(&about, about.windowTitle()));

  CBaseAddressDlg baseAddress(nullptr, CurrentLanguage(), answers);
  baseAddress.m_strAddress = QStringLiteral("8000");
  bool focusInField = false;
  answers.Next<CBaseAddressDlg>([&focusInField](CBaseAddressDlg* d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    focusInField =
        QApplication::focusWidget() == d->findChild<QLineEdit*>(QStringLiteral("IDC_ADDRESS"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the default button
  });
  EXPECT_EQ(baseAddress.DoModal(), CBaseAddressDlg::IDOK);
  EXPECT_TRUE(focusInField);
  EXPECT_EQ(baseAddress.m_strAddress, QStringLiteral("8000"));
}

}  // namespace
}  // namespace zentrova::test
