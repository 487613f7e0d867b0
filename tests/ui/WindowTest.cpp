/*
 * Drives the transfer window through its real widgets and compares the fields, members, stored
 * settings and message boxes with what is expected. A modal call blocks until something closes it,
 * so a test queues its answers first and then triggers the action; the fixture's teardown fails a
 * test that leaves an answer unused or meets a box nobody queued. Settings and the help path have
 * to be set before Open(), which hands them to a new window. UrlRecorder is a Q_OBJECT class
 * declared in a source file, which is why the generated moc output is included at the end.
 */
#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "res/Texts.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CAboutDlg.h"

namespace zentrova::test {
namespace {

using WindowTest = WindowFixture;

// The port field as the exchange reads it: refused entries show the
// framework's message, leave the focus in the field with its text selected
// and stop the exchange before the check box is read.
TEST_F(WindowTest, ExchangeChecksHostAndPort) {
  // One row puts a host and a port into the fields and states what a single saving exchange must
  // leave behind. Rows with a null message expect no box and therefore have no failing field.
  struct Case {
    const char* name;
    QString host;
    QString port;
    const char* message;  // nullptr: accepted
    // The window's m_nPort afterwards. 2222 is the default it opened with, so it means nothing was
    // stored; 65536 is stored first and refused by the range check after that; 4294967296 does not
    // fit in 32 bits and ends as the largest value that does, 4294967295.
    std::uint32_t portAfter;
    const char* failingField;
  };
  // One character over the limit of 48, the shortest host that must be refused.
  const QString host49(49, u'h');
  const Case cases[] = {
      {"letters", "r", "abc", "Please enter a positive integer.", 2222, "IDC_PORT"},
      {"negative", "r", "-1", "Please enter a positive integer.", 2222, "IDC_PORT"},
      {"empty", "r", "", "Please enter a positive integer.", 2222, "IDC_PORT"},
      {"two numbers", "r", "2 2", "Please enter a positive integer.", 2222, "IDC_PORT"},
      {"blanks around", "r", " 2222 ", nullptr, 2222, nullptr},
      {"zero passes", "r", "0", nullptr, 0, nullptr},
      {"above the range is stored", "r", "65536", "Please enter an integer between 0 and 65535.",
       65536, "IDC_PORT"},
      {"beyond 32 bits", "r", "4294967296", "Please enter an integer between 0 and 65535.",
       4294967295u, "IDC_PORT"},
      {"host too long, port not read", host49, "7", "Please enter no more than 48 characters.",
       2222, "IDC_HOST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each row brings m_nPort back to 2222 and the compress flag to false, so a
    // value left by an earlier row, such as 65536, cannot pass for this row's result.
    Open();
    // A 49th character can only come from outside the field's own limit.
    Host()->setMaxLength(1000);
    // setText is cut to the field's maximum length just as typing is, so the raised limit has to
    // be in place first.
    Host()->setText(c.host);
    Port()->setText(c.port);
    Compress()->setChecked(true);  // read last: a refused entry leaves the flag alone
    SeenBox seen;
    // The box opens inside UpdateData, so its answer must already be waiting. An accepted row
    // queues none, and a box that appeared there would be counted as unexpected.
    if (c.message != nullptr) answers.NextBox(QMessageBox::Ok, &seen);

    const bool accepted = window->UpdateData(true);

    EXPECT_EQ(accepted, c.message == nullptr);
    EXPECT_EQ(window->m_nPort, c.portAfter);
    EXPECT_EQ(window->m_values.m_bCompress, accepted);
    if (c.message != nullptr) {
      EXPECT_EQ(seen.text, QLatin1String(c.message));
      EXPECT_EQ(seen.icon, QMessageBox::Warning);
      EXPECT_EQ(seen.caption, settings->ApplicationName());
      QLineEdit* field = Find<QLineEdit>(c.failingField);
      // Asks the window for its focus widget, not the application, so the check holds even while
      // the window is not the active one after the box.
      EXPECT_EQ(window->focusWidget(), field);
      // For the empty entry both sides are empty strings, so in that row only the focus check
      // above says anything.
      EXPECT_EQ(field->selectedText(), field->text());
    } else {
      // The port is held twice: the unsigned m_nPort takes the raw entry, even one out of range,
      // while the int in m_values is compared only for accepted entries.
      EXPECT_EQ(window->m_values.m_nPort, static_cast<int>(c.portAfter));
    }
  }
}

TEST_F(WindowTest, HostFieldTakesAtMost48Characters) {
  Open();
  // Key events go through the field's own input handling, where the limit applies: of 60
  // characters the last 12 are dropped.
  QTest::keyClicks(Host(), QString(60, u'a'));
  EXPECT_EQ(Host()->text().size(), 48);
}

TEST_F(WindowTest, OpensWithDefaultPortEmptyFieldsAndFocusInHost) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Korvane Zentrova 3.00"));
  EXPECT_EQ(Port()->text(), QStringLiteral("2222"));
  EXPECT_TRUE(Host()->text().isEmpty());
  EXPECT_TRUE(Log()->toPlainText().isEmpty());
  EXPECT_FALSE(Compress()->isChecked());
  // The application reports a focus widget only while one of its windows is active, so this relies
  // on Open() having waited for activation.
  EXPECT_EQ(QApplication::focusWidget(), Host());
  EXPECT_EQ(window->minimumSize(), window->maximumSize());  // fixed size
}

TEST_F(WindowTest, LabelsShareTheWindowsFontAndFitTheirPlaces) {
  Open();
  for (const char* name : {"hostLabel", "portLabel"}) {
    SCOPED_TRACE(name);
    const auto* label = Find<QLabel>(name);
    EXPECT_EQ(label->font(), window->font());
    // The text is measured in the label's own font; a wider advance than the label's width would
    // show as clipped text.
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
  }
  EXPECT_EQ(Download()->font(), window->font());
}

TEST_F(WindowTest, MerquonModeOpensWithPort55550) {
  // Must be written before Open(), since the port shown is settled while the window opens. The 3
  // shows that the mode does not depend on the value being exactly 1.
  settings->WriteProfileInt(kSettingsSection, kMerquonValue, 3);
  Open();
  EXPECT_EQ(Port()->text(), QStringLiteral("55550"));
}

TEST_F(WindowTest, UserModuleSettingsAreLoadedWhenTheWindowOpens) {
  // The address is kept as text: "8000" reaches the member as the same string, not as a number.
  settings->WriteProfileString(kSettingsSection, kUserBaseAddressValue, "8000");
  settings->WriteProfileString(kSettingsSection, kUserModuleNameValue, "/m/mod.mot");
  settings->WriteProfileString(kSettingsSection, kUserModuleExtValue, "mot");
  Open();
  EXPECT_EQ(window->m_values.m_strUserBaseAddress, QStringLiteral("8000"));
  EXPECT_EQ(window->m_values.m_strUserModuleName, "/m/mod.mot");
  EXPECT_EQ(window->m_values.m_strUserModuleExt, QStringLiteral("mot"));
}

TEST_F(WindowTest, CompressSettingFollowsTheHiddenBoxAndIsWrittenAsZeroOrOne) {
  // Neither 0 nor 1, to show that another nonzero value checks the box and that OnCompress then
  // replaces it with 1.
  settings->WriteProfileInt(kSettingsSection, kCompressValue, 5);
  Open();
  EXPECT_TRUE(Compress()->isHidden());
  EXPECT_FALSE(Compress()->isEnabled());
  EXPECT_TRUE(Compress()->isChecked());

  // Called directly because a hidden, disabled box cannot be clicked. The fallback of 99 in the
  // reads below tells a value that was never written from a real 0 or 1.
  window->OnCompress();
  EXPECT_EQ(settings->GetProfileInt(kSettingsSection, kCompressValue, 99), 1u);
  Compress()->setChecked(false);
  window->OnCompress();
  EXPECT_EQ(settings->GetProfileInt(kSettingsSection, kCompressValue, 99), 0u);
}

TEST_F(WindowTest, TabOrderIsHostDownloadPortLog) {
  Open();
  // Open() leaves the focus in the host field, so the list starts with its successor. The fourth
  // Tab closes the circle, which also proves that the log pane lets the focus out instead of
  // keeping the key.
  const std::vector<QWidget*> expected = {Download(), Port(), Log(), Host()};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

TEST_F(WindowTest, EnterInAFieldPressesDownloadButNotInTheLog) {
  Open();
  QSignalSpy clicks(Download(), &QPushButton::clicked);
  // With the host empty each Download ends in "Host name error".
  SeenBox first;
  SeenBox second;
  // Answers are used in the order they are queued: the first box belongs to the key press in the
  // host field, the second to the one in the port field.
  answers.NextBox(QMessageBox::Ok, &first);
  answers.NextBox(QMessageBox::Ok, &second);
  // Key_Return is the main key and Key_Enter the one on the number pad; both have to reach the
  // button.
  QTest::keyClick(Host(), Qt::Key_Return);
  QTest::keyClick(Port(), Qt::Key_Enter);
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(first.text, QStringLiteral("Host name error"));
  EXPECT_EQ(second.text, QStringLiteral("Host name error"));
  // The button must be usable again once a download has ended in an error.
  EXPECT_TRUE(Download()->isEnabled());
  Log()->setFocus();
  QTest::keyClick(Log(), Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 2);
  // Enter in the log must not close the dialog either, which an unhandled Return could do through
  // a default button.
  EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, LogLineRefreshesEveryControlFromItsMember) {
  Open();
  Host()->setText(QStringLiteral("router-a"));
  // Stores "router-a" in the member. The texts set next exist only in the controls, so the refresh
  // caused by AppendLog has something to overwrite.
  ASSERT_TRUE(window->UpdateData(true));
  Host()->setText(QStringLiteral("typed-later"));
  Port()->setText(QStringLiteral("1234"));

  window->AppendLog(QStringLiteral("first\r\n"));
  window->AppendLog(QStringLiteral("second\r\n"));

  EXPECT_EQ(Host()->text(), QStringLiteral("router-a"));
  EXPECT_EQ(Port()->text(), QStringLiteral("2222"));
  EXPECT_EQ(window->m_strLog, QStringLiteral("first\r\nsecond\r\n"));
  // m_strLine holds just the latest line, while m_strLog gathers them all.
  EXPECT_EQ(window->m_strLine, QStringLiteral("second\r\n"));
  // The pane turns each "\r\n" into one line break and reports it as "\n", so the member and the
  // pane differ in length for the same log.
  EXPECT_EQ(Log()->toPlainText(), QStringLiteral("first\nsecond\n"));
  EXPECT_TRUE(Log()->isReadOnly());
  EXPECT_EQ(Log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

  // A saving exchange reads the pane back into the same log text.
  ASSERT_TRUE(window->UpdateData(true));
  EXPECT_EQ(window->m_strLog, QStringLiteral("first\r\nsecond\r\n"));
  window->ClearLog();
  EXPECT_TRUE(window->m_strLog.isEmpty());
  EXPECT_TRUE(Log()->toPlainText().isEmpty());
}

TEST_F(WindowTest, SystemCommandsSixteenToThirtyOneOpenAbout) {
  Open();
  // The two ends of the range. 16 and 31 become the same number, 16, once the low four bits are
  // dropped, whereas 15 gives 0 and 32 stays 32.
  for (int id : {16, 31}) {
    SCOPED_TRACE(id);
    bool opened = false;
    // The handler has to close the dialog, or OnSysCommand would not return. It may capture the
    // local flag by reference because it runs before that call ends.
    answers.Next<CAboutDlg>([&opened](CAboutDlg* about) {
      opened = true;
      about->reject();
    });
    window->OnSysCommand(id);
    EXPECT_TRUE(opened);
  }
  // 15 and 32 are not the About item: nothing opens (an unexpected modal
  // widget would be counted by the fixture).
  window->OnSysCommand(15);
  window->OnSysCommand(32);
  EXPECT_TRUE(window->isVisible());

  window->OnSysCommand(CTransferDlg::SC_CLOSE);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Rejected);
}

TEST_F(WindowTest, SystemMenuEndsWithSeparatorAndAboutItem) {
  Open();
  QMenu* menu = Find<QMenu>("systemMenu");
  // Find() reports a missing widget but still returns null, so the test must stop here before
  // using the pointer.
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  // Guards the index size - 2 below, which needs at least two entries.
  ASSERT_GE(actions.size(), 2);
  EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
  EXPECT_EQ(actions.last()->text(), QStringLiteral("&About zentro..."));
  bool opened = false;
  answers.Next<CAboutDlg>([&opened](CAboutDlg* about) {
    opened = true;
    about->accept();
  });
  actions.last()->trigger();
  EXPECT_TRUE(opened);
}

TEST_F(WindowTest, UserModuleCommandsAreActionsWithTheirIds) {
  Open();
  for (int id : {32771, 32772, 32773}) {
    QAction* action = window->CommandAction(id);
    ASSERT_NE(action, nullptr) << id;
    // An action may be attached to the window itself, which gives it an owner without showing it;
    // a button or menu in this list would mean that the operator can reach the command.
    EXPECT_TRUE(action->associatedObjects().empty() ||
                action->associatedObjects() == QList<QObject*>{window.get()})
        << "no control or menu issues command " << id;
  }
  // The first id past the block yields null, not an action made on demand.
  EXPECT_EQ(window->CommandAction(32774), nullptr);
}

TEST_F(WindowTest, EscapeClosesTheWindow) {
  Open();
  // Sent to the field and not to the window: the line edit leaves Escape unhandled, so it travels
  // up to the dialog, which rejects.
  QTest::keyClick(Host(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->result(), QDialog::Rejected);
}

// The operator's boxes: kind, buttons and the answer they give back.
TEST_F(WindowTest, OperatorBoxesHaveTheirKinds) {
  Open();
  // One row opens one box through `ask`, answers it with `answer` and compares what the box showed
  // and what the call returned.
  struct Case {
    const char* name;
    std::function<bool(CTransferDlg&)> ask;
    QMessageBox::StandardButton answer;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool expected;
  };
  const Case cases[] = {
      {"warning",
       [](CTransferDlg& w) {
         w.ShowWarning("Connect error");
         // ShowWarning has no answer to give back; the constant lets it share the table with the
         // questions.
         return true;
       },
       QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok, true},
      {"file error",
       [](CTransferDlg& w) {
         w.ShowFileError("File not found\n");
         return true;
       },
       QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, true},
      {"ok", [](CTransferDlg& w) { return w.AskOkCancel("Permanent write! Continue?"); },
       QMessageBox::Ok, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, true},
      {"cancel", [](CTransferDlg& w) { return w.AskOkCancel("Permanent write! Continue?"); },
       QMessageBox::Cancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, false},
      {"yes", [](CTransferDlg& w) { return w.AskYesNo("Retry?"); }, QMessageBox::Yes,
       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, true},
      {"no", [](CTransferDlg& w) { return w.AskYesNo("Retry?"); }, QMessageBox::No,
       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeenBox seen;
    answers.NextBox(c.answer, &seen);
    EXPECT_EQ(c.ask(*window), c.expected);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.caption, settings->ApplicationName());
  }
}

TEST_F(WindowTest, FileDialogAcceptsANameThatDoesNotExist) {
  Open();
  QTemporaryDir folder;
  const QString missing = folder.filePath(QStringLiteral("not-there.img"));
  answers.Next<QFileDialog>([&missing](QFileDialog* dialog) {
    EXPECT_TRUE(dialog->nameFilters().isEmpty() ||
                dialog->nameFilters() == QStringList{QStringLiteral("All Files (*)")});
    dialog->selectFile(missing);
    // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // The result is the path in the file system's byte encoding, hence encodeName and not a
  // comparison of QStrings.
  EXPECT_EQ(window->ChooseFile(),
            std::optional<std::string>(QFile::encodeName(missing).toStdString()));

  // Cancelling must give no value at all, which a caller can tell from an empty name.
  answers.Next<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(window->ChooseFile(), std::nullopt);
}

TEST_F(WindowTest, BaseAddressQuestionGivesTheTextOrNothing) {
  Open();
  answers.Next<QDialog>([](QDialog* dialog) {
    // Replaces whatever the field holds, so the result can be told from the "8000" passed in. It
    // comes back as typed, without being parsed.
    dialog->findChild<QLineEdit*>(QStringLiteral("IDC_ADDRESS"))->setText(QStringLiteral("1f0000"));
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(window->AskBaseAddress(QStringLiteral("8000")), std::optional<QString>("1f0000"));
  answers.Next<QDialog>([](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(window->AskBaseAddress(QStringLiteral("8000")), std::nullopt);
}

// Records the URLs the desktop is asked to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public slots:
  // Has to be a slot taking a QUrl, because QDesktopServices calls the handler by method name.
  void open(const QUrl& url) { opened.append(url); }

 public:
  QList<QUrl> opened;
};

TEST_F(WindowTest, F1OpensTheHelpPageOrSaysItCannot) {
  QTemporaryDir folder;
  // Only the path is set; the file does not exist yet, so the first F1 must end in the message
  // box.
  helpPath = folder.filePath(QStringLiteral("zentrova.html"));
  Open();
  SeenBox seen;
  answers.NextBox(QMessageBox::Ok, &seen);
  QTest::keyClick(Host(), Qt::Key_F1);
  EXPECT_EQ(seen.text, QStringLiteral("Failed to launch help."));

  QFile page(helpPath);
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  Activate();  // the box took the focus
  UrlRecorder recorder;
  // Takes over "file" URLs for the whole process, so no browser is started by the test.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
  QTest::keyClick(Host(), Qt::Key_F1);
  // Removed before the ASSERT below, which could leave the test early with the process still
  // pointing at a local object.
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(recorder.opened.size(), 1);
  EXPECT_EQ(recorder.opened.first(), QUrl::fromLocalFile(helpPath));
}

}  // namespace
}  // namespace zentrova::test

namespace zentrova::test {
namespace {

TEST_F(WindowTest, SaveLogWritesThePanesTextAsUtf8) {
  Open();
  window->AppendLog(QStringLiteral("Download start\r\n"));
  window->AppendLog(QStringLiteral("ファームウェア 3.0.1\r\n"));
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("session.log"));
  answers.Next<QFileDialog>([&path](QFileDialog* dialog) {
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  auto* menu = Find<QMenu>("logMenu");
  QStringList items;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) items << action->text();
  }
  EXPECT_EQ(items, (QStringList{"&Copy", "Select &All", "&Save Log…"}));
  Find<QAction>("saveLog")->trigger();
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The file follows the pane's text, so its lines end in "\n" although they were appended with
  // "\r\n".
  EXPECT_EQ(saved.readAll(), Log()->toPlainText().toUtf8());
  EXPECT_EQ(Log()->toPlainText(), QStringLiteral("Download start\nファームウェア 3.0.1\n"));

  // A file that cannot be written is said so, and nothing else happens.
  SeenBox refused;
  answers.Next<QFileDialog>([&folder](QFileDialog* dialog) {
    dialog->selectFile(folder.filePath(QStringLiteral("no-such-folder/session.log")));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // This save opens two modal widgets in turn, the file dialog and then the refusal, so two
  // answers are queued in that order.
  answers.NextBox(QMessageBox::Ok, &refused);
  Find<QAction>("saveLog")->trigger();
  EXPECT_TRUE(refused.text.startsWith(QStringLiteral("Cannot save the log to ")))
      << refused.text.toStdString();

  // A name that is a folder by the time the log is written is refused and
  // left as it was (the dialog itself opens a folder rather than return it).
  const QString logs = folder.filePath(QStringLiteral("logs"));
  answers.Next<QFileDialog>([&logs](QFileDialog* dialog) {
    dialog->selectFile(logs);
    QMetaObject::invokeMethod(dialog, "accept");
    // Made only after the dialog has accepted the name. At that moment the path did not exist and
    // passed as a new file; the folder is there when the log is written.
    ASSERT_TRUE(QDir().mkdir(logs));
  });
  answers.NextBox(QMessageBox::Ok, &refused);
  Find<QAction>("saveLog")->trigger();
  // `refused` is reused, so the whole text with the folder's path is compared; the earlier
  // refusal's text could not match it.
  EXPECT_EQ(refused.text,
            QStringLiteral("Cannot save the log to %1: it is a folder (left as it was)").arg(logs));
  EXPECT_TRUE(QFileInfo(logs).isDir());
}

TEST_F(WindowTest, TheFileDialogOpensWhereTheLastImageWas) {
  Open();
  QTemporaryDir folder;
  // The image is never created: choosing its name is enough for the folder to be remembered.
  const QString image = folder.filePath(QStringLiteral("fw.img"));
  answers.Next<QFileDialog>([&image](QFileDialog* dialog) {
    dialog->selectFile(image);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  ASSERT_TRUE(window->ChooseFile().has_value());
  QString openedIn;
  answers.Next<QFileDialog>([&openedIn](QFileDialog* dialog) {
    openedIn = dialog->directory().absolutePath();
    dialog->reject();
  });
  // The second dialog is cancelled, so the stored folder checked below can only come from the
  // first choice.
  EXPECT_EQ(window->ChooseFile(), std::nullopt);
  EXPECT_EQ(openedIn, QDir(folder.path()).absolutePath());
  // The specified values are untouched: only the new one was written.
  EXPECT_EQ(settings->GetProfileString(kSettingsSection, kLastImageFolderValue),
            QDir(folder.path()).absolutePath());
}

TEST_F(WindowTest, EveryControlHasAnAccessibleNameAndDescription) {
  Open();
  for (const char* name : {"IDC_HOST", "IDC_PORT", "IDC_DOWNLOAD", "IDC_LOG", "progress"}) {
    SCOPED_TRACE(name);
    const auto* widget = Find<QWidget>(name);
    EXPECT_FALSE(widget->accessibleName().isEmpty());
    EXPECT_FALSE(widget->accessibleDescription().isEmpty());
  }
  EXPECT_EQ(Host()->accessibleName(), QStringLiteral("Router host name or IP address"));
  // Each field is labelled by the label beside it (its buddy), which a
  // screen reader announces with the field.
  const struct {
    const char* field;
    const char* label;
  } labelled[] = {{"IDC_HOST", "hostLabel"}, {"IDC_PORT", "portLabel"}};
  for (const auto& pair : labelled) {
    SCOPED_TRACE(pair.field);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(Find<QWidget>(pair.field));
    ASSERT_NE(field, nullptr);
    const auto labels = field->relations(QAccessible::Label);
    // Exactly one label is expected, and the check also protects first() on the next line from an
    // empty list.
    ASSERT_EQ(labels.size(), 1);
    // relations() returns pairs of interface and relation; the inner `first` is the label's
    // interface, whose object must be the QLabel itself.
    EXPECT_EQ(labels.first().first->object(), Find<QLabel>(pair.label));
  }
}

}  // namespace
}  // namespace zentrova::test

#include "WindowTest.moc"
