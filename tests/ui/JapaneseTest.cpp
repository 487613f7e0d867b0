// Runs in a process whose language is Japanese (the ui_japanese test); in
// any other process these tests are skipped.
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include "app/CTransferApp.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestImages.h"
#include "tests/trust/TrustTexts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CAboutDlg.h"
#include "ui/CBaseAddressDlg.h"
#include "ui/QtTranslations.h"

namespace zentrova::test {
namespace {

class Japanese : public WindowFixture {
 protected:
  void SetUp() override {
    // The language is settled for the whole process, so a test cannot switch it. With
    // ZENTROVA_EXPECT_JAPANESE set, a wrong language is a failure rather than a skip, so the
    // Japanese run cannot pass by skipping everything. Both ways return before the window fixture
    // is set up.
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
    // Looks at one UTF-16 unit at a time, which is enough for these texts: each of their
    // characters fits in one unit.
    for (QChar c : text) {
      if (!metrics.inFontUcs4(c.unicode())) return false;
    }
    return true;
  }

  // The texts of a box's buttons, "Show Details..." among them.
  static QStringList ButtonTexts(const QMessageBox* box) {
    QStringList texts;
    for (const QPushButton* button : box->findChildren<QPushButton*>()) texts << button->text();
    // Sorted, so that the expected lists don't depend on the order in which the box made its
    // buttons: "OK" comes before both "Show Details..." and its Japanese form.
    texts.sort();
    return texts;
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

// The start-up gives Qt's own texts (the file dialog, the boxes' standard
// buttons and "Show Details...") the window's language, from Qt's catalogue.
TEST_F(Japanese, QtsOwnTextsSpeakTheWindowsLanguage) {
  QStringList hostBoxButtons;
  QString hostBoxText;
  QString fileDialogTitle;
  QString openButton;
  // This answer plays the user for the whole life of the main window, which InitInstance runs
  // below. It is off the queue before it starts, so the answers it queues itself are next in line;
  // each is queued before the click that opens its dialog, since click() returns after that dialog
  // has ended.
  answers.Next<CTransferDlg>([&](CTransferDlg* w) {
    auto* download = w->findChild<QPushButton*>(QStringLiteral("IDC_DOWNLOAD"));
    answers.Next<QMessageBox>([&](QMessageBox* box) {
      hostBoxText = box->text();
      hostBoxButtons = ButtonTexts(box);
      box->done(QMessageBox::Ok);
    });
    download->click();  // with no host: "Host name error" and its details
    // With a host given, the next click gets past the host box and on to the file dialog.
    w->findChild<QLineEdit*>(QStringLiteral("IDC_HOST"))->setText(QStringLiteral("192.0.2.1"));
    answers.Next<QFileDialog>([&](QFileDialog* dialog) {
      fileDialogTitle = dialog->windowTitle();
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      openButton = buttons->button(QDialogButtonBox::Open)->text();
      dialog->reject();
    });
    download->click();
    // Ends the window, and with it the modal run inside InitInstance.
    QTest::keyClick(w, Qt::Key_Escape);
  });
  CTransferApp app(
      QStringLiteral("/usr/bin/zentrova-japanese"), [] { return true; }, answers);
  app.InitInstance();
  EXPECT_EQ(hostBoxText, QStringLiteral("ホスト名またはIPアドレスを\n入力してください"));
  // "OK" reads the same in both languages, so it is the details button that shows whether the
  // catalogue was loaded.
  EXPECT_EQ(hostBoxButtons, (QStringList{QStringLiteral("OK"), QStringLiteral("詳細を表示...")}))
      << "Qt's Japanese catalogue not found in " << QtTranslations::QtFolder().toStdString()
      << " (Debian: qt6-translations-l10n)";
  EXPECT_EQ(fileDialogTitle, QStringLiteral("開く"));
  EXPECT_EQ(openButton, QStringLiteral("開く(&O)"));
}

// Without Qt's catalogue the window runs as before; only Qt's own texts stay
// English.
TEST_F(Japanese, QtsTextsStayEnglishWhereItsCatalogueIsMissing) {
  const QTemporaryDir empty;
  const QtTranslations qtTexts(Language::Japanese, empty.path());
  // An empty folder holds no catalogue to load, which has to be reported here and not stop the
  // window from opening.
  EXPECT_FALSE(qtTexts.InLanguage());
  Open();
  QStringList buttons;
  answers.Next<QMessageBox>([&buttons](QMessageBox* box) {
    buttons = ButtonTexts(box);
    box->done(QMessageBox::Ok);
  });
  Download()->click();
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Show Details...")}));
  EXPECT_TRUE(Download()->isEnabled());
}

// The framework's validation messages are English in both languages, Qt's
// catalogue or not.
TEST_F(Japanese, FrameworkMessagesStayEnglish) {
  const QtTranslations qtTexts(CurrentLanguage());
  // Checked first: without the catalogue loaded, English messages would prove nothing about its
  // effect on them.
  ASSERT_TRUE(qtTexts.InLanguage()) << "Qt's Japanese catalogue not found (qt6-translations-l10n)";
  const struct {
    const char* port;
    const char* message;
  } cases[] = {
      {"abc", "Please enter a positive integer."},
      {"65536", "Please enter an integer between 0 and 65535."},
  };
  const QTemporaryDir folder;
  helpPath = folder.filePath(QStringLiteral("zentrova.html"));  // not there
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    Port()->setText(QLatin1String(c.port));
    SeenBox seen;
    answers.NextBox(QMessageBox::Ok, &seen);
    EXPECT_FALSE(window->UpdateData(true));
    EXPECT_EQ(seen.text, QLatin1String(c.message));
  }
  Host()->setMaxLength(1000);  // a 49th character only comes from outside the field's limit
  // 49 characters are one over the limit of 48. The port field still holds the refused "65536", so
  // the host's message in the box also shows that the host is checked before the port.
  Host()->setText(QString(49, u'h'));
  SeenBox seen;
  answers.NextBox(QMessageBox::Ok, &seen);
  EXPECT_FALSE(window->UpdateData(true));
  EXPECT_EQ(seen.text, QStringLiteral("Please enter no more than 48 characters."));
  answers.NextBox(QMessageBox::Ok, &seen);
  QTest::keyClick(Host(), Qt::Key_F1);
  EXPECT_EQ(seen.text, QStringLiteral("Failed to launch help."));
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
    // Read before Return closes the dialog. Here the field has the focus on opening, whereas in
    // the English dialog it is the OK button; Return in the field still reaches the default
    // button.
    focusInField =
        QApplication::focusWidget() == d->findChild<QLineEdit*>(QStringLiteral("IDC_ADDRESS"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the default button
  });
  EXPECT_EQ(baseAddress.DoModal(), CBaseAddressDlg::IDOK);
  EXPECT_TRUE(focusInField);
  EXPECT_EQ(baseAddress.m_strAddress, QStringLiteral("8000"));
}

// The boxes of the "Trusted Keys Folder": a refused image and a key that
// is none, in the window's language, details too.
TEST_F(Japanese, TheTrustedKeysBoxesSpeakJapanese) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Opening a file for writing does not create its folder, so "keys" has to exist before a key is
  // written there. The image stays outside it.
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("keys")));
  const auto write = [&folder](const QString& name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Gives the full path, which the box texts are compared with; the file is closed, and its
    // content written out, as the lambda returns.
    return file.fileName();
  };
  // A readable key, so that the first refusal is about the image's missing signature and not about
  // the keys.
  write(QStringLiteral("keys/release.pub"), QByteArray::fromStdString(std::string(kSampleKeyFile)));
  const QString image = write(QStringLiteral("firmware.img"), TaggedImage(5000, {3, 0, 12}));
  settings->WriteProfileString(kSettingsSection, kTrustedKeysFolderValue,
                               folder.filePath(QStringLiteral("keys")));
  Open();
  Host()->setText(QStringLiteral("127.0.0.1"));

  SeenBox refused;
  answers.Next<QFileDialog>([&image](QFileDialog* dialog) {
    dialog->selectFile(image);
    // Called by name because accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // Queued after the file dialog's answer, as the box comes once the image is chosen; the runner
  // takes answers strictly in order.
  answers.NextBox(QMessageBox::Ok, &refused);
  Download()->click();
  EXPECT_EQ(refused.text,
            QStringLiteral("イメージは信頼する鍵で署名されていません。何も送信していません。"));
  EXPECT_TRUE(refused.details.contains(QStringLiteral("に署名がありません")))
      << refused.details.toStdString();

  // A comment line with no key line after it. The good release.pub is still in the folder, so one
  // unreadable key file is enough to refuse.
  const QString broken = write(QStringLiteral("keys/broken.pub"), "untrusted comment: x\n");
  SeenBox notAKey;
  // No file dialog is queued this time: the keys are read before an image is asked for. A file
  // dialog coming first would not fit this answer and would be rejected, leaving the text empty.
  answers.NextBox(QMessageBox::Ok, &notAKey);
  Download()->click();
  EXPECT_EQ(notAKey.text, QStringLiteral("Trusted Keys Folder の %1 は読み込める minisign "
                                         "の公開鍵ファイルではありません。何も送信していません。")
                              .arg(broken));
}

}  // namespace
}  // namespace zentrova::test
