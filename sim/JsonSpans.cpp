/*
 * Checks a JSON text once in full and then hands out its values as views into that text. ParseJson
 * runs SkipValue over the whole document, and the JsonSpan accessors later walk the same text
 * again with the same Skip functions, one level at a time. Because the check has passed, the later
 * walks need no error paths: they rely on every quote, bracket, colon and escape being in place.
 * The spans own nothing, so the text must outlive them; only the strings that String() and
 * Members() unescape are copies.
 */
#include "sim/JsonSpans.h"

#include <charconv>
#include <cstdint>

namespace zentrova {

namespace {

// Bounds the recursion of SkipValue, so that a text of nothing but opening brackets cannot exhaust
// the stack. The outermost value has depth 0, and one at depth 64 is still read.
constexpr int kDeepest = 64;

using Kind = JsonSpan::Kind;

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence of two bytes or more at `p`,
// or 0.
std::size_t Utf8SequenceAt(const char* p, const char* end) {
  const auto byte = [p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const unsigned char lead = byte(0);
  // 0xC0 and 0xC1 could only start an overlong form of an ASCII character, and 0xF5 and above
  // would pass U+10FFFF, so none of them is a lead byte.
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  // The length is compared with what is left before any following byte is read.
  if (length == 0 || static_cast<std::size_t>(end - p) < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
      (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
    return 0;
  }
  return length;
}

// The end of the string that starts at `p` (its opening quote), or nullptr
// (a string is UTF-8, without control characters).
const char* SkipString(const char* p, const char* end) {
  for (++p; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') return p + 1;
    if (c < 0x20) return nullptr;
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceAt(p, end);
      if (length == 0) return nullptr;
      // One less than the length, because the loop's own ++p steps over the last byte.
      p += length - 1;
      continue;
    }
    if (c != '\\') continue;
    if (++p == end) return nullptr;
    switch (*p) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        // `p` is at the 'u', so the letter and its four digits need five bytes.
        if (end - p < 5) return nullptr;
        for (int i = 1; i <= 4; ++i) {
          if (HexValue(p[i]) < 0) return nullptr;
        }
        p += 4;
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// Returns the end of the longest number that starts at `p`, or nullptr when there is none. What
// follows is left to the caller: for "01" it stops after the 0, and the caller then finds a '1'
// where a comma, a bracket or the end must be.
const char* SkipNumber(const char* p, const char* end) {
  if (p < end && *p == '-') ++p;
  if (p == end || !IsDigit(*p)) return nullptr;
  if (*p == '0') {
    ++p;
  } else {
    while (p < end && IsDigit(*p)) ++p;
  }
  if (p < end && *p == '.') {
    if (++p == end || !IsDigit(*p)) return nullptr;
    while (p < end && IsDigit(*p)) ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    while (p < end && IsDigit(*p)) ++p;
  }
  return p;
}

const char* SkipWord(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
    return nullptr;
  return p + word.size();
}

// The end of the value that starts at `p` (no blanks before it), its kind in
// `kind`; nullptr when it is no JSON value.
const char* SkipValue(const char* p, const char* end, int depth, Kind& kind) {
  if (p == end || depth > kDeepest) return nullptr;
  switch (*p) {
    case '"':
      kind = Kind::String;
      return SkipString(p, end);
    case 'n':
      kind = Kind::Null;
      return SkipWord(p, end, "null");
    case 't':
      kind = Kind::True;
      return SkipWord(p, end, "true");
    case 'f':
      kind = Kind::False;
      return SkipWord(p, end, "false");
    case '[':
    case '{': {
      const bool object = *p == '{';
      const char close = object ? '}' : ']';
      kind = object ? Kind::Object : Kind::Array;
      p = SkipBlanks(p + 1, end);
      // An empty object or array is accepted only here, right after the opening bracket. After a
      // comma the loop demands another member or element, so "[1,]" fails: the ']' reaches
      // SkipNumber, which finds no digit.
      if (p < end && *p == close) return p + 1;
      while (true) {
        Kind inner = Kind::Missing;
        if (object) {
          if (p == end || *p != '"' || (p = SkipString(p, end)) == nullptr) return nullptr;
          p = SkipBlanks(p, end);
          if (p == end || *p != ':') return nullptr;
          p = SkipBlanks(p + 1, end);
        }
        p = SkipValue(p, end, depth + 1, inner);
        if (p == nullptr) return nullptr;
        p = SkipBlanks(p, end);
        if (p == end) return nullptr;
        if (*p == close) return p + 1;
        if (*p != ',') return nullptr;
        p = SkipBlanks(p + 1, end);
      }
    }
    default:
      // Whatever starts none of the other kinds is tried as a number, and a stray character fails
      // there.
      kind = Kind::Number;
      return SkipNumber(p, end);
  }
}

// The value at `p` of text already checked, as a span; `p` moves past it.
JsonSpan TakeValue(const char*& p, const char* end) {
  JsonSpan span;
  const char* start = p;
  // Depth starts again at 0. A part of a checked text nests no deeper than it did in the full
  // check, so nullptr cannot come back here.
  p = SkipValue(p, end, 0, span.kind);
  span.text = std::string_view(start, static_cast<std::size_t>(p - start));
  return span;
}

// Writes a code point in one to four bytes, with the high bits in the lead byte and six bits in
// each byte after it. U+20AC takes three: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Needs four hexadecimal digits at `p`, as SkipString has made sure; HexValue's -1 would spoil the
// number.
std::uint32_t Hex4(const char* p) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 4) | static_cast<std::uint32_t>(HexValue(p[i]));
  return value;
}

// The characters of a checked string, between its quotes, unescaped.
std::string Unescaped(std::string_view inner) {
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\') {
      out += inner[i];
      continue;
    }
    const char e = inner[++i];
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t code = Hex4(inner.data() + i + 1);
        // Moves from the 'u' to the last of the four digits; the loop's ++i then goes past it.
        i += 4;
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        // A second escape takes six more bytes, the last of them at i + 6, so that index must lie
        // inside the string.
        if (high && i + 6 < inner.size() && inner[i + 1] == '\\' && inner[i + 2] == 'u') {
          const std::uint32_t low = Hex4(inner.data() + i + 3);
          // Only a matching low half is consumed. Any other escape stays where it is and is read
          // by itself on the next turn.
          if (low >= 0xDC00 && low <= 0xDFFF) {
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200, which
            // is U+1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;  // a lone half of a pair
        AppendUtf8(out, code);
        break;
      }
      default:  // '"', '\\', '/'
        out += e;
    }
  }
  return out;
}

}  // namespace

std::optional<JsonSpan> ParseJson(std::string_view text) {
  const char* p = SkipBlanks(text.data(), text.data() + text.size());
  const char* end = text.data() + text.size();
  JsonSpan span;
  const char* after = SkipValue(p, end, 0, span.kind);
  // Only blanks may follow the value, so "1 2" or "nullx" is refused here although its beginning
  // is well formed.
  if (after == nullptr || SkipBlanks(after, end) != end) return std::nullopt;
  span.text = std::string_view(p, static_cast<std::size_t>(after - p));
  return span;
}

std::optional<double> JsonSpan::Number() const {
  if (kind != Kind::Number) return std::nullopt;
  double value = 0;
  // from_chars ignores the locale, so the decimal point is a '.' everywhere. A number beyond the
  // range of a double, such as 1e999, gives an error and so nothing.
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string JsonSpan::String() const {
  if (kind != Kind::String) return {};
  return Unescaped(text.substr(1, text.size() - 2));
}

// Splits one level only; a nested value is skipped whole and split when it is asked in turn. Each
// call walks the object's text again, so a caller that needs several members should keep the list.
std::vector<std::pair<std::string, JsonSpan>> JsonSpan::Members() const {
  std::vector<std::pair<std::string, JsonSpan>> members;
  if (kind != Kind::Object) return members;
  // Ending at the closing bracket instead of after it makes the loop stop once the last value and
  // its blanks are passed, and an empty object never enters it.
  const char* end = text.data() + text.size() - 1;  // at '}'
  const char* p = SkipBlanks(text.data() + 1, end);
  while (p < end) {
    JsonSpan key = TakeValue(p, end);
    p = SkipBlanks(SkipBlanks(p, end) + 1, end);  // past ':'
    JsonSpan value = TakeValue(p, end);
    members.emplace_back(key.String(), value);
    p = SkipBlanks(p, end);
    if (p < end) p = SkipBlanks(p + 1, end);  // past ','
  }
  return members;
}

JsonSpan JsonSpan::Member(std::string_view key) const {
  JsonSpan found;
  // Splits the whole object on each call, so looking up many keys this way repeats that work.
  for (auto& [name, value] : Members()) {
    if (name == key) found = value;
  }
  return found;
}

std::vector<JsonSpan> JsonSpan::Elements() const {
  std::vector<JsonSpan> elements;
  if (kind != Kind::Array) return elements;
  const char* end = text.data() + text.size() - 1;  // at ']'
  const char* p = SkipBlanks(text.data() + 1, end);
  while (p < end) {
    elements.push_back(TakeValue(p, end));
    p = SkipBlanks(p, end);
    if (p < end) p = SkipBlanks(p + 1, end);  // past ','
  }
  return elements;
}

}  // namespace zentrova
