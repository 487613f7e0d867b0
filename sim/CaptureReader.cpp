#include "sim/CaptureReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace zentrova {

namespace {

std::optional<QByteArray> FromHex(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QByteArray text = value.toString().toLatin1().replace(' ', QByteArray());
  QByteArray bytes = QByteArray::fromHex(text);
  if (bytes.toHex().toUpper() != text.toUpper()) return std::nullopt;
  return bytes;
}

std::variant<CaptureEvent, std::string> EventFrom(const QJsonObject& json) {
  CaptureEvent event;
  event.seconds = json.value("time").toDouble(-1);
  if (event.seconds < 0) return std::string("an event without its time");
  if (json.contains("sent") || json.contains("received")) {
    const bool sent = json.contains("sent");
    event.kind = sent ? CaptureEvent::Kind::Sent : CaptureEvent::Kind::Received;
    const auto bytes = FromHex(json.value(sent ? "sent" : "received"));
    if (!bytes) return std::string("bytes that are not hexadecimal");
    event.bytes = *bytes;
    return event;
  }
  if (json.contains("batch")) {
    event.kind = CaptureEvent::Kind::Batch;
    const double length = json.value("batch").toDouble(-1);
    event.sha256 = json.value("sha256").toString().toLatin1();
    if (length < 0 || event.sha256.size() != 64)
      return std::string("a batch without its length and SHA-256");
    event.length = static_cast<std::uint64_t>(length);
    return event;
  }
  return std::string("an event of no known kind");
}

}  // namespace

std::variant<Capture, std::string> CaptureFromJson(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
  if (error.error != QJsonParseError::NoError || root.value("format") != "zentrova-capture") {
    return std::string("not a zentrova capture (written by --record)");
  }
  if (root.value("version").toInt() != kCaptureFormatVersion) {
    return "a capture of version " + std::to_string(root.value("version").toInt()) +
           ", which this program does not read";
  }
  Capture capture;
  capture.tool = root.value("tool").toString();
  capture.command = root.value("command").toString();
  for (const QJsonValue option : root.value("options").toArray()) {
    capture.options << option.toString();
  }
  const QJsonObject image = root.value("image").toObject();
  capture.imageName = image.value("name").toString();
  capture.imageLength = static_cast<std::uint64_t>(image.value("length").toDouble());
  capture.imageSha256 = image.value("sha256").toString().toLatin1();
  const QJsonArray routers = root.value("routers").toArray();
  for (qsizetype r = 0; r < routers.size(); ++r) {
    const QJsonObject routerJson = routers.at(r).toObject();
    CaptureRouter router;
    router.router = routerJson.value("router").toString();
    const QJsonArray connections = routerJson.value("connections").toArray();
    for (qsizetype c = 0; c < connections.size(); ++c) {
      const QJsonObject connectionJson = connections.at(c).toObject();
      CaptureConnection connection;
      const QJsonArray events = connectionJson.value("events").toArray();
      for (qsizetype e = 0; e < events.size(); ++e) {
        auto event = EventFrom(events.at(e).toObject());
        if (const auto* problem = std::get_if<std::string>(&event)) {
          return "router " + std::to_string(r + 1) + ", connection " + std::to_string(c + 1) +
                 ", event " + std::to_string(e + 1) + ": " + *problem;
        }
        connection.events.push_back(std::get<CaptureEvent>(std::move(event)));
      }
      const QJsonObject end = connectionJson.value("end").toObject();
      connection.end = end.value("by") == "router" ? CaptureConnection::End::Router
                                                   : CaptureConnection::End::Tool;
      connection.endSeconds = end.value("time").toDouble();
      router.connections.push_back(std::move(connection));
    }
    capture.routers.push_back(std::move(router));
  }
  if (capture.routers.empty()) return std::string("a capture of no router");
  return capture;
}

}  // namespace zentrova
