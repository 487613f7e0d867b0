#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QVariant>
#include <functional>
#include <vector>

#include "ui/ModalRunner.h"

namespace zentrova::test {

// One QApplication for the whole test program (offscreen, or the X server
// of an Xvfb run).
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

// The scripted ModalRunner of the tests: each call to Next queues one answer
// for the next dialog of type T that the code under test runs. The runner
// shows the dialog, hands it to the answer, and gives the dialog's result,
// without an event loop of its own: nothing waits for a modal widget to
// appear. Answers run in the order
// they were queued; a dialog that no answer fits is rejected and counted.
class ModalAnswers : public ModalRunner {
 public:
  ModalAnswers() { EnsureApplication(); }

  template <typename T>
  void Next(std::function<void(T*)> answer) {
    m_answers.push_back({[](QDialog* dialog) { return qobject_cast<T*>(dialog) != nullptr; },
                         [answer](QDialog* dialog) { answer(qobject_cast<T*>(dialog)); }});
  }

  // Answers the next message box with `button`, recording what it showed.
  void NextBox(QMessageBox::StandardButton button, SeenBox* seen = nullptr) {
    Next<QMessageBox>([button, seen](QMessageBox* box) {
      if (seen != nullptr) *seen = Describe(*box);
      box->done(button);
    });
  }

  bool AllAnswered() const { return m_answers.empty(); }

  // Dialogs that ran with no answer queued for them (each was rejected).
  int Unexpected() const { return m_unexpected; }

  int Run(QDialog& dialog) override {
    dialog.setResult(0);
    // Shown as exec() shows it, and given the focus as a desktop's window
    // manager gives it to a dialog that opens; an answer that needs the
    // dialog active (focus, keys to the focused widget) waits for that itself.
    dialog.show();
    dialog.activateWindow();
    if (m_answers.empty() || !m_answers.front().fits(&dialog)) {
      ++m_unexpected;
      dialog.reject();
      return dialog.result();
    }
    // Taken off the queue first: the answer may run further dialogs (a box
    // from inside a dialog), which take the answers after it.
    const std::function<void(QDialog*)> answer = std::move(m_answers.front().answer);
    m_answers.erase(m_answers.begin());
    answer(&dialog);
    if (dialog.isVisible()) {  // an answer that left the dialog open
      ++m_unexpected;
      dialog.reject();
    }
    return dialog.result();
  }

 private:
  struct Answer {
    std::function<bool(QDialog*)> fits;
    std::function<void(QDialog*)> answer;
  };
  std::vector<Answer> m_answers;
  int m_unexpected = 0;
};

}  // namespace zentrova::test
