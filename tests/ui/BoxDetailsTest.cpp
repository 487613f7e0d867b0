// A failure box's "Show Details..." says why the ending it shows came about,
// and only that: no box carries the cause of another ending, and a stop that
// shows no box (a cancel, a module without its tag) leaves nothing behind for
// the next one.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <vector>

#include "explain/Explanation.h"
#include "sim/RouterSimulator.h"
#include "sim/SimScenario.h"
#include "tests/support/TestImages.h"
#include "tests/ui/WindowFixture.h"

namespace zentrova::test {
namespace {

class BoxDetailsTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    transferSettings.reconnectPauseMs = 10;  // the boxes are the point, not the pause
    Open();
    ASSERT_NE(window->Transfer(), nullptr);
    ended = std::make_unique<QSignalSpy>(window->Transfer(), &CTransfer::transferEnded);
    QTest::keyClicks(Host(), QStringLiteral("127.0.0.1"));
  }

  QString Write(const char* name, const QByteArray& content) {
    const QString path = folder.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }

  // A router that plays `scenario`, its port typed into the window.
  void Route(const char* scenario) {
    const std::optional<SimScenario> parsed = SimScenario::Parse(QLatin1String(scenario));
    ASSERT_TRUE(parsed.has_value()) << scenario;
    router = std::make_unique<RouterSimulator>(*parsed);
    ASSERT_TRUE(router->Listen(QHostAddress::LocalHost, 0));
    Port()->setText(QString::number(router->Port()));
  }

  // The ending of the transfer under way, once it has come.
  Outcome TransferEnding() {
    const qsizetype before = endingsSeen;
    EXPECT_TRUE(ended->count() > before || ended->wait(30000));
    endingsSeen = ended->count();
    return ended->count() > before ? ended->last().first().value<TransferReport>().outcome
                                   : Outcome();
  }

  QTemporaryDir folder;
  std::unique_ptr<RouterSimulator> router;
  std::unique_ptr<QSignalSpy> ended;
  qsizetype endingsSeen = 0;
};

// One window through a run of endings, each answered box by box; the box that
// explains an ending has exactly that ending's words as its details, every
// other box has none.
TEST_F(BoxDetailsTest, EachFailureBoxCarriesTheCauseOfItsOwnEnding) {
  const QString image = Write("firmware.img", TaggedImage(5000, {3, 0, 12}));
  const QString untagged = Write("untagged.img", QByteArray(5000, 'x'));
  const QString missing = folder.filePath(QStringLiteral("missing.img"));
  struct Box {
    QMessageBox::StandardButton answer;
    bool explains;  // the ending's cause is in this box's details
  };
  const auto version = Box{QMessageBox::Ok, false};
  const auto confirm = Box{QMessageBox::Ok, false};
  struct Step {
    const char* name;
    std::vector<Box> boxes;
    std::function<Outcome()> run;  // gives the ending it came to
  };
  const Step steps[] = {
      {"the router refuses the start",
       {version, confirm, {QMessageBox::Ok, true}},
       [&] {
         Route("nak:start:0x0040");
         Drop(image);
         return TransferEnding();
       }},
      {"Cancel at Permanent write, no box of its own",
       {version, {QMessageBox::Cancel, false}},
       [&] {
         Route("ready");
         Drop(image);
         return TransferEnding();
       }},
      {"a whole download after the cancel",
       {version, confirm, {QMessageBox::Ok, false}},
       [&] {
         Route("ready");
         Drop(image);
         return TransferEnding();
       }},
      {"a user module without the tag stops with no box",
       {},
       [&] {
         window->m_values.m_strUserModuleName = QFile::encodeName(untagged).toStdString();
         window->m_values.m_strUserBaseAddress = QStringLiteral("8000");
         window->OnCommand(ID_USER_MODULE_DOWNLOAD);
         Outcome outcome = MakeOutcome(Ending::NoImageTag);
         outcome.path = untagged;
         return outcome;
       }},
      {"the dial-in refusal: two boxes, the second explains",
       {version, confirm, {QMessageBox::Ok, false}, {QMessageBox::Ok, true}},
       [&] {
         Route("nak:start:0x0010");
         Drop(image);
         return TransferEnding();
       }},
      {"a reply of no known class to the query",
       {version, {QMessageBox::Ok, true}},
       [&] {
         Route("bad-class");
         Drop(image);
         return TransferEnding();
       }},
      {"an image without the tag",
       {{QMessageBox::Ok, true}},
       [&] {
         Drop(untagged);
         Outcome outcome = MakeOutcome(Ending::NoImageTag);
         outcome.path = untagged;
         return outcome;
       }},
      {"an image that is not there (the plain file error box)",
       {{QMessageBox::Ok, true}},
       [&] {
         Drop(missing);
         Outcome outcome = MakeOutcome(Ending::FileUnreadable);
         outcome.path = missing;
         outcome.error = ENOENT;
         return outcome;
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<SeenBox> seen(step.boxes.size());
    for (std::size_t i = 0; i < step.boxes.size(); ++i) {
      answers.NextBox(step.boxes[i].answer, &seen[i]);
    }
    const Outcome ending = step.run();
    ASSERT_TRUE(answers.AllAnswered());
    ASSERT_TRUE(Download()->isEnabled());
    const QString words = Explain(ending, Language::English).AsDetails();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(seen[i].text.toStdString());
      if (step.boxes[i].explains) {
        EXPECT_FALSE(words.isEmpty());
        EXPECT_EQ(seen[i].details, words);
      } else {
        EXPECT_EQ(seen[i].details, QString());
      }
    }
  }
}

}  // namespace
}  // namespace zentrova::test
