#pragma once

// The words for why an S-record conversion failed (image/LineRejection.h),
// in both languages, from the catalogue of res/ConversionTexts.

#include <string>

#include "image/LineRejection.h"
#include "res/Language.h"

namespace zentrova {

// One line for the operator: "line 12: S5 record: record type 5 is not
// accepted in a firmware file", "line 40: blank line", "no data record".
std::string RejectionText(const LineRejection& rejection, Language language);

// What the operator can do about it, one sentence, or "" when nothing useful
// can be said: "remove the blank line at the end of the file".
std::string RejectionHint(const LineRejection& rejection, Language language);

}  // namespace zentrova
