/*
 * Turns the JSON text of a capture into a Capture, or into a sentence naming the first problem
 * found. Control goes down one level at a time, from the document to its routers, their
 * connections and their events, and each level returns either its finished structure or a problem
 * text that ends the whole reading. The place of a problem is built on the way down, so the
 * message can point at one event. Header details such as the tool and the image are read leniently
 * and do not make a capture fail. The result holds copies, so it does not depend on the JSON text
 * afterwards.
 */
#include "sim/CaptureReader.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "sim/JsonSpans.h"
#include "transfer/Protocol.h"

namespace zentrova {

namespace {

using Kind = JsonSpan::Kind;
using Members = std::vector<std::pair<std::string, JsonSpan>>;

// The member `key` of `members` (the last of that name), or a Missing span.
JsonSpan Field(const Members& members, std::string_view key) {
  // The loop runs to the end instead of stopping at the first match, which is what makes the last
  // duplicate win.
  JsonSpan found;
  for (const auto& [name, value] : members) {
    if (name == key) found = value;
  }
  return found;
}

// The bytes written as hexadecimal text, blanks between them allowed. QByteArray::fromHex skips
// characters that are no digits instead of failing, so the result is turned back into text and
// compared: "0G" does not survive the round trip, nor does "ABC", which comes back as "0ABC". An
// empty text gives empty bytes, which EventFrom refuses itself.
std::optional<QByteArray> FromHex(const JsonSpan& value) {
  if (value.kind != Kind::String) return std::nullopt;
  const QByteArray text = QByteArray::fromStdString(value.String()).replace(' ', QByteArray());
  QByteArray bytes = QByteArray::fromHex(text);
  if (bytes.toHex().toUpper() != text.toUpper()) return std::nullopt;
  return bytes;
}

// True also for whole values written as 100.0 or 1e2. Once it has returned true, Number() holds a
// value, and the callers rely on that when they dereference it.
bool IsWholeNumber(const JsonSpan& value) {
  const std::optional<double> number = value.Number();
  return number && std::trunc(*number) == *number;
}

// Accepts lower-case digits only, so EventFrom lowers the text before it asks.
bool IsSha256(const QByteArray& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A time as a capture keeps it: seconds since the connection was made, at
// most kLongestCaptureSeconds. Nothing when it is no such time.
std::optional<double> TimeOf(const JsonSpan& value) {
  const std::optional<double> seconds = value.Number();
  // Written as a negated >=, the test would refuse a NaN as well as a negative number.
  if (!seconds || !(*seconds >= 0) || *seconds > kLongestCaptureSeconds) return std::nullopt;
  return seconds;
}

// Explains a value that TimeOf refused. Seventeen significant digits are enough to tell any two
// doubles apart, so a time just above the limit is not printed as the limit itself.
std::string TimeProblem(const JsonSpan& value) {
  if (!value.Number()) return "no time (seconds since the connection was made)";
  return "a time of " + QString::number(*value.Number(), 'g', 17).toStdString() +
         " s, where a capture holds times from 0 to " +
         std::to_string(static_cast<long long>(kLongestCaptureSeconds)) + " s (30 days)";
}

// The problem text carries no place; ConnectionFrom puts the router, connection and event numbers
// before it.
std::variant<CaptureEvent, std::string> EventFrom(const JsonSpan& value) {
  if (value.kind != Kind::Object) return std::string("an event that is no object");
  const Members json = value.Members();
  CaptureEvent event;
  const std::optional<double> seconds = TimeOf(Field(json, "time"));
  if (!seconds) return TimeProblem(Field(json, "time"));
  event.seconds = *seconds;
  const JsonSpan sent = Field(json, "sent");
  const JsonSpan received = Field(json, "received");
  const JsonSpan batch = Field(json, "batch");
  // A member counts as present whatever its value, even null, because only an absent one has the
  // kind Missing. Two kinds in one event are refused just like none, since it would be unclear
  // which to replay.
  const int kinds = static_cast<int>(sent.kind != Kind::Missing) +
                    static_cast<int>(received.kind != Kind::Missing) +
                    static_cast<int>(batch.kind != Kind::Missing);
  if (kinds != 1) return std::string("an event of no known kind (sent, received or batch)");
  if (batch.kind == Kind::Missing) {
    const bool isSent = sent.kind != Kind::Missing;
    event.kind = isSent ? CaptureEvent::Kind::Sent : CaptureEvent::Kind::Received;
    const auto bytes = FromHex(isSent ? sent : received);
    if (!bytes || bytes->isEmpty()) return std::string("bytes that are not hexadecimal");
    event.bytes = *bytes;
    return event;
  }
  event.kind = CaptureEvent::Kind::Batch;
  // The order matters: IsWholeNumber comes first so that the number may be dereferenced, and the
  // range is checked before the cast below, because converting a double that the integer type
  // cannot hold is undefined.
  if (!IsWholeNumber(batch) || *batch.Number() < 1 || *batch.Number() > kBatchSize) {
    return "a batch length that is no count from 1 to " + std::to_string(kBatchSize) + " bytes";
  }
  event.length = static_cast<std::uint64_t>(*batch.Number());
  const JsonSpan sha256 = Field(json, "sha256");
  // Upper-case digits in a capture are accepted by lowering them here. For a value that is no
  // string, String() is empty, and the kind is checked next.
  event.sha256 = QByteArray::fromStdString(sha256.String()).toLower();
  if (sha256.kind != Kind::String || !IsSha256(event.sha256)) {
    return std::string("a batch without its SHA-256 (64 hexadecimal digits)");
  }
  return event;
}

std::variant<CaptureConnection, std::string> ConnectionFrom(const JsonSpan& value,
                                                            const std::string& place) {
  if (value.kind != Kind::Object) return place + ": a connection that is no object";
  const Members json = value.Members();
  const JsonSpan events = Field(json, "events");
  if (events.kind != Kind::Array) return place + ": a connection without its events";
  CaptureConnection connection;
  const std::vector<JsonSpan> elements = events.Elements();
  connection.events.reserve(elements.size());
  for (std::size_t e = 0; e < elements.size(); ++e) {
    auto event = EventFrom(elements[e]);
    if (const auto* problem = std::get_if<std::string>(&event)) {
      // Places count from 1 and grow on the way down, so a message reads like "router 1,
      // connection 2, event 3: bytes that are not hexadecimal".
      return place + ", event " + std::to_string(e + 1) + ": " + *problem;
    }
    connection.events.push_back(std::get<CaptureEvent>(std::move(event)));
  }
  // A missing or wrongly typed "end" gives an empty member list, so `by` is then Missing and the
  // check below refuses it; no separate test of "end" is needed.
  const Members end = Field(json, "end").Members();
  const std::string by = Field(end, "by").String();
  if (Field(end, "by").kind != Kind::String || (by != "router" && by != "tool")) {
    return place + ": an end that is not by the router or by the tool";
  }
  connection.end = by == "router" ? CaptureConnection::End::Router : CaptureConnection::End::Tool;
  const std::optional<double> seconds = TimeOf(Field(end, "time"));
  if (!seconds) return place + ", end: " + TimeProblem(Field(end, "time"));
  connection.endSeconds = *seconds;
  return connection;
}

std::variant<CaptureRouter, std::string> RouterFrom(const JsonSpan& value,
                                                    const std::string& place) {
  // A value that is no object has no members, so it fails the check of name and connections below.
  const Members json = value.Members();
  const JsonSpan name = Field(json, "router");
  const JsonSpan connections = Field(json, "connections");
  if (name.kind != Kind::String || connections.kind != Kind::Array) {
    return place + ": a router without its name and connections";
  }
  CaptureRouter router;
  router.router = QString::fromStdString(name.String());
  const std::vector<JsonSpan> elements = connections.Elements();
  for (std::size_t c = 0; c < elements.size(); ++c) {
    auto connection = ConnectionFrom(elements[c], place + ", connection " + std::to_string(c + 1));
    // The text already holds its full place, so it goes up unchanged.
    if (const auto* problem = std::get_if<std::string>(&connection)) return *problem;
    router.connections.push_back(std::get<CaptureConnection>(std::move(connection)));
  }
  return router;
}

// Fills in what describes the capture. Absent or wrongly typed texts become empty, and an image
// length that is no whole number from 0 to kLargestImage leaves the field as Capture initialises
// it.
void ReadHeader(const Members& root, Capture& capture) {
  capture.tool = QString::fromStdString(Field(root, "tool").String());
  capture.command = QString::fromStdString(Field(root, "command").String());
  for (const JsonSpan& option : Field(root, "options").Elements()) {
    capture.options << QString::fromStdString(option.String());
  }
  const Members image = Field(root, "image").Members();
  capture.imageName = QString::fromStdString(Field(image, "name").String());
  const JsonSpan length = Field(image, "length");
  if (IsWholeNumber(length) && *length.Number() >= 0 &&
      *length.Number() <= static_cast<double>(kLargestImage)) {
    capture.imageLength = static_cast<std::uint64_t>(*length.Number());
  }
  capture.imageSha256 = QByteArray::fromStdString(Field(image, "sha256").String());
}

}  // namespace

std::variant<Capture, std::string> CaptureFromJson(const QByteArray& json) {
  // Read in place, never as a document tree: that takes ten times the text.
  const std::optional<JsonSpan> document =
      ParseJson(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
  // Text that is no JSON gives an empty member list and so ends in the same message as JSON of
  // another format. The spans in `root` point into `json`, which must stay alive and unchanged
  // until this function returns.
  const Members root = document ? document->Members() : Members{};
  const JsonSpan format = Field(root, "format");
  if (format.kind != Kind::String || format.String() != "zentrova-capture") {
    return std::string("not a zentrova capture (written by --record)");
  }
  const JsonSpan version = Field(root, "version");
  // The version is settled before anything else is read, so a capture in a newer layout is refused
  // for its version and not for some detail of that layout.
  if (!IsWholeNumber(version) || *version.Number() < 1 ||
      *version.Number() > kCaptureFormatVersion) {
    constexpr std::size_t kLongestQuote = 40;
    // Quoted as written in the file, whatever kind of value it is, and cut to 40 bytes so that a
    // huge value does not fill the message.
    const std::string_view text = version.kind == Kind::Missing ? "none" : version.text;
    return "a capture of version " + std::string(text.substr(0, kLongestQuote)) +
           (text.size() > kLongestQuote ? "..." : "") +
           ", which this program does not read (it reads 1 to " +
           std::to_string(kCaptureFormatVersion) + ")";
  }
  Capture capture;
  capture.version = static_cast<int>(*version.Number());
  ReadHeader(root, capture);
  const JsonSpan routers = Field(root, "routers");
  if (routers.kind != Kind::Array) return std::string("a capture without its routers");
  const std::vector<JsonSpan> elements = routers.Elements();
  for (std::size_t r = 0; r < elements.size(); ++r) {
    auto router = RouterFrom(elements[r], "router " + std::to_string(r + 1));
    if (const auto* problem = std::get_if<std::string>(&router)) return *problem;
    capture.routers.push_back(std::get<CaptureRouter>(std::move(router)));
  }
  // RunReplay depends on this: its event loop ends when the last router reports, and with no
  // router nothing would ever report.
  if (capture.routers.empty()) return std::string("a capture of no router");
  return capture;
}

}  // namespace zentrova
