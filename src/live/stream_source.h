// SPDX-License-Identifier: GPL-3.0-or-later
// Where a live session reads its KISS bytes from. A KISS server over TCP is one source; a
// serial TNC or the UDP port of a sound modem would be others, each a small class beside
// it, while the session keeps what every source needs (reconnecting, the connect and
// inactivity limits, arrival stamps, recording).
#pragma once

#include <QObject>
#include <QString>
#include <string>

namespace kestrova {

/// A source of bytes that a LiveSession opens, reads and closes again, once per attempt.
/// An attempt ends in opened() and, later, closed(); or in closed() alone when it fails.
/// The signals may come at any time after Open() has been called, even from inside it, and
/// none comes after Close().
class StreamSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  /// The source on status lines and in messages: "host:port", "/dev/ttyUSB0".
  virtual std::string Address() const = 0;
  /// Why the source can never be opened (no host, no port); empty when it can be tried.
  virtual std::string Unusable() const { return {}; }
  /// Starts an attempt, read-only: a TNC would transmit whatever it was sent.
  virtual void Open() = 0;
  /// Up to `size` bytes that have arrived (until Close(), also those that arrived before
  /// the source closed); 0 or less when none are waiting.
  virtual qint64 Read(char* data, qint64 size) = 0;
  /// Ends the attempt or the connection at once; bytes not read are dropped.
  virtual void Close() = 0;

 signals:
  /// The attempt succeeded: bytes may come.
  void opened();
  /// Bytes are waiting to be read.
  void readyRead();
  /// The attempt failed, or the open source ended, for `reason` (for status lines);
  /// `orderly` when the other end closed it in order, as a server closing the connection.
  void closed(const QString& reason, bool orderly);
};

}  // namespace kestrova
