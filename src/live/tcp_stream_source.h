// SPDX-License-Identifier: GPL-3.0-or-later
// KISS over TCP from a station's server: gr-satellites' KISS server, a TNC or a sound modem.
#pragma once

#include <QString>

#include "stream_source.h"

class QTcpSocket;

namespace kestrova {

/// A KISS server at `host`:`port`, one TCP connection per attempt, with keep-alive tuned to
/// find a dead link within minutes.
class TcpStreamSource : public StreamSource {
 public:
  TcpStreamSource(const QString& host, quint16 port, QObject* parent = nullptr);
  ~TcpStreamSource() override;

  std::string Address() const override;
  std::string Unusable() const override;
  void Open() override;
  qint64 Read(char* data, qint64 size) override;
  void Close() override;

 private:
  QString host_;
  quint16 port_;
  QTcpSocket* socket_ = nullptr;
};

}  // namespace kestrova
