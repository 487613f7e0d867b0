#pragma once

// The outcome of a failed preparation step (an S-record conversion, a
// compression), and the box text that goes with it, shared by the commands
// and the command line's own conversion and compression commands.

#include <QString>
#include <string>

#include "image/SRecordConverter.h"
#include "lzh/CompressImage.h"
#include "transfer/Outcome.h"

namespace zentrova {

// The text shown for a file name: the system's bytes decoded for display.
QString DisplayPath(const std::string& path);
// A name as a log line or a message shows it: each byte of a control
// character (a line feed, a tab, an escape) and each byte that is not UTF-8
// as \xHH, so that a name can neither split a line nor steer the terminal.
QString ShownName(const std::string& path);
// The same for a name already decoded (its undecodable bytes are lost).
QString ShownName(const QString& name);
// A file name (or any argument) as reports and captures keep it, from which
// its bytes can be had back: UTF-8 as it is, but each byte that is no part
// of UTF-8 written as \xHH (two upper-case hex digits) and each backslash
// doubled.
QString RecordedPath(const std::string& path);

// Why the last conversion of `converter` from `source` into `output` failed.
Outcome ConversionOutcome(const SRecordConverter& converter, const std::string& source,
                          const std::string& output);
// Why a compression of `source` into `output` failed.
Outcome CompressionOutcome(const CompressResult& result, const std::string& source,
                           const std::string& output);

// The box of a failed step: the program's own stops (an output that is its
// source, a file that is not regular) have boxes of their own; every other
// failure shows `otherwise` (which may be empty: no box).
QString StepMessage(const Outcome& outcome, const QString& otherwise);

}  // namespace zentrova
