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

inline constexpr int kCaptureFormatVersion = 1;

struct CaptureEvent {
  enum class Kind {
    Sent,      // a frame the tool sent: `bytes`
    Received,  // a reply the tool read: `bytes`
    Batch,     // a batch of the image the tool sent: `length`, `sha256`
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
  QString tool;         // "zentrova-cli VERSION"
  QString command;      // download or module
  QStringList options;  // the command's arguments, files by their base names only
  QString imageName;    // base name
  std::uint64_t imageLength = 0;
  QByteArray imageSha256;
  std::vector<CaptureRouter> routers;
};

QJsonDocument CaptureToJson(const Capture& capture);

// The arguments as a capture keeps them: any argument that names an existing
// file or folder, or has a folder in it, is cut to its base name.
QStringList CaptureOptions(const QStringList& arguments);

}  // namespace zentrova
