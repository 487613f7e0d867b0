#include "transfer/NumberField.h"

#include <algorithm>

namespace zentrova {

namespace {

// Only the first 31 characters of the field are read.
constexpr qsizetype kFieldBufferChars = 31;

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::optional<std::uint32_t> ReadUnsignedField(const QString& text) {
  const QString field = text.left(kFieldBufferChars);
  qsizetype i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  if (i < field.size() && field[i] == u'-') return std::nullopt;

  const qsizetype numberStart = i;
  qsizetype pos = i;
  if (pos < field.size() && field[pos] == u'+') ++pos;
  const qsizetype digitsStart = pos;
  std::uint64_t value = 0;
  while (pos < field.size() && field[pos] >= u'0' && field[pos] <= u'9') {
    // Saturates at the 32-bit limit: a longer run of digits is simply too large.
    value = std::min<std::uint64_t>(
        value * 10 + static_cast<std::uint64_t>(field[pos].unicode() - u'0'), 0xFFFFFFFFull);
    ++pos;
  }
  // With no digit nothing was converted: the scan ends where the number began.
  if (pos == digitsStart) pos = numberStart;

  // A 0 counts only when it was written as the digit 0 ("+0" or "" do not).
  if (value == 0 && (numberStart >= field.size() || field[numberStart] != u'0')) {
    return std::nullopt;
  }
  while (pos < field.size() && IsBlank(field[pos])) ++pos;
  if (pos != field.size()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace zentrova
