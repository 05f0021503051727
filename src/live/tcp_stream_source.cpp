// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcp_stream_source.h"

#include <QTcpSocket>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "stream/tcp_source.h"

namespace kestrova {

namespace {

QString ReasonText(QAbstractSocket::SocketError error, const QString& qtText) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return QStringLiteral("connection refused");
    case QAbstractSocket::RemoteHostClosedError:
      return QStringLiteral("closed by the server");
    case QAbstractSocket::HostNotFoundError:
      return QStringLiteral("host not found");
    case QAbstractSocket::SocketTimeoutError:
      return QStringLiteral("timed out");
    case QAbstractSocket::NetworkError:
      return QStringLiteral("network error");
    default:
      return qtText;
  }
}

// The system's keep-alive starts probing after two hours of silence; a station wants a
// dead link found within minutes (60 s silent, then 3 probes 10 s apart).
void TuneKeepAlive(QTcpSocket& socket) {
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(Q_OS_LINUX)
  const auto fd = static_cast<int>(socket.socketDescriptor());
  if (fd < 0) return;
  const int idle = 60, interval = 10, probes = 3;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
#endif
}

}  // namespace

TcpStreamSource::TcpStreamSource(const QString& host, quint16 port, QObject* parent)
    : StreamSource(parent), host_(host), port_(port) {}

TcpStreamSource::~TcpStreamSource() { Close(); }

std::string TcpStreamSource::Address() const { return HostPortText(host_.toStdString(), port_); }

std::string TcpStreamSource::Unusable() const {
  if (host_.isEmpty()) return "no host";
  if (port_ == 0) return "no port";
  return {};
}

void TcpStreamSource::Open() {
  Close();
  socket_ = new QTcpSocket(this);
  QTcpSocket* const socket = socket_;
  connect(socket, &QTcpSocket::connected, this, [this, socket] {
    TuneKeepAlive(*socket);
    emit opened();
  });
  connect(socket, &QTcpSocket::readyRead, this, &StreamSource::readyRead);
  // A connection's end may be told twice (an error, then the disconnection); the session
  // closes the source at the first, which cuts the socket off before the second.
  connect(socket, &QAbstractSocket::errorOccurred, this,
          [this, socket](QAbstractSocket::SocketError error) {
            emit closed(ReasonText(error, socket->errorString()),
                        error == QAbstractSocket::RemoteHostClosedError);
          });
  connect(socket, &QTcpSocket::disconnected, this,
          [this] { emit closed(QStringLiteral("closed by the server"), true); });
  // Opened read-only: nothing can be written to the server by mistake.
  socket->connectToHost(host_, port_, QIODevice::ReadOnly);
}

qint64 TcpStreamSource::Read(char* data, qint64 size) {
  return socket_ ? socket_->read(data, size) : -1;
}

// Called from the socket's own signals too, so the socket goes later, with its signals cut
// off now.
void TcpStreamSource::Close() {
  if (!socket_) return;
  QTcpSocket* socket = socket_;
  socket_ = nullptr;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

}  // namespace kestrova
