// The window as a screen reader finds it: on an X server, with the
// accessibility bus (AT-SPI) and an AT-SPI client reading and pressing its
// controls, as Orca does. Runs under tests/ui/on-accessibility-bus.sh, once
// in English and once in Japanese; the client is ScreenReader.py.

#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <map>

#include "res/Texts.h"
#include "res/WindowTexts.h"
#include "sim/RouterSimulator.h"
#include "sim/SimScenario.h"
#include "tests/support/TestImages.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Resources.h"

namespace zentrova::test {
namespace {

// The AT-SPI client, in a process of its own. Each request runs this
// program's event loop until its answer comes, so that the window answers
// the client over the bus meanwhile; a request made while another waits (a
// press opens a box whose answer asks again) is matched by its id.
class ScreenReader {
 public:
  // Starts the client and waits until it has found this program on the bus.
  // Empty when it has; else why not.
  QString Start() {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(qEnvironmentVariable("ZENTROVA_PYTHON", QStringLiteral("python3")),
                    {qEnvironmentVariable("ZENTROVA_SCREEN_READER"),
                     QString::number(QCoreApplication::applicationPid())});
    const QJsonObject first = Read(-1);
    if (first.value(QLatin1String("ready")).toBool()) return {};
    m_busUnavailable = !first.value(QLatin1String("bus")).toBool(true);
    return first.isEmpty() ? QStringLiteral("the client did not start")
                           : first.value(QLatin1String("why")).toString();
  }
  bool BusUnavailable() const { return m_busUnavailable; }

  ~ScreenReader() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) m_process.kill();
  }

  QJsonObject Ask(QJsonObject request) {
    const int id = ++m_lastId;
    request.insert(QLatin1String("id"), id);
    m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    const QJsonObject reply = Read(id);
    EXPECT_FALSE(reply.contains(QLatin1String("error")))
        << reply.value(QLatin1String("error")).toString().toStdString();
    return reply;
  }

  // The nodes of the window named `name`.
  QJsonArray Window(const QString& name) {
    const QJsonObject reply = Ask({{"op", "windows"}});
    for (const QJsonValue window : reply.value(QLatin1String("windows")).toArray()) {
      if (window[QLatin1String("name")].toString() == name) {
        return window[QLatin1String("nodes")].toArray();
      }
    }
    ADD_FAILURE() << "no window named " << name.toStdString();
    return {};
  }
  bool HasWindow(const QString& role, const QString& name) {
    const QJsonObject reply = Ask({{"op", "windows"}, {"nodes", false}});
    for (const QJsonValue window : reply.value(QLatin1String("windows")).toArray()) {
      if (window[QLatin1String("role")].toString() == role &&
          window[QLatin1String("name")].toString() == name) {
        return true;
      }
    }
    return false;
  }
  void Press(const QString& name) { Ask({{"op", "press"}, {"name", name}}); }
  void SetText(const QString& name, const QString& text) {
    Ask({{"op", "set_text"}, {"name", name}, {"text", text}});
  }
  QString Text(const QString& name) {
    return Ask({{"op", "text"}, {"name", name}}).value(QLatin1String("text")).toString();
  }

 private:
  // The reply with `id` (-1: the first line), read while the event loop runs.
  QJsonObject Read(int id) {
    const bool arrived = QTest::qWaitFor(
        [&] {
          while (m_process.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
            m_replies[line.value(QLatin1String("id")).toInt(-1)] = line;
          }
          return m_replies.count(id) > 0 || m_process.state() == QProcess::NotRunning;
        },
        30000);
    if (!arrived || m_replies.count(id) == 0) {
      ADD_FAILURE() << "the screen reader gave no answer to request " << id;
      return {};
    }
    const QJsonObject reply = m_replies[id];
    m_replies.erase(id);
    return reply;
  }

  QProcess m_process;
  std::map<int, QJsonObject> m_replies;
  int m_lastId = 0;
  bool m_busUnavailable = false;
};

QString Words(WindowText text) { return QString::fromStdString(FormatText(text, {})); }
QString Words(DialogText text) { return QString::fromStdString(FormatText(text, {})); }

// The node of `nodes` named `name` with `role`; null when there is none.
QJsonObject Node(const QJsonArray& nodes, const QString& role, const QString& name) {
  for (const QJsonValue node : nodes) {
    if (node[QLatin1String("role")].toString() == role &&
        node[QLatin1String("name")].toString() == name) {
      return node.toObject();
    }
  }
  return {};
}

QStringList Strings(const QJsonValue& array) {
  QStringList strings;
  for (const QJsonValue value : array.toArray()) strings << value.toString();
  return strings;
}

class ScreenReaderTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Open();
    const QString why = reader.Start();
    if (reader.BusUnavailable()) {
      GTEST_SKIP() << "the accessibility bus did not start: " << why.toStdString();
    }
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }

  ScreenReader reader;
};

// Every control is announced with its role, its name and its description in
// the window's language, and each field with the label beside it.
TEST_F(ScreenReaderTest, HearsEveryControlWithItsRoleNameDescriptionAndLabel) {
  const QJsonArray nodes = reader.Window(UiText(kMainWindowTitle));
  const struct {
    const char* role;
    QString name;
    QString description;
    QString label;  // the label that names it, where it has one
  } controls[] = {
      {"text", Words(WindowText::HostName), Words(WindowText::HostDescription),
       Words(DialogText::HostLabel)},
      {"push button",
       Words(DialogText::DownloadButton),
       Words(WindowText::DownloadDescription),
       {}},
      {"text", Words(WindowText::PortName), Words(WindowText::PortDescription),
       Words(DialogText::PortLabel)},
      {"text", Words(WindowText::LogName), Words(WindowText::LogDescription), {}},
      {"progress bar", Words(WindowText::ProgressName), Words(WindowText::ProgressDescription), {}},
      {"check box", UiText(kCompressLabel), UiText(kCompressLabel), {}},
      {"label", Words(DialogText::HostLabel), {}, {}},
      {"label", Words(DialogText::PortLabel), {}, {}},
  };
  for (const auto& control : controls) {
    SCOPED_TRACE(control.name.toStdString());
    const QJsonObject node = Node(nodes, QLatin1String(control.role), control.name);
    ASSERT_FALSE(node.isEmpty()) << "not heard as a " << control.role;
    EXPECT_EQ(node[QLatin1String("description")].toString(), control.description);
    EXPECT_EQ(Strings(node[QLatin1String("labelledBy")]),
              control.label.isEmpty() ? QStringList() : QStringList{control.label});
  }
  // Nothing the keyboard reaches goes unnamed or undescribed.
  for (const QJsonValue node : nodes) {
    if (!Strings(node[QLatin1String("states")]).contains(QLatin1String("focusable"))) continue;
    SCOPED_TRACE(node[QLatin1String("role")].toString().toStdString());
    EXPECT_FALSE(node[QLatin1String("name")].toString().isEmpty());
    EXPECT_FALSE(node[QLatin1String("description")].toString().isEmpty());
  }
}

// Host and port typed, Download pressed and every box answered through the
// bus: the file dialog opens, the image goes out, and the log pane's text
// reads back through the bus as the window shows it.
TEST_F(ScreenReaderTest, RunsADownloadAndReadsTheLog) {
  QTemporaryDir folder;
  const QString image = folder.filePath(QStringLiteral("firmware.img"));
  const QByteArray content = TaggedImage(70000, {3, 0, 12});
  {
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  RouterSimulator router(*SimScenario::Parse(QStringLiteral("ready")));
  ASSERT_TRUE(router.Listen(QHostAddress::LocalHost, 0));
  QSignalSpy ended(window->Transfer(), &CTransfer::transferEnded);

  reader.SetText(Words(WindowText::HostName), QStringLiteral("127.0.0.1"));
  reader.SetText(Words(WindowText::PortName), QString::number(router.Port()));
  EXPECT_EQ(Host()->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(Port()->text(), QString::number(router.Port()));

  bool fileDialogHeard = false;
  answers.Next<QFileDialog>([&](QFileDialog* dialog) {
    fileDialogHeard = reader.HasWindow(QStringLiteral("dialog"), dialog->windowTitle());
    // The path typed into the name field, which has the focus by now (the
    // dialog's selectFile leaves a focused field alone).
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(image);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  QStringList boxes;
  const auto pressOk = [&](QMessageBox* box) {
    boxes << box->text();
    reader.Press(UiText(kOkButton));
    EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); }, 10000));
  };
  for (int i = 0; i < 3; ++i) answers.Next<QMessageBox>(pressOk);
  reader.Press(Words(DialogText::DownloadButton));

  ASSERT_TRUE(ended.count() > 0 || ended.wait(30000));
  EXPECT_TRUE(fileDialogHeard);
  EXPECT_TRUE(ended.first().first().value<TransferReport>().outcome.Succeeded());
  EXPECT_EQ(router.ReceivedImage(), content);
  ASSERT_EQ(boxes.size(), 3);
  EXPECT_EQ(boxes.last(), QString::fromStdString(LoadString(IDS_FINISHED_BOX)));
  const QString log = reader.Text(Words(WindowText::LogName));
  EXPECT_EQ(log, Log()->toPlainText());
  EXPECT_TRUE(log.endsWith(QString::fromStdString(LoadString(IDS_FINISHED_LOG)) + u'\n'))
      << log.toStdString();
}

}  // namespace
}  // namespace zentrova::test
