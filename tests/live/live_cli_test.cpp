// SPDX-License-Identifier: GPL-3.0-or-later
// kestrova-cli reading a KISS server: JSON lines and limit changes come out as beacons arrive,
// SIGTERM ends the session with every line whole and the command's exit status,
// --no-reconnect ends with the server, an unreachable server is an error naming its address,
// and nothing is sent to the server.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "kiss_server.h"

using namespace kestrova;

namespace {

QByteArray Demo() {
  QFile f(qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/samples/demo.kss");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Cli() { return qEnvironmentVariable("KESTROVA_CLI"); }

QString Address(quint16 port) { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); }

// Every line a whole JSON object of a beacon.
int CountBeaconLines(const QByteArray& out) {
  QList<QByteArray> lines = out.split('\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  for (const QByteArray& line : lines) {
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject() || !doc.object().contains("values")) return -1;
  }
  return static_cast<int>(lines.size());
}

}  // namespace

class LiveCliTest : public QObject {
  Q_OBJECT

 private slots:
  void jsonUntilSigterm() {
    const QByteArray demo = Demo();
    QVERIFY(!demo.isEmpty());
    KissServer server;
    QVERIFY(server.Listen());
    QProcess cli;
    cli.start(Cli(), {"json", Address(server.Port())});
    QVERIFY(cli.waitForStarted());
    QTcpSocket* client = server.Client(1);
    QVERIFY(client);

    // The first half: its beacons come out while the session still runs.
    const qsizetype half = demo.indexOf(char(0xC0), demo.size() / 2);
    KissServer::Send(client, demo.left(half));
    QByteArray out;
    QVERIFY(WaitFor([&] {
      out += cli.readAllStandardOutput();
      return out.count('\n') >= 100;
    }));
    QCOMPARE(cli.state(), QProcess::Running);

    KissServer::Send(client, demo.mid(half));
    QVERIFY(WaitFor([&] {
      out += cli.readAllStandardOutput();
      return out.count('\n') == 307;  // every beacon of the demo recording
    }));
    cli.terminate();  // SIGTERM
    QVERIFY(cli.waitForFinished(kWaitMs));
    out += cli.readAllStandardOutput();
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(out.endsWith('\n'));
    QCOMPARE(CountBeaconLines(out), 307);
    QCOMPARE(server.Received(), 0);
  }

  // check prints each change as its beacon arrives and ends on SIGTERM with the status of
  // the worst state it saw.
  void checkUntilSigterm() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile limits(dir.filePath("limits.yaml"));
    QVERIFY(limits.open(QIODevice::WriteOnly));
    limits.write("eps_current_system: {red: [null, 400]}\n");  // the demo reaches 401 mA
    limits.close();
    KissServer server;
    QVERIFY(server.Listen());
    QProcess cli;
    cli.start(Cli(), {"check", "--limits", limits.fileName(), Address(server.Port())});
    QVERIFY(cli.waitForStarted());
    QTcpSocket* client = server.Client(1);
    QVERIFY(client);
    KissServer::Send(client, Demo());
    QByteArray out;
    QVERIFY(WaitFor([&] {
      out += cli.readAllStandardOutput();
      return out.count('\n') == 6;  // three times red and back
    }));
    QCOMPARE(cli.state(), QProcess::Running);
    QVERIFY2(out.startsWith("2020-11-14 09:18:23 AISTECHSAT-2 eps_current_system 401 mA "
                            "green -> red\n"),
             out.constData());
    cli.terminate();
    QVERIFY(cli.waitForFinished(kWaitMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 4);
    QCOMPARE(cli.readAllStandardError(), QByteArray());
  }

  void summaryWhenTheServerCloses() {
    KissServer server;
    QVERIFY(server.Listen());
    QProcess cli;
    cli.start(Cli(), {"summary", "--no-reconnect", Address(server.Port())});
    QVERIFY(cli.waitForStarted());
    QTcpSocket* client = server.Client(1);
    QVERIFY(client);
    KissServer::Send(client, Demo());
    client->disconnectFromHost();
    QVERIFY(cli.waitForFinished(kWaitMs));
    QCOMPARE(cli.exitCode(), 0);
    const QString summary = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(
        summary.startsWith("source: " + Address(server.Port()) + "\nconnections: 1, errors: 0\n"),
        qPrintable(summary));
    QVERIFY2(summary.contains("\nbeacons: 307\n"), qPrintable(summary));
    QCOMPARE(server.Received(), 0);
  }

  // history import of a server: each beacon committed as it arrives, so another program
  // reads it while the session runs; SIGTERM ends it with exit status 0.
  void historyImportCommitsAsBeaconsArrive() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath("history.sqlite");
    const auto beacons = [&] {
      QProcess stats;
      stats.start(Cli(), {"history", "stats", "--json", "--history", history});
      if (!stats.waitForFinished(kWaitMs) || stats.exitCode() != 0) return -1;
      return QJsonDocument::fromJson(stats.readAllStandardOutput()).object()["beacons"].toInt();
    };
    const QByteArray demo = Demo();
    KissServer server;
    QVERIFY(server.Listen());
    QProcess cli;
    cli.start(Cli(), {"history", "import", "--history", history, Address(server.Port())});
    QVERIFY(cli.waitForStarted());
    QTcpSocket* client = server.Client(1);
    QVERIFY(client);

    const qsizetype half = demo.indexOf(char(0xC0), demo.size() / 2);
    KissServer::Send(client, demo.left(half));
    QVERIFY(WaitFor([&] { return beacons() >= 100; }));
    QCOMPARE(cli.state(), QProcess::Running);
    KissServer::Send(client, demo.mid(half));
    QVERIFY(WaitFor([&] { return beacons() == 307; }));

    cli.terminate();
    QVERIFY(cli.waitForFinished(kWaitMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.contains("307 beacons (307 new)"), qPrintable(out));
    QCOMPARE(beacons(), 307);
    QCOMPARE(server.Received(), 0);
  }

  void unreachableServer() {
    quint16 port = 0;
    {
      KissServer closed;  // a port that was free a moment ago
      QVERIFY(closed.Listen());
      port = closed.Port();
    }
    QProcess cli;
    cli.start(Cli(), {"json", "--no-reconnect", Address(port)});
    QVERIFY(cli.waitForFinished(kWaitMs));
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             "kestrova-cli: " + Address(port) + ": connection refused\n");
    QCOMPARE(cli.readAllStandardOutput(), QByteArray());
  }
};

QTEST_GUILESS_MAIN(LiveCliTest)
#include "live_cli_test.moc"
