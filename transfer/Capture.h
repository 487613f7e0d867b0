#pragma once

// A capture of the exchange between the tool and routers, as --record writes
// it and the simulator's --replay plays it: per router, each connection in
// order, with every frame the tool sent, every reply it read, each image
// batch by its length and SHA-256 only (no image byte is ever kept), and how
// the connection ended. The format is versioned; docs/capture-format.md
// describes it.

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrova {

// 2: a batch's `sha256` is the digest of every image byte the connection
// sent up to the end of that batch (1: of the batch's bytes alone, which a
// short batch gives away).
inline constexpr int kCaptureFormatVersion = 2;

// The times of a capture (seconds since a connection was made) go up to 30
// days: a replay waits as long as recorded, a capture of longer times is
// refused.
inline constexpr double kLongestCaptureSeconds = 30.0 * 24 * 3600;

struct CaptureEvent {
  enum class Kind {
    Sent,      // a frame the tool sent: `bytes`
    Received,  // a reply the tool read: `bytes`
    Batch,     // a batch of the image the tool sent: `length`, `sha256` (see the version)
  };
  Kind kind = Kind::Sent;
  double seconds = 0;  // since the connection was made
  QByteArray bytes;
  std::uint64_t length = 0;
  QByteArray sha256;  // lower-case hex
};

struct CaptureConnection {
  // Who ended the connection: the router (the tool read its close), or the
  // tool (after a finish, a cancel, a timeout or a failure of its own).
  enum class End { Router, Tool };
  std::vector<CaptureEvent> events;
  End end = End::Tool;
  double endSeconds = 0;
};

struct CaptureRouter {
  QString router;  // HOST:PORT
  std::vector<CaptureConnection> connections;
};

struct Capture {
  int version = kCaptureFormatVersion;  // as read; always the latest when written
  QString tool;                         // "zentrova-cli VERSION"
  QString command;                      // download or module
  QStringList options;                  // the command's arguments, files by their base names only
  QString imageName;                    // base name
  std::uint64_t imageLength = 0;
  QByteArray imageSha256;
  // Who signed the chosen file, when its signature was checked (empty: not
  // checked).
  QString imageKeyId;
  QString imageTrustedComment;
  std::vector<CaptureRouter> routers;
};

QJsonDocument CaptureToJson(const Capture& capture);

// The arguments as a capture keeps them: any argument, or value after an
// option's '=', that names an existing file or folder, or has a folder in it,
// is cut to its base name.
QStringList CaptureOptions(const QStringList& arguments);

}  // namespace zentrova
