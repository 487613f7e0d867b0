#pragma once

// What the window shows beyond its templates: the transfer's progress, the
// log pane's menu, and the names and descriptions a screen reader announces,
// in English and Japanese. "%1", "%2", ... stand for the values filled in.

#include <initializer_list>
#include <string>
#include <string_view>

#include "res/Language.h"
#include "res/TextFormat.h"

namespace zentrova {

enum class WindowText {
  Progress,  // %1 bytes sent, %2 of the total, %3 the rate
  Copy,      // the log pane's menu
  SelectAll,
  SaveLog,
  SaveLogTitle,   // the save dialog's title
  CannotSaveLog,  // %1 the file, %2 why
  HostName,       // accessible names and descriptions of the controls
  HostDescription,
  PortName,
  PortDescription,
  DownloadDescription,
  LogName,
  LogDescription,
  ProgressName,
  ProgressDescription,
};

// The pair of a text; FormatText (res/TextFormat.h) puts it into words.
TextPair TextsOf(WindowText text);

}  // namespace zentrova
