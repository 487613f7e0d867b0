#pragma once

// Key and signature texts for the tests: a test-side base64 writer (so a
// line can be built from the bytes a case wants), the lines of a text, and
// one key with two signatures made by the signer's own program once and
// kept here as it wrote them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrova::test {

// The standard alphabet with '=' padding, as the signer writes it.
inline std::string Base64(const std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (left > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (left > 2) group |= bytes[i + 2];
    for (std::size_t digit = 0; digit < 4; ++digit) {
      text += digit <= left ? kAlphabet[(group >> (18 - 6 * digit)) & 0x3F] : '=';
    }
  }
  return text;
}

// `count` bytes: `head` followed by `fill` to the length.
inline std::vector<std::uint8_t> Bytes(std::string_view head, std::size_t count,
                                       std::uint8_t fill = 0x5A) {
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.resize(count, fill);
  return bytes;
}

// Line `number` (from 1) of `text`, without its LF.
inline std::string LineOf(std::string_view text, int number) {
  for (int line = 1; line < number; ++line) text.remove_prefix(text.find('\n') + 1);
  return std::string(text.substr(0, text.find('\n')));
}

// `text` with line `number` (from 1) replaced by `line`.
inline std::string WithLine(std::string_view text, int number, std::string_view line) {
  std::size_t start = 0;
  for (int i = 1; i < number; ++i) start = text.find('\n', start) + 1;
  const std::size_t end = text.find('\n', start);
  std::string changed(text.substr(0, start));
  changed += line;
  if (end != std::string_view::npos) changed += text.substr(end);
  return changed;
}

// A key the signer made (its key id has a leading zero, which the comment
// the signer wrote leaves out), and what it signed with it: kSampleImage,
// prehashed and in the legacy form, with the trusted comment "release 3.0.1".
inline constexpr std::string_view kSampleKeyFile =
    "untrusted comment: minisign public key 8A11D1EAE4FB8D1\n"
    "RWTRuE+uHh2hCAFy7ONrPVLW9jfOAuO5K6hY6zKp1V/i3uDfZW0WnmMu\n";
inline constexpr std::string_view kSampleKeyId = "8A11D1EAE4FB8D1";
inline constexpr std::string_view kSampleImage = "Zentrova signed test image\n";
inline constexpr std::string_view kSamplePrehashedSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUTRuE+uHh2hCHUg3uMBDmaBmY62KgzEHegzahFOUgykMlUirnVk9M/vRwMLkhXJoYoVcHtV0riaXjNceMmvUdBg5in7"
    "xgNnhgg=\n"
    "trusted comment: release 3.0.1\n"
    "V45B/S3nATG65PI6x1Pjm/Y8cLRpK+30gPFgJ65Ydn6nGvcfyE6K0nmlSk1WY6/CDx7r7T48Y5hmkFKJ9vTnAw==\n";
inline constexpr std::string_view kSampleLegacySignature =
    "untrusted comment: signature from minisign secret key\n"
    "RWTRuE+uHh2hCAaovpSITRzAXJzb5fOeggA8Gszm654mQe1OMMBfM9sHHCM05qviuV3SF0klG1vlJyiU8quCyh1Q7VBY"
    "KT6ufgU=\n"
    "trusted comment: release 3.0.1\n"
    "8qY3EzrPCPBQ0HisMv5lBL0oiBvIpPZJFIcG3M6kVzWJDoZGFG+FGvt/jEeFBt/V9zHHJrRw+97YjWjs/EENDg==\n";

}  // namespace zentrova::test
