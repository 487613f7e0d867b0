#pragma once

// JSON read in place: the text is checked once, then each value is a span of
// it, read when it is needed. A capture of a million events is read in a
// small multiple of its size this way, where a document tree takes ten.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrova {

struct JsonSpan {
  enum class Kind { Missing, Null, True, False, Number, String, Array, Object };
  Kind kind = Kind::Missing;
  std::string_view text;  // the value as written

  // The number, when it is one a double holds.
  std::optional<double> Number() const;
  // The string, its escapes undone (UTF-8); empty for any other kind.
  std::string String() const;
  // An object's members in order, keys unescaped; empty for any other kind.
  std::vector<std::pair<std::string, JsonSpan>> Members() const;
  // An object's member `key` (the last of that name), or a Missing span.
  JsonSpan Member(std::string_view key) const;
  // An array's elements in order; empty for any other kind.
  std::vector<JsonSpan> Elements() const;
};

// The one value `text` holds (blanks around it allowed), or nothing when it
// is no JSON (RFC 8259) or nests deeper than 64.
std::optional<JsonSpan> ParseJson(std::string_view text);

}  // namespace zentrova
