#pragma once

// The event loop of the programs without a window. A fleet keeps thousands
// of sockets and timers in one loop (and a simulated fleet as many): Qt's
// own Unix loop carries them at a fraction of the cost of the default glib
// loop, which walks a list of every socket each time one comes or goes
// (bench_fleet measures both).

#include <QtGlobal>

namespace zentrova {

// Call before the application object is made; a QT_NO_GLIB the user set is
// kept as it is.
inline void UsePlainEventLoop() {
  if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}

}  // namespace zentrova
