/*
 * Checks how a setting picks the event loop, first as a mapping from text to loop, then against
 * the dispatcher running in the main thread. The second test reads the environment itself, so each
 * run covers just the loop it was started with.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>

#include "eventloop/EpollEventDispatcher.h"
#include "eventloop/EventLoopChoice.h"

namespace zentrova {
namespace {

TEST(EventLoopChoice, OnlyQtChoosesQtsOwnLoop) {
  struct Case {
    const char* name;
    QByteArray setting;
    EventLoop loop;
  };
  const Case cases[] = {
      {"not set", QByteArray(), EventLoop::Epoll},
      {"qt", "qt", EventLoop::QtUnix},
      {"epoll", "epoll", EventLoop::Epoll},
      {"another word", "glib", EventLoop::Epoll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChosenEventLoop(c.setting), c.loop);
  }
}

TEST(EventLoopChoice, TheMainThreadRunsTheLoopTheEnvironmentChose) {
  const QAbstractEventDispatcher* running = QAbstractEventDispatcher::instance();
  ASSERT_NE(running, nullptr);
  switch (ChosenEventLoop(qgetenv("ZENTROVA_EVENT_LOOP"))) {
    case EventLoop::Epoll:
      EXPECT_NE(qobject_cast<const EpollEventDispatcher*>(running), nullptr);
      break;
    case EventLoop::QtUnix:
      // Qt keeps this class out of its public headers, so its name is compared instead of a cast.
      EXPECT_STREQ(running->metaObject()->className(), "QEventDispatcherUNIX") << "not glib's";
      break;
  }
}

}  // namespace
}  // namespace zentrova
