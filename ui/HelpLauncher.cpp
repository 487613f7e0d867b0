/*
 * Confirms that the page is an existing file, then hands its absolute path to the desktop.
 */
#include "ui/HelpLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace zentrova {

bool LaunchHelp(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace zentrova
