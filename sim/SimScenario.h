#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zentrova {

// How the simulated router behaves: the regular download service, or one
// scripted fault.
struct SimScenario {
  enum class Kind {
    Normal,             // status 1, switch, close; status 2, start, batches
    Ready,              // already in download mode: status 2 at once
    Module,             // as Normal, but the sector frame must come before the start frame
    SwappedStatus,      // statuses 1 and 2 in the other byte order (00 01, 00 02)
    SwitchTwice,        // needs the switch twice before it is in download mode
    Nak,                // a NAK with `nakCode` at `nakPhase`
    Short,              // 7 bytes in answer to the first query
    BadClass,           // a reply of unknown class to the first query
    BadStatus,          // an unknown status (52 05 00 03) to the first query
    AckQuery,           // an ack to the first query
    AckSector,          // an ack instead of status 3 to the sector frame
    Silent,             // never answers
    SilentAfterSwitch,  // as Normal up to the switch; the reconnection is never answered
    CloseMidImage,      // closes the connection when half of the image has arrived
    // Hostile peers: a router's firmware gone wrong, or something else
    // listening on the router's port.
    Junk,              // `junkCount` bytes of `junkByte` in answer to the first query
    FloodAfterFinish,  // as Normal, then bytes without end after the last ack
    Trickle,           // as Normal, but every reply one byte a second
    HugeReply,         // status 1 to the first query followed by a megabyte
  };
  enum class Phase { Query, Switch, Sector, Start, Batch };

  Kind kind = Kind::Normal;
  Phase nakPhase = Phase::Query;
  int nakBatch = 0;  // 1-based, for Phase::Batch
  std::uint16_t nakCode = 0;
  std::int64_t junkCount = 1'000'000;  // for Kind::Junk
  std::uint8_t junkByte = 'A';

  // "junk:COUNT:BYTE" must be a count of at most this many bytes.
  static constexpr std::int64_t kMaxJunkCount = std::int64_t{1} << 40;

  // "normal", "nak:batch2:0x0040", "junk:1000000:0x41", ...; nothing (with `error` set) when
  // unknown.
  static std::optional<SimScenario> Parse(const QString& name, QString* error = nullptr);
  // How many switches the router needs before it is in download mode.
  int SwitchesNeeded() const;
};

// The text of --help.
QString SimUsage();

}  // namespace zentrova
