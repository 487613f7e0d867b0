#pragma once

// The facts of the router's download service that every part of the program
// shares: the window, the command line, the hosts files, the simulator and
// the transfer take them from here.

#include <cstdint>

namespace zentrova {

// Where the service listens: port 2222, or 55550 on a router in Merquon mode.
inline constexpr std::uint16_t kDefaultPort = 2222;
inline constexpr std::uint16_t kMerquonPort = 55550;
// The largest TCP port; the host field and the command line hold at most
// kMaxHostLength characters of a host name or IPv4 address.
inline constexpr std::uint32_t kMaxPort = 65535;
inline constexpr int kMaxHostLength = 48;

// Every command and reply is one frame of 8 bytes.
inline constexpr int kFrameSize = 8;

// The image goes in chunks of 1024 bytes, 64 chunks to a batch; the router
// acknowledges each batch.
inline constexpr int kChunkSize = 1024;
inline constexpr int kChunksPerBatch = 64;
inline constexpr int kBatchSize = kChunkSize * kChunksPerBatch;
static_assert(kBatchSize == 65536, "a batch is 64 KiB");

// The start frame announces the image's length in 32 bits: an image of
// 4 GiB or more cannot be sent.
inline constexpr std::uint64_t kLargestImage = 0xFFFFFFFFull;
static_assert(kLargestImage == (std::uint64_t{1} << 32) - 1, "the length field has 32 bits");

// The bits of a NAK's 16-bit code, in the order they are tested: the first
// bit set decides what the NAK means.
inline constexpr std::uint16_t kNakCommandError = 0x8000;
inline constexpr std::uint16_t kNakInvalidFirmware = 0x0040;
inline constexpr std::uint16_t kNakDownloadSizeError = 0x0020;
inline constexpr std::uint16_t kNakDialInUse = 0x0010;
inline constexpr std::uint16_t kNakTelnetInUse = 0x0008;
inline constexpr std::uint16_t kNakFlashEraseError = 0x0004;
inline constexpr std::uint16_t kNakDownloadInProgress = 0x0002;
inline constexpr std::uint16_t kNakFlashWriteError = 0x0001;
inline constexpr std::uint16_t kAllNakBits =
    kNakCommandError | kNakInvalidFirmware | kNakDownloadSizeError | kNakDialInUse |
    kNakTelnetInUse | kNakFlashEraseError | kNakDownloadInProgress | kNakFlashWriteError;
static_assert(kAllNakBits == 0x807F, "eight distinct NAK bits");

}  // namespace zentrova
