/*
 * Builds a one-member archive in memory and reads its first member back through libarchive. The
 * header grows field by field, and its first two bytes are filled in last because they depend on
 * the rest. The CRC and the original size are taken from `original`, so the caller must pass the
 * very bytes the stream was made from. A failed read yields an error text and no data.
 */
#include "LhaDecoder.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace zentrova::test {

namespace {

// CRC-16 as LHA members carry it: polynomial 0x8005 reflected (0xA001), start 0.
std::uint16_t Crc16(std::span<const std::uint8_t> data) {
  unsigned crc = 0;
  for (const std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
  }
  return static_cast<std::uint16_t>(crc);
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> WrapInLhaArchive(std::span<const std::uint8_t> stream,
                                           std::span<const std::uint8_t> original,
                                           LhaHeaderLevel level) {
  const std::string name = "image.bin";
  std::vector<std::uint8_t> header = {0, 0, '-', 'l', 'h', '5', '-'};
  // Level 1 counts its (here empty) extension chain in the packed size.
  PutLittleEndian(header, static_cast<std::uint32_t>(stream.size()), 4);
  PutLittleEndian(header, static_cast<std::uint32_t>(original.size()), 4);
  PutLittleEndian(header, 0x00210000, 4);  // DOS time and date: 1980-01-01 00:00
  header.push_back(0x20);                  // attribute: archive
  header.push_back(level == LhaHeaderLevel::kLevel0 ? 0 : 1);
  header.push_back(static_cast<std::uint8_t>(name.size()));
  header.insert(header.end(), name.begin(), name.end());
  PutLittleEndian(header, Crc16(original), 2);
  if (level == LhaHeaderLevel::kLevel1) {
    header.push_back('U');          // operating system
    PutLittleEndian(header, 0, 2);  // no extended header follows
  }
  // The size byte and the checksum leave out these first two bytes. With the nine-character name,
  // level 0 makes 33 bytes and stores 31, level 1 makes 36 and stores 34. A new header field must
  // be added above this line.
  header[0] = static_cast<std::uint8_t>(header.size() - 2);
  unsigned sum = 0;
  for (std::size_t i = 2; i < header.size(); ++i) sum += header[i];
  header[1] = static_cast<std::uint8_t>(sum);

  std::vector<std::uint8_t> archive = header;
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.push_back(0);  // end of archive
  return archive;
}

LhaDecodeResult DecodeWithLibarchive(std::span<const std::uint8_t> archive) {
  // Frees the reader on each return. `struct` is needed because the parameter called archive hides
  // libarchive's type.
  std::unique_ptr<struct archive, decltype(&archive_read_free)> reader(archive_read_new(),
                                                                       &archive_read_free);
  archive_read_support_format_lha(reader.get());
  LhaDecodeResult result;
  auto fail = [&]() {
    const char* text = archive_error_string(reader.get());
    // The text belongs to the reader, so it is copied before the reader is freed.
    result.error = text != nullptr ? text : "unknown libarchive error";
    return result;
  };
  if (archive_read_open_memory(reader.get(), archive.data(), archive.size()) != ARCHIVE_OK) {
    return fail();
  }
  struct archive_entry* entry = nullptr;
  if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) return fail();
  // Gathered apart from the result: an error after some chunks then leaves result.data empty, not
  // half filled.
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[16384];
  for (;;) {
    const la_ssize_t got = archive_read_data(reader.get(), chunk, sizeof chunk);
    if (got < 0) return fail();
    if (got == 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  result.data = std::move(data);
  return result;
}

}  // namespace zentrova::test
