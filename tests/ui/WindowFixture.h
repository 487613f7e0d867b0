#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>

#include "settings/SettingsStore.h"
#include "tests/ui/ModalAnswers.h"
#include "ui/CTransferDlg.h"

namespace zentrova::test {

// A settings name of the test's own, so that no test sees another's values.
inline QString TestSettingsName() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return QStringLiteral("zentrova-%1-%2").arg(info->test_suite_name(), info->name());
}

// The main window, opened (not run modally) with the test's own settings.
class WindowFixture : public testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    settings = std::make_unique<SettingsStore>(TestSettingsName());
  }

  // Call after writing any settings the window should read when it opens.
  void Open(Language language = CurrentLanguage()) {
    window = std::make_unique<CTransferDlg>(*settings, helpPath, nullptr, language, answers,
                                            transferSettings);
    window->Create();
    Activate();
  }

  // Asks for the keyboard focus for the window, as a click on it would, and
  // waits until the platform says it is active: at once offscreen, after the
  // window manager's answer on an X server.
  void Activate() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void TearDown() override {
    window.reset();
    EXPECT_TRUE(answers.AllAnswered()) << "a queued answer found no modal widget";
    EXPECT_EQ(answers.Unexpected(), 0) << "a modal widget opened that no test expected";
  }

  // Drops `path` on the window: the Download command with that file chosen.
  void Drop(const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
  }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* Host() const { return Find<QLineEdit>("IDC_HOST"); }
  QLineEdit* Port() const { return Find<QLineEdit>("IDC_PORT"); }
  QPushButton* Download() const { return Find<QPushButton>("IDC_DOWNLOAD"); }
  QPlainTextEdit* Log() const { return Find<QPlainTextEdit>("IDC_LOG"); }
  QCheckBox* Compress() const { return Find<QCheckBox>("IDC_COMPRESS"); }

  std::unique_ptr<SettingsStore> settings;
  QString helpPath;
  TransferSettings transferSettings;  // the window's transfers
  std::unique_ptr<CTransferDlg> window;
  ModalAnswers answers;
};

}  // namespace zentrova::test
