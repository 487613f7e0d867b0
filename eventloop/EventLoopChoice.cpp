#include "eventloop/EventLoopChoice.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <memory>

#include "eventloop/EpollEventDispatcher.h"

namespace zentrova {

EventLoop ChosenEventLoop(const QByteArray& setting) {
  return setting == "qt" ? EventLoop::QtUnix : EventLoop::Epoll;
}

void InstallEventLoop() {
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
  if (QAbstractEventDispatcher::instance() != nullptr) return;
  if (ChosenEventLoop(qgetenv("ZENTROVA_EVENT_LOOP")) == EventLoop::QtUnix) return;
  // Without an epoll set (no descriptor left) the thread keeps Qt's own.
  if (std::unique_ptr<EpollEventDispatcher> dispatcher = EpollEventDispatcher::Make()) {
    QCoreApplication::setEventDispatcher(dispatcher.release());  // the thread owns it now
  }
}

}  // namespace zentrova
