#include "sim/CaptureReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <optional>

#include "transfer/Protocol.h"

namespace zentrova {

namespace {

std::optional<QByteArray> FromHex(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QByteArray text = value.toString().toLatin1().replace(' ', QByteArray());
  QByteArray bytes = QByteArray::fromHex(text);
  if (bytes.toHex().toUpper() != text.toUpper()) return std::nullopt;
  return bytes;
}

bool IsWholeNumber(const QJsonValue& value) {
  return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble();
}

bool IsSha256(const QByteArray& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A time as a capture keeps it: seconds since the connection was made, at
// most kLongestCaptureSeconds. Nothing when it is no such time.
std::optional<double> TimeOf(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double seconds = value.toDouble();
  if (!(seconds >= 0) || seconds > kLongestCaptureSeconds) return std::nullopt;
  return seconds;
}

std::string TimeProblem(const QJsonValue& value) {
  if (!value.isDouble()) return "no time (seconds since the connection was made)";
  return "a time of " + QString::number(value.toDouble(), 'g', 17).toStdString() +
         " s, where a capture holds times from 0 to " +
         std::to_string(static_cast<long long>(kLongestCaptureSeconds)) + " s (30 days)";
}

std::variant<CaptureEvent, std::string> EventFrom(const QJsonValue& value) {
  if (!value.isObject()) return std::string("an event that is no object");
  const QJsonObject json = value.toObject();
  CaptureEvent event;
  const std::optional<double> seconds = TimeOf(json.value("time"));
  if (!seconds) return TimeProblem(json.value("time"));
  event.seconds = *seconds;
  const int kinds = static_cast<int>(json.contains("sent")) +
                    static_cast<int>(json.contains("received")) +
                    static_cast<int>(json.contains("batch"));
  if (kinds != 1) return std::string("an event of no known kind (sent, received or batch)");
  if (json.contains("sent") || json.contains("received")) {
    const bool sent = json.contains("sent");
    event.kind = sent ? CaptureEvent::Kind::Sent : CaptureEvent::Kind::Received;
    const auto bytes = FromHex(json.value(sent ? "sent" : "received"));
    if (!bytes || bytes->isEmpty()) return std::string("bytes that are not hexadecimal");
    event.bytes = *bytes;
    return event;
  }
  event.kind = CaptureEvent::Kind::Batch;
  const QJsonValue length = json.value("batch");
  if (!IsWholeNumber(length) || length.toDouble() < 1 || length.toDouble() > kBatchSize) {
    return "a batch length that is no count from 1 to " + std::to_string(kBatchSize) + " bytes";
  }
  event.length = static_cast<std::uint64_t>(length.toDouble());
  event.sha256 = json.value("sha256").toString().toLatin1().toLower();
  if (!json.value("sha256").isString() || !IsSha256(event.sha256)) {
    return std::string("a batch without its SHA-256 (64 hexadecimal digits)");
  }
  return event;
}

std::variant<CaptureConnection, std::string> ConnectionFrom(const QJsonValue& value,
                                                            const std::string& place) {
  if (!value.isObject()) return place + ": a connection that is no object";
  const QJsonObject json = value.toObject();
  if (!json.value("events").isArray()) return place + ": a connection without its events";
  CaptureConnection connection;
  const QJsonArray events = json.value("events").toArray();
  for (qsizetype e = 0; e < events.size(); ++e) {
    auto event = EventFrom(events.at(e));
    if (const auto* problem = std::get_if<std::string>(&event)) {
      return place + ", event " + std::to_string(e + 1) + ": " + *problem;
    }
    connection.events.push_back(std::get<CaptureEvent>(std::move(event)));
  }
  const QJsonObject end = json.value("end").toObject();
  if (end.value("by") != "router" && end.value("by") != "tool") {
    return place + ": an end that is not by the router or by the tool";
  }
  connection.end =
      end.value("by") == "router" ? CaptureConnection::End::Router : CaptureConnection::End::Tool;
  const std::optional<double> seconds = TimeOf(end.value("time"));
  if (!seconds) return place + ", end: " + TimeProblem(end.value("time"));
  connection.endSeconds = *seconds;
  return connection;
}

std::variant<CaptureRouter, std::string> RouterFrom(const QJsonValue& value,
                                                    const std::string& place) {
  const QJsonObject json = value.toObject();
  if (!value.isObject() || !json.value("router").isString() ||
      !json.value("connections").isArray()) {
    return place + ": a router without its name and connections";
  }
  CaptureRouter router;
  router.router = json.value("router").toString();
  const QJsonArray connections = json.value("connections").toArray();
  for (qsizetype c = 0; c < connections.size(); ++c) {
    auto connection =
        ConnectionFrom(connections.at(c), place + ", connection " + std::to_string(c + 1));
    if (const auto* problem = std::get_if<std::string>(&connection)) return *problem;
    router.connections.push_back(std::get<CaptureConnection>(std::move(connection)));
  }
  return router;
}

}  // namespace

std::variant<Capture, std::string> CaptureFromJson(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
  if (error.error != QJsonParseError::NoError || root.value("format") != "zentrova-capture") {
    return std::string("not a zentrova capture (written by --record)");
  }
  const QJsonValue version = root.value("version");
  if (!IsWholeNumber(version) || version.toDouble() < 1 ||
      version.toDouble() > kCaptureFormatVersion) {
    const QByteArray text = QJsonDocument(QJsonArray{version}).toJson(QJsonDocument::Compact);
    return "a capture of version " + text.mid(1).chopped(1).toStdString() +
           ", which this program does not read (it reads 1 to " +
           std::to_string(kCaptureFormatVersion) + ")";
  }
  Capture capture;
  capture.version = static_cast<int>(version.toDouble());
  capture.tool = root.value("tool").toString();
  capture.command = root.value("command").toString();
  for (const QJsonValue option : root.value("options").toArray()) {
    capture.options << option.toString();
  }
  const QJsonObject image = root.value("image").toObject();
  capture.imageName = image.value("name").toString();
  if (IsWholeNumber(image.value("length")) && image.value("length").toDouble() >= 0 &&
      image.value("length").toDouble() <= static_cast<double>(kLargestImage)) {
    capture.imageLength = static_cast<std::uint64_t>(image.value("length").toDouble());
  }
  capture.imageSha256 = image.value("sha256").toString().toLatin1();
  if (!root.value("routers").isArray()) return std::string("a capture without its routers");
  const QJsonArray routers = root.value("routers").toArray();
  for (qsizetype r = 0; r < routers.size(); ++r) {
    auto router = RouterFrom(routers.at(r), "router " + std::to_string(r + 1));
    if (const auto* problem = std::get_if<std::string>(&router)) return *problem;
    capture.routers.push_back(std::get<CaptureRouter>(std::move(router)));
  }
  if (capture.routers.empty()) return std::string("a capture of no router");
  return capture;
}

}  // namespace zentrova
