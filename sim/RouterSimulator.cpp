/*
 * Plays the router's side of a download over TCP, with the faults a scenario asks for.
 * RouterSimulator accepts connections and holds what must outlive one of them: the switches still
 * needed, the image, the frames received and the clock started by a switch ack. Each connection
 * gets a SimSession, a state machine that is driven by arriving bytes and reports its end back to
 * the router. A normal download may thus span several sessions: query and switch on one, then
 * query, optional sectors, start and image batches on the next. The image buffer is shared by the
 * sessions, so it holds one download at a time.
 */
#include "sim/RouterSimulator.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "explain/ErrorWords.h"
#include "image/OutputFile.h"
#include "transfer/Frames.h"

namespace zentrova {

namespace {

// An empty image sends no byte after the start ack: its one (empty) batch is
// acknowledged when nothing has come for this long.
constexpr int kEmptyImageWaitMs = 200;
// Caps only the memory set aside in advance at 67108864 bytes, since the length is whatever the
// start frame announces. A longer image still fits, because the array grows as bytes arrive.
constexpr qint64 kMaxReserve = qint64{64} << 20;
// A flood is handed to the socket in pieces of this size, each when the one
// before has gone out, so the simulator's memory does not grow with it.
constexpr qint64 kFloodPiece = 64 * 1024;
constexpr qint64 kHugeReplyBytes = 1024 * 1024;
constexpr int kTrickleIntervalMs = 1000;

QString Hex(const QByteArray& frame) { return QString::fromLatin1(frame.toHex(' ')); }

}  // namespace

// One connection from the tool.
class SimSession : public QObject {
 public:
  // The session belongs to the router and the socket to the session, so deleting the session also
  // deletes its socket.
  SimSession(RouterSimulator& router, QTcpSocket* socket, int number)
      : QObject(&router), m_router(router), m_socket(socket), m_number(number) {
    socket->setParent(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // acks go out at once
    connect(socket, &QTcpSocket::readyRead, this, [this] { OnData(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { OnClosed(); });
    // Decided once per connection: with SilentAfterSwitch the connections that still have a switch
    // to make are answered, and those opened after the last switch are not.
    const SimScenario::Kind kind = router.m_scenario.kind;
    if (kind == SimScenario::Kind::Silent ||
        (kind == SimScenario::Kind::SilentAfterSwitch && router.m_switchesLeft == 0)) {
      m_expect = Expect::Silent;
    }
  }

 private:
  // What the session will accept next. The usual paths are Query, Switch, Done and Query,
  // SectorOrStart, Image, Done. In Done any further byte is a violation; in Silent bytes are only
  // counted and dropped.
  enum class Expect { Query, Switch, SectorOrStart, Image, Done, Silent };

  const SimScenario& Scenario() const { return m_router.m_scenario; }
  void Report(const QString& line) {
    m_router.Report(QStringLiteral("[%1] %2").arg(m_number).arg(line));
  }
  void Reply(const QByteArray& frame, const QString& what) {
    if (Scenario().kind == SimScenario::Kind::Trickle) {
      Trickle(frame);
    } else {
      m_socket->write(frame);
    }
    Report(what + QStringLiteral(" (") + Hex(frame) + QStringLiteral(")"));
  }

  // `count` bytes of `value` (negative: until the connection closes), handed
  // to the socket as it drains.
  void Flood(qint64 count, char value) {
    // A count of 150000 goes out as pieces of 65536, 65536 and 18928 bytes. The count is set
    // before the first FloodMore(), which later runs again whenever the socket has written
    // something.
    m_floodLeft = count;
    m_floodByte = value;
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { FloodMore(); });
    FloodMore();
  }
  void FloodMore() {
    // Stops as soon as a full piece is waiting in the socket. A negative count is never reduced,
    // so only the connection's end stops that flood.
    while (m_floodLeft != 0 && m_socket->state() == QAbstractSocket::ConnectedState &&
           m_socket->bytesToWrite() < kFloodPiece) {
      const qint64 piece = m_floodLeft < 0 ? kFloodPiece : std::min(m_floodLeft, kFloodPiece);
      m_socket->write(QByteArray(piece, m_floodByte));
      if (m_floodLeft > 0) m_floodLeft -= piece;
    }
  }

  // The frame one byte a second, after whatever is still trickling.
  void Trickle(const QByteArray& frame) {
    m_trickle += frame;
    if (m_trickleTimer != nullptr) return;
    m_trickleTimer = new QTimer(this);
    connect(m_trickleTimer, &QTimer::timeout, this, [this] {
      if (m_trickle.isEmpty() || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_trickleTimer->stop();
        return;
      }
      m_socket->write(m_trickle.left(1));
      m_trickle.remove(0, 1);
    });
    m_trickleTimer->start(kTrickleIntervalMs);
  }
  // Only the first violation is kept, though each is reported. A kept violation makes OnClosed()
  // count the download as incomplete; the state is left to the caller to change.
  void Violation(const QString& what) {
    if (m_violation.isEmpty()) m_violation = what;
    Report(QStringLiteral("protocol violation: ") + what);
  }
  // The batch number matters in the Batch phase alone: with nakBatch 2, batch 1 is acknowledged
  // and batch 2 refused.
  bool NakHere(SimScenario::Phase phase, int batch = 0) const {
    return Scenario().kind == SimScenario::Kind::Nak && Scenario().nakPhase == phase &&
           (phase != SimScenario::Phase::Batch || Scenario().nakBatch == batch);
  }
  // Leaves the connection open after the refusal, so bytes the tool still sends are caught as a
  // violation in Done.
  void Nak(const QString& answering) {
    Reply(NakFrame(Scenario().nakCode), answering + QStringLiteral(" -> NAK"));
    m_expect = Expect::Done;
  }

  void OnData() {
    m_bytesSeen = true;
    // Image bytes go from the socket straight to the end of the image, a
    // batch at a time; frames and whatever follows them go through the buffer.
    while (m_expect == Expect::Image && m_buffer.isEmpty() && m_socket->bytesAvailable() > 0) {
      if (!ReadImage()) return;
    }
    m_buffer += m_socket->readAll();
    // One read may hold several frames, or a start frame with image bytes behind it, so the state
    // is looked at anew after each step. An incomplete frame stays in the buffer until more
    // arrives.
    for (;;) {
      switch (m_expect) {
        case Expect::Silent:
          Report(QStringLiteral("%1 bytes received, not answering").arg(m_buffer.size()));
          m_buffer.clear();
          return;
        case Expect::Done:
          if (!m_buffer.isEmpty())
            Violation(QStringLiteral("%1 bytes after the end").arg(m_buffer.size()));
          m_buffer.clear();
          return;
        case Expect::Image:
          if (m_buffer.isEmpty() || !ConsumeImage()) return;
          break;
        default:
          if (m_buffer.size() < kFrameSize) return;
          const QByteArray frame = m_buffer.left(kFrameSize);
          m_buffer.remove(0, kFrameSize);
          OnCommand(frame);
          break;
      }
    }
  }

  // Records the frame before judging it, so unexpected ones are listed too. A known frame in the
  // wrong state is as much a violation as an unknown one: a second query where a sector or start
  // is due gets a NAK.
  void OnCommand(const QByteArray& frame) {
    m_router.m_commands.append(frame);
    if (frame == QueryFrame() && m_expect == Expect::Query) {
      OnQuery();
    } else if (frame == SwitchFrame() && m_expect == Expect::Switch) {
      OnSwitch();
    } else if (IsCommandFrame(frame, kSectorCode) && m_expect == Expect::SectorOrStart) {
      OnSector(frame);
    } else if (IsCommandFrame(frame, kStartCode) && m_expect == Expect::SectorOrStart) {
      OnStart(frame);
    } else {
      Violation(QStringLiteral("unexpected frame ") + Hex(frame));
      Reply(NakFrame(NakBit(NakKind::CommandError)), QStringLiteral("unexpected frame -> NAK"));
      m_expect = Expect::Done;
    }
  }

  // The flag lives in the router, so a query fault strikes once in the simulator's life and not
  // once per connection. With one switch needed, the first connection is told status 1 and the one
  // after the switch status 2.
  void OnQuery() {
    const bool first = !m_router.m_firstQueryAnswered;
    m_router.m_firstQueryAnswered = true;
    if (first && FaultAtFirstQuery()) return;
    if (m_router.m_switchesLeft > 0) {
      Reply(StatusFrame(1, Swapped()), QStringLiteral("query -> status 1"));
      m_expect = Expect::Switch;
    } else {
      Reply(StatusFrame(2, Swapped()), QStringLiteral("query -> status 2"));
      m_expect = Expect::SectorOrStart;
    }
  }

  // True when the query has been dealt with here. False lets OnQuery() answer normally, as for a
  // NAK scenario aimed at a later phase.
  bool FaultAtFirstQuery() {
    QByteArray reply;
    switch (Scenario().kind) {
      case SimScenario::Kind::Short:
        // One byte less than a frame, which leaves the tool waiting for the rest.
        reply = StatusFrame(1).left(kFrameSize - 1);
        break;
      case SimScenario::Kind::BadClass:
        reply = QByteArray::fromHex("5204000000000000");
        break;
      case SimScenario::Kind::BadStatus:
        reply = QByteArray::fromHex("5205000300000000");
        break;
      case SimScenario::Kind::AckQuery:
        reply = AckFrame();
        break;
      case SimScenario::Kind::Nak:
        if (!NakHere(SimScenario::Phase::Query)) return false;
        Nak(QStringLiteral("query"));
        return true;
      case SimScenario::Kind::Junk:
        Report(QStringLiteral("query -> %1 bytes of 0x%2")
                   .arg(Scenario().junkCount)
                   .arg(Scenario().junkByte, 2, 16, QLatin1Char('0')));
        Flood(Scenario().junkCount, static_cast<char>(Scenario().junkByte));
        m_expect = Expect::Done;
        return true;
      case SimScenario::Kind::HugeReply:
        Reply(StatusFrame(1),
              QStringLiteral("query -> status 1, then %1 bytes of 0x00").arg(kHugeReplyBytes));
        Flood(kHugeReplyBytes, '\0');
        m_expect = Expect::Done;
        return true;
      default:
        return false;
    }
    Reply(reply, QStringLiteral("query -> fault"));
    m_expect = Expect::Done;
    return true;
  }

  bool Swapped() const { return Scenario().kind == SimScenario::Kind::SwappedStatus; }

  // The counter and the flag must be set before the close: the next connection's query reads the
  // one, and OnClosed() reads the other so that the restart does not count as a download's end.
  // disconnectFromHost() sends what the socket already holds before closing.
  void OnSwitch() {
    if (NakHere(SimScenario::Phase::Switch)) return Nak(QStringLiteral("switch"));
    Reply(AckFrame(), QStringLiteral("switch -> ack, restarting in download mode"));
    m_router.m_sinceSwitchAck.start();
    --m_router.m_switchesLeft;
    m_closedAfterSwitch = true;
    m_expect = Expect::Done;
    m_socket->disconnectFromHost();
  }

  // The state stays SectorOrStart after a status reply, so further sector frames may follow before
  // the start.
  void OnSector(const QByteArray& frame) {
    m_sectorSeen = true;
    const QString what =
        QStringLiteral("sector 0x%1").arg(FrameNumber(frame), 8, 16, QLatin1Char('0'));
    if (NakHere(SimScenario::Phase::Sector)) return Nak(what);
    if (Scenario().kind == SimScenario::Kind::AckSector) {
      Reply(AckFrame(), what + QStringLiteral(" -> ack"));
      m_expect = Expect::Done;
      return;
    }
    Reply(StatusFrame(3), what + QStringLiteral(" -> status 3"));
  }

  // The previous image is cleared only once the start is accepted; a refused start leaves it in
  // place.
  void OnStart(const QByteArray& frame) {
    m_length = FrameNumber(frame);
    const QString what = QStringLiteral("start %1 bytes").arg(m_length);
    if (Scenario().kind == SimScenario::Kind::Module && !m_sectorSeen) {
      Violation(QStringLiteral("start frame without a sector frame"));
      Reply(NakFrame(0x8000), what + QStringLiteral(" -> NAK"));
      m_expect = Expect::Done;
      return;
    }
    if (NakHere(SimScenario::Phase::Start)) return Nak(what);
    Reply(AckFrame(), what + QStringLiteral(" -> ack"));
    m_expect = Expect::Image;
    m_imageStarted = true;
    m_router.m_image.clear();
    m_router.m_image.reserve(std::min(m_length, kMaxReserve));
    m_batch = 1;
    m_batchStart = 0;
    if (m_length == 0) {
      QTimer::singleShot(kEmptyImageWaitMs, this, [this] {
        // Checked again when the timer fires, because bytes arriving meanwhile may have ended the
        // session's image phase.
        if (m_expect == Expect::Image && m_router.m_image.isEmpty()) BatchComplete();
      });
    }
  }

  // An offset from the start of the image, not a size. For two full batches and 10 bytes more, the
  // last end is the announced length itself.
  qint64 BatchEnd() const {
    return m_batchStart + std::min<qint64>(kBatchSize, m_length - m_batchStart);
  }

  // Reads image bytes from the socket up to the end of the current batch.
  // True while the image goes on.
  bool ReadImage() {
    QByteArray& image = m_router.m_image;
    const qint64 batchEnd = BatchEnd();
    if (image.size() >= batchEnd) return true;  // the buffer's path says what is wrong
    const qint64 at = image.size();
    // Never reads past the batch, so early bytes of the next one stay in the socket, where
    // AfterImageBytes() can notice them.
    const qint64 take = std::min<qint64>(m_socket->bytesAvailable(), batchEnd - at);
    image.resize(at + take);
    const qint64 read = m_socket->read(image.data() + at, take);
    // Cuts the array back to what was really read; an error's -1 counts as nothing, so no unfilled
    // bytes remain in the image.
    image.resize(at + std::max<qint64>(read, 0));
    if (read <= 0) return false;
    switch (AfterImageBytes(batchEnd)) {
      case ImageBytes::Closed:
        return false;
      case ImageBytes::InBatch:
        return true;
      case ImageBytes::BatchDone:
        // Completing a batch may also have finished the image or drawn a NAK, and then the state
        // is no longer Image.
        return m_expect == Expect::Image;
    }
    return false;
  }

  // Takes image bytes up to the end of the current batch. True when bytes
  // are left to look at.
  bool ConsumeImage() {
    // Handles image bytes that were read together with the start frame. Bytes left after the final
    // batch go round the loop in OnData() once more and are reported there as coming after the
    // end.
    QByteArray& image = m_router.m_image;
    const qint64 batchEnd = BatchEnd();
    if (image.size() >= batchEnd) {  // an empty image, or data beyond the announced length
      Violation(QStringLiteral("%1 bytes beyond the announced length").arg(m_buffer.size()));
      m_buffer.clear();
      m_expect = Expect::Done;
      return false;
    }
    const qint64 take = std::min<qint64>(m_buffer.size(), batchEnd - image.size());
    image.append(m_buffer.constData(), take);
    m_buffer.remove(0, take);
    return AfterImageBytes(batchEnd) == ImageBytes::BatchDone && !m_buffer.isEmpty();
  }

  // What the image's bytes so far mean: half of it (the closing scenario),
  // a whole batch, or neither yet.
  enum class ImageBytes { Closed, InBatch, BatchDone };
  ImageBytes AfterImageBytes(qint64 batchEnd) {
    QByteArray& image = m_router.m_image;
    // Rounds the half up: an image of 5 bytes is broken off at 3. Tested before the batch's end,
    // so a batch that reaches the half is not acknowledged.
    if (Scenario().kind == SimScenario::Kind::CloseMidImage && image.size() >= (m_length + 1) / 2) {
      Report(QStringLiteral("%1 of %2 bytes received: closing").arg(image.size()).arg(m_length));
      m_expect = Expect::Done;
      m_socket->disconnectFromHost();
      return ImageBytes::Closed;
    }
    if (image.size() < batchEnd) return ImageBytes::InBatch;
    // The tool has to wait for each acknowledgement, so bytes already here show that it did not.
    // The transfer still goes on, but can no longer count as complete.
    if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0) {
      Violation(
          QStringLiteral("batch %1: more bytes came before its acknowledgement").arg(m_batch));
    }
    BatchComplete();
    return ImageBytes::BatchDone;
  }

  // Also reached from the timer for an empty image, where received and announced length are both 0
  // and the image completes at once. A refused batch returns before m_complete can be set.
  void BatchComplete() {
    const qint64 received = m_router.m_image.size();
    const QString what =
        QStringLiteral("batch %1: %2 bytes").arg(m_batch).arg(received - m_batchStart);
    if (NakHere(SimScenario::Phase::Batch, m_batch)) return Nak(what);
    Reply(AckFrame(), what + QStringLiteral(" -> ack"));
    ++m_batch;
    m_batchStart = received;
    if (received == m_length) {
      Report(QStringLiteral("image complete: %1 bytes").arg(received));
      m_complete = true;
      m_expect = Expect::Done;
      if (Scenario().kind == SimScenario::Kind::FloodAfterFinish) {
        Report(QStringLiteral("sending without end"));
        Flood(-1, 'A');
      }
    }
  }

  void OnClosed() {
    if (m_closedAfterSwitch) {
      Report(QStringLiteral("connection closed for the restart"));
    } else {
      Report(QStringLiteral("connection closed"));
      // A connection that never sent a byte, such as a mere probe of the port, does not end a
      // download. One that sent anything does, even if it stopped after the query.
      if (m_bytesSeen) {
        m_router.SessionEnded(m_complete && m_violation.isEmpty() && m_imageStarted,
                              m_imageStarted);
      }
    }
    // Deferred because the socket, a child of this session, is still emitting the signal that led
    // here.
    deleteLater();
  }

  RouterSimulator& m_router;
  QTcpSocket* m_socket;
  int m_number;
  Expect m_expect = Expect::Query;
  QByteArray m_buffer;
  QString m_violation;
  bool m_bytesSeen = false;
  bool m_closedAfterSwitch = false;
  bool m_sectorSeen = false;
  bool m_imageStarted = false;
  bool m_complete = false;
  qint64 m_length = 0;
  // Offset in the image of the current batch's first byte.
  qint64 m_batchStart = 0;
  // Counts from 1 once the image has started.
  int m_batch = 0;
  qint64 m_floodLeft = 0;
  char m_floodByte = 0;
  QByteArray m_trickle;
  QTimer* m_trickleTimer = nullptr;
};

// The switch counter runs down across connections and is not reset, so after the last switch later
// downloads meet a router already in download mode.
RouterSimulator::RouterSimulator(const SimScenario& scenario, QObject* parent)
    : QObject(parent),
      m_scenario(scenario),
      m_server(new QTcpServer(this)),
      m_switchesLeft(scenario.SwitchesNeeded()) {
  connect(m_server, &QTcpServer::newConnection, this, &RouterSimulator::OnNewConnection);
}

RouterSimulator::~RouterSimulator() = default;

bool RouterSimulator::Listen(const QHostAddress& address, quint16 port) {
  if (m_server->listen(address, port)) return true;
  m_errorText = m_server->errorString();
  return false;
}

QHostAddress RouterSimulator::Address() const { return m_server->serverAddress(); }

quint16 RouterSimulator::Port() const { return m_server->serverPort(); }

void RouterSimulator::OnNewConnection() {
  while (QTcpSocket* socket = m_server->nextPendingConnection()) {
    ++m_connectionCount;
    QString line = QStringLiteral("[%1] connection from %2:%3")
                       .arg(m_connectionCount)
                       .arg(socket->peerAddress().toString())
                       .arg(socket->peerPort());
    // The tool must wait before it comes back after the switch: the time
    // it took, from the ack's sending to this connection's arrival.
    if (m_sinceSwitchAck.isValid()) {
      const qint64 gap = m_sinceSwitchAck.elapsed();
      m_reconnectGapsMs.append(gap);
      // Only the first connection after a switch ack is timed; later ones find the clock stopped.
      m_sinceSwitchAck.invalidate();
      line += QStringLiteral(", %1 ms after the switch ack").arg(gap);
    }
    Report(line);
    // Not kept in a variable: the router is its parent, and the session deletes itself when the
    // connection closes.
    new SimSession(*this, socket, m_connectionCount);
  }
}

// Saves before emitting, so a receiver of downloadEnded can already open the file. A failed save
// is only reported and does not change `complete`.
void RouterSimulator::SessionEnded(bool complete, bool imageStarted) {
  m_lastComplete = complete;
  // Only what a download delivered is saved: a conversation that never
  // reached the start frame has no image (a broken-off one keeps its part).
  if (!m_savePath.isEmpty() && imageStarted) {
    // Written aside and renamed into place: a reader never sees half a file.
    OutputFile file(QFile::encodeName(m_savePath).toStdString());
    if (file.Write(
            std::string_view(m_image.constData(), static_cast<std::size_t>(m_image.size()))) &&
        file.Commit()) {
      Report(QStringLiteral("saved %1 bytes to %2").arg(m_image.size()).arg(m_savePath));
    } else {
      Report(QStringLiteral("cannot save to %1: %2")
                 .arg(m_savePath, OutputErrorWords(file.Error(), Language::English)));
    }
  }
  Report(complete ? QStringLiteral("download complete") : QStringLiteral("download incomplete"));
  emit downloadEnded(complete);
}

}  // namespace zentrova
