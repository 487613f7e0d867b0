#include "explain/FileNames.h"

#include <QFile>
#include <algorithm>

namespace zentrova {

QString DisplayPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

namespace {

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = at + 1; i < at + length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  // No overlong form, no surrogate, nothing past U+10FFFF.
  const unsigned char second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// A C0 or C1 control character (a line feed, an escape, U+0085, ...).
bool IsControl(const std::string& text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

struct Escaping {
  bool controls = false;     // control characters as \xHH too
  bool backslashes = false;  // a backslash doubled, so that every \xHH is one
};

// `path` as UTF-8 text: each byte that is no part of UTF-8 (and each byte of
// what `escaping` adds) written as \xHH.
QString Escaped(const std::string& path, Escaping escaping) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string kept;
  kept.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = Utf8SequenceAt(path, i);
    if (escaping.backslashes && path[i] == '\\') {
      kept += "\\\\";
      ++i;
    } else if (length > 0 && !(escaping.controls && IsControl(path, i, length))) {
      kept.append(path, i, length);
      i += length;
    } else {
      for (const std::size_t end = i + std::max<std::size_t>(length, 1); i < end; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        kept += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
      }
    }
  }
  return QString::fromStdString(kept);
}

}  // namespace

QString ShownName(const std::string& path) { return Escaped(path, {.controls = true}); }

QString ShownName(const QString& name) { return ShownName(name.toStdString()); }

QString RecordedPath(const std::string& path) { return Escaped(path, {.backslashes = true}); }

}  // namespace zentrova
