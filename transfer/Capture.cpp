/*
 * Turns a recorded exchange into one JSON document and trims command-line arguments for it.
 * CaptureToJson walks routers, connections and events in their stored order and hands each event
 * to EventJson, so the order of the arrays carries the sequence. It writes the options as given
 * and does not pass them through CaptureOptions.
 */
#include "transfer/Capture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace zentrova {

namespace {

QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// Milliseconds are all a replay needs, and keep a capture readable.
double Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

QJsonObject EventJson(const CaptureEvent& event) {
  // 1.23456 seconds is written as 1.235.
  QJsonObject json{{"time", Rounded(event.seconds)}};
  switch (event.kind) {
    case CaptureEvent::Kind::Sent:
      json.insert("sent", Hex(event.bytes));
      break;
    case CaptureEvent::Kind::Received:
      json.insert("received", Hex(event.bytes));
      break;
    case CaptureEvent::Kind::Batch:
      // QJsonValue has no constructor for unsigned 64-bit numbers, so the cast selects the qint64
      // one. The digest below is already hex text and must not go through Hex.
      json.insert("batch", static_cast<qint64>(event.length));
      json.insert("sha256", QString::fromLatin1(event.sha256));
      break;
  }
  return json;
}

}  // namespace

QJsonDocument CaptureToJson(const Capture& capture) {
  QJsonArray routers;
  for (const CaptureRouter& router : capture.routers) {
    QJsonArray connections;
    for (const CaptureConnection& connection : router.connections) {
      QJsonArray events;
      for (const CaptureEvent& event : connection.events) events.append(EventJson(event));
      connections.append(QJsonObject{
          {"events", events},
          {"end",
           QJsonObject{{"by", connection.end == CaptureConnection::End::Router ? "router" : "tool"},
                       {"time", Rounded(connection.endSeconds)}}}});
    }
    routers.append(QJsonObject{{"router", router.router}, {"connections", connections}});
  }
  QJsonObject image{{"name", capture.imageName},
                    {"length", static_cast<qint64>(capture.imageLength)},
                    {"sha256", QString::fromLatin1(capture.imageSha256)}};
  // Without a key id the whole member is absent, even if a trusted comment is set.
  if (!capture.imageKeyId.isEmpty()) {
    image.insert("signature", QJsonObject{{"keyId", capture.imageKeyId},
                                          {"trustedComment", capture.imageTrustedComment}});
  }
  // The version comes from the constant; capture.version is not consulted. QJsonObject sorts its
  // keys, so the order here does not decide the order in the output.
  return QJsonDocument(QJsonObject{{"format", "zentrova-capture"},
                                   {"version", kCaptureFormatVersion},
                                   {"tool", capture.tool},
                                   {"command", capture.command},
                                   {"options", QJsonArray::fromStringList(capture.options)},
                                   {"image", image},
                                   {"routers", routers}});
}

namespace {

// A file's name without its folder; anything else as it is.
QString BaseNameOf(const QString& value) {
  const bool names = value.contains(u'/') || (!value.isEmpty() && QFileInfo::exists(value));
  return names ? QFileInfo(value).fileName() : value;
}

}  // namespace

QStringList CaptureOptions(const QStringList& arguments) {
  QStringList kept;
  for (const QString& argument : arguments) {
    if (!argument.startsWith(u'-')) {
      // Only the first '=' splits: "--out=dir/a=b.bin" becomes "--out=a=b.bin". A value given as a
      // separate argument takes the branch above.
      kept << BaseNameOf(argument);
    } else if (const qsizetype equals = argument.indexOf(u'='); equals > 0) {
      kept << argument.left(equals + 1) + BaseNameOf(argument.mid(equals + 1));  // --opt=PATH
    } else {
      kept << argument;
    }
  }
  return kept;
}

}  // namespace zentrova
