#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <functional>

namespace zentrova::test {

// One QApplication for the whole test program (offscreen platform).
inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  static_cast<void>(application);
}

// What a message box showed.
struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QString details;  // what "Show Details..." reveals
};

inline SeenBox Describe(const QMessageBox& box) {
  return {box.windowTitle(), box.text(), box.icon(), box.standardButtons(), box.detailedText()};
}

// Answers the modal widgets that open while a test drives the window: each
// call queues one answer for the next modal widget of type T that has not
// been answered yet. A poll timer finds it from inside its own event loop,
// so no box ever blocks a test. Answers run in the order they were queued.
class ModalAnswers {
 public:
  ModalAnswers() {
    EnsureApplication();
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }

  template <typename T>
  void Next(std::function<void(T*)> answer) {
    m_answers.push_back([answer](QWidget* widget) {
      T* typed = qobject_cast<T*>(widget);
      if (typed == nullptr) return false;
      answer(typed);
      return true;
    });
  }

  // Answers the next message box with `button`, recording what it showed.
  void NextBox(QMessageBox::StandardButton button, SeenBox* seen = nullptr) {
    Next<QMessageBox>([button, seen](QMessageBox* box) {
      if (seen != nullptr) *seen = Describe(*box);
      box->done(button);
    });
  }

  bool AllAnswered() const { return m_answers.empty(); }

  // Modal widgets that opened with no answer queued (each is closed).
  int Unexpected() const { return m_unexpected; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->property("answered").toBool() || !modal->isVisible()) return;
    // Marked until it closes, so that a dialog run again is answered again.
    modal->setProperty("answered", true);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      QObject::connect(
          dialog, &QDialog::finished, dialog, [dialog] { dialog->setProperty("answered", false); },
          Qt::SingleShotConnection);
    }
    if (!m_answers.empty() && m_answers.front()(modal)) {
      m_answers.erase(m_answers.begin());
      return;
    }
    ++m_unexpected;
    QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
  }

  QTimer m_timer;
  std::vector<std::function<bool(QWidget*)>> m_answers;
  int m_unexpected = 0;
};

}  // namespace zentrova::test
