#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zentrova {

// Reads an unsigned decimal number from a field the way the dialog exchange
// does: at most the first 31 characters count; blanks (spaces, tabs) before
// and after the number are skipped; a minus sign fails, a plus sign is
// allowed; a number beyond 32 bits reads as 4294967295; a result of 0 fails
// unless the number starts with the digit 0; anything else left over fails.
// Nothing when the text is no such number.
std::optional<std::uint32_t> ReadUnsignedField(const QString& text);

}  // namespace zentrova
