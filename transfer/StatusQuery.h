#pragma once

// One look at a router: connects as a transfer connects (the same socket,
// the same causes when no connection is made), sends the query frame, reads
// the one reply and closes. Nothing else is ever sent: no switch, no start,
// no sector frame, so asking leaves the router as it was.

#include <QObject>
#include <QTimer>
#include <functional>

#include "transfer/CClntSocket.h"
#include "transfer/Outcome.h"
#include "transfer/RouterAddress.h"

namespace zentrova {

// How a query ends:
//   Finished        the router answered status 1 or 2: `reply`
//   UnknownStatus   status 3 (which answers the sector frame only) or a status
//                   of no known kind: `reply`
//   UnexpectedAck   an ack: `reply`
//   Nak             the router refused the query: `nakCode`, `reply`
//   UnknownClass    a reply of no known class: `reply`
//   ShortReply, RouterClosed, NoReply
//                   no whole reply: fewer than 8 bytes, a close, or silence
//                   for the timeout's `number` seconds
//   ConnectFailed   no connection: `error`, `systemText`, `number` seconds
//   Closed          the run was interrupted before the router answered
// Every one of them has `state` 1: the query is the first step of a transfer.
class StatusQuery : public QObject {
 public:
  using Connected = std::function<void()>;
  using Ended = std::function<void(const Outcome& outcome)>;

  // `timeoutSeconds` bounds the connection attempt and the wait for the
  // reply (0: no limit). `connected` is told when the connection is made,
  // `ended` once, when the query has ended.
  StatusQuery(int timeoutSeconds, Connected connected, Ended ended);
  ~StatusQuery() override;
  StatusQuery(const StatusQuery&) = delete;
  StatusQuery& operator=(const StatusQuery&) = delete;

  // Begins; the query ends later, from the event loop (never inside Start).
  // The connection goes to the router's resolved address; a host that did
  // not resolve is looked up again, and its failure is the cause.
  void Start(const RouterAddress& router);
  // The orderly close of an interrupted run: the send direction shut, what
  // the router still sends drained (at most CTransfer::kDrainLimitMs), and
  // the ending Closed unless the query had ended.
  void Close();

 private:
  void Connect(const QString& address);
  void OnConnected(bool connected);
  void OnReceive();
  void OnTimeout();
  void ConnectFailed(const ConnectFailure& failure);
  // The ending, told once; the connection is gone by then.
  void End(const Outcome& outcome);
  void DropConnection();

  int m_timeoutSeconds;
  Connected m_connected;
  Ended m_ended;
  quint16 m_port = 0;
  CClntSocket* m_socket = nullptr;  // a child of this query, from the attempt on
  QTimer m_replyTimer;
  bool m_over = false;
};

}  // namespace zentrova
