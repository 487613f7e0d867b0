#pragma once

#include <QString>
#include <string_view>

namespace zentrova {

// The pictures compiled into the program (res/zentrova.qrc). The first call
// registers the resources of this static library.
QString IconPath();    // icon 128, the program's icon
QString BitmapPath();  // bitmap 216, the About dialog's 128 x 128 one-bit picture

// A text of res/Texts (UTF-8) for a widget.
inline QString UiText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace zentrova
