#pragma once

// Reads a capture back for the simulator's --replay.

#include <QByteArray>
#include <string>
#include <variant>

#include "transfer/Capture.h"

namespace zentrova {

// The capture in `json`, or what is wrong with it.
std::variant<Capture, std::string> CaptureFromJson(const QByteArray& json);

}  // namespace zentrova
