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
