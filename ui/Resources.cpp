#include "ui/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void RegisterZentrovaResources() { Q_INIT_RESOURCE(zentrova); }

namespace zentrova {

namespace {

QString ResourcePath(const char* name) {
  // The linker keeps a static library's resources only when they are named.
  static const bool registered = (RegisterZentrovaResources(), true);
  static_cast<void>(registered);
  return QStringLiteral(":/zentrova/") + QLatin1String(name);
}

}  // namespace

QString IconPath() { return ResourcePath("icon128.xpm"); }
QString BitmapPath() { return ResourcePath("bitmap216.xbm"); }

}  // namespace zentrova
