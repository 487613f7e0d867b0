#pragma once

#include <QString>

namespace zentrova {

// Opens the help page at `path` with the desktop's viewer. False when the
// page is missing or no viewer could be started.
bool LaunchHelp(const QString& path);

}  // namespace zentrova
