// SPDX-License-Identifier: GPL-3.0-or-later
// A KISS server for the live tests, on 127.0.0.1: sends what a test tells it and counts
// every byte a client sends.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace kestrova {

inline constexpr int kWaitMs = 20000;  // a guard against a hang, never a speed check

// Runs the event loop until `done` holds; false after kWaitMs.
inline bool WaitFor(const std::function<bool()>& done) {
  QDeadlineTimer deadline(kWaitMs);
  QTimer wake;  // so a wait for nothing but the deadline still returns
  wake.start(50);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// A connection the client closes is deleted, so a test may open thousands one after
// another.
class KissServer {
 public:
  KissServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead,
                         [this, s] { received_ += s->readAll().size(); });
        QObject::connect(s, &QTcpSocket::disconnected, [this, s] {
          received_ += s->readAll().size();
          if (latest_ == s) latest_ = nullptr;
          s->deleteLater();
        });
        latest_ = s;
        ++accepted_;
      }
    });
  }
  bool Listen(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
  quint16 Port() const { return server_.serverPort(); }
  void StopListening() { server_.close(); }
  // The connection accepted as the n-th, once it is there and still open.
  QTcpSocket* Client(std::size_t n) {
    if (!WaitFor([&] { return accepted_ >= n; }) || accepted_ != n) return nullptr;
    return latest_;
  }
  static void Send(QTcpSocket* client, const QByteArray& bytes) {
    client->write(bytes);
    client->flush();
  }
  qint64 Received() const { return received_; }

 private:
  QTcpServer server_;  // owns the connections
  QTcpSocket* latest_ = nullptr;
  std::size_t accepted_ = 0;
  qint64 received_ = 0;
};

}  // namespace kestrova
