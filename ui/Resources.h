#pragma once

#include <QString>

namespace zentrova {

// The pictures compiled into the program (res/zentrova.qrc). The first call
// registers the resources of this static library.
QString IconPath();    // icon 128, the program's icon
QString BitmapPath();  // bitmap 216, the About dialog's 128 x 128 one-bit picture

}  // namespace zentrova
