// SPDX-License-Identifier: GPL-3.0-or-later
// The window in a live session against a KISS server of the test's own: beacons fill the
// stores and the panel as they arrive, the record browser follows the newest record unless
// moved back, a full store keeps the newest 1000, loads are refused while connected, the
// exports take the session's name, the indicator tells the state, and nothing is sent to
// the server.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "commands/export_commands.h"
#include "commands/live_command.h"
#include "commands/load_command.h"
#include "gui_test_support.h"
#include "history/history_feed.h"
#include "history/history_store.h"
#include "kiss_server.h"
#include "live_session.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

QByteArray Demo() {
  QFile f(qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/samples/demo.kss");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Type-1 beacons whose Boot Count (parameter 1) counts from `first`, each after a receive
// time.
QByteArray Type1Beacons(int count, int first) {
  QList<QByteArray> frames;
  for (int k = 0; k < count; ++k) {
    QByteArray beacon = BeaconFrame(1, demo::kLume1);
    PutBigEndian(beacon, 35, static_cast<quint64>(first + k), 2);
    frames << ReceiveTimeFrame("2026-12-13 10:00:00") << beacon;
  }
  return Kiss(frames);
}

QString LiveLabel(const MainWindow& w) {
  const auto* label = w.findChild<QLabel*>("liveIndicator");
  return label ? label->text() : QString();
}

double BootCountShown(const MainWindow& w) { return Panel(w)->ValueBox(1)->text().toDouble(); }

// A window connected to a server of its own.
struct LiveFixture {
  LiveFixture() {
    f.window->SetKeyStateSource(&keys);
    server.Listen();
  }
  MainWindow& w() { return *f.window; }
  bool Connect(const QString& recordPath = {}) {
    if (!w().Live()->ConnectTo({{"127.0.0.1", server.Port()}, recordPath})) return false;
    client = server.Client(++connections);
    return client &&
           WaitFor([&] { return w().Live()->Session().State() == LiveState::kConnected; });
  }
  // Sends `bytes` and waits until the type-`type` store has counted `count` beacons and the
  // panel has caught up.
  bool SendAndWait(const QByteArray& bytes, int type, std::int64_t count) {
    KissServer::Send(client, bytes);
    return WaitFor([&] { return w().State().Store(type).Count() == count; }) && WaitFor([&] {
             return RecordCounter(w())->text().endsWith(QStringLiteral("/ %1").arg(
                 w().State().Store(BeaconTypeOf(w().SelectedParameter())).StoredCount()));
           });
  }
  WindowFixture f;
  ScriptedKeys keys;
  KissServer server;
  QTcpSocket* client = nullptr;
  std::size_t connections = 0;
};

}  // namespace

class LiveWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void beaconsArriveOnThePanel() {
    LiveFixture p;
    MainWindow& w = p.w();
    Panel(w)->Selector(1)->click();  // Boot Count, a type-1 parameter
    QVERIFY(p.Connect());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(p.server.Port());
    QVERIFY2(LiveLabel(w).startsWith(address + QString::fromUtf8(" \u2014 connected")),
             qPrintable(LiveLabel(w)));
    QVERIFY(StatusLine(w)->text().startsWith("Reading " + address));

    QVERIFY(p.SendAndWait(Demo(), 1, 62));
    QCOMPARE(w.State().Store(3).Count(), 63);  // every type, as a load of the file would
    QTRY_COMPARE(RecordCounter(w)->text(), QString("#62 / 62"));  // the newest record
    QCOMPARE(Panel(w)->ValueBox(1)->text(),
             QString::number(w.State().Store(1).Records().back().Values[1]));
    QCOMPARE(w.Live()->Session().Counters().frames, 376u);  // data frames, not receive times
    QTRY_VERIFY2(LiveLabel(w).contains(", 376 frames, last "), qPrintable(LiveLabel(w)));
    QCOMPARE(w.findChild<QLabel*>("liveIndicator")->toolTip(),
             QString("This session: 376 frames, 307 beacons, 0 errors (0 failed connection "
                     "attempts, 0 connections lost)"));
    const QStringList summary = [&] {
      QStringList lines;
      for (int i = SummaryList(w)->count() - 5; i < SummaryList(w)->count(); ++i)
        lines << SummaryList(w)->item(i)->text();
      return lines;
    }();
    QCOMPARE(summary,
             QStringList({"type 1: 62", "type 2: 61", "type 3: 63", "type 4: 60", "type 5: 61"}));

    w.Live()->Disconnect();
    QCOMPARE(LiveLabel(w), QString("disconnected"));
    QVERIFY(!w.Live()->Active());
    QCOMPARE(w.State().Store(1).StoredCount(), 62);  // the stores keep what arrived
    QCOMPARE(p.server.Received(), 0);
  }

  // A session starts from empty stores: nothing the load before it held is shown as current.
  void sessionShowsNothingOfTheLoadBefore() {
    LiveFixture p;
    MainWindow& w = p.w();
    w.Loader()->LoadPaths({qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/samples/demo.kss"});
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2020-11-14 09:12:05"));
    QVERIFY(!Panel(w)->ValueBox(28)->text().isEmpty());
    QVERIFY(p.Connect());
    QVERIFY(p.SendAndWait(Type1Beacons(1, 500), 1, 1));
    QTRY_COMPARE(Panel(w)->ValueBox(1)->text(), QString("500"));
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2026-12-13 10:00:00"));
    for (const int index : {28, 93, 127, 158}) {  // types 2 to 5 sent nothing yet
      QCOMPARE(Panel(w)->ValueBox(index)->text(), QString());
    }
    Panel(w)->Selector(127)->click();
    QCOMPARE(LabelText(w, "Label10"), QString());
    QCOMPARE(LabelText(w, "Label5"), QString());
  }

  // A session's beacons go into the history as they arrive: each frame once, from
  // tcp://HOST:PORT; the same frames sent again add nothing.
  void sessionIsRecorded() {
    LiveFixture p;
    MainWindow& w = p.w();
    w.OpenHistory(p.f.folder.filePath("history.sqlite"), true);
    QVERIFY(p.Connect());
    QVERIFY(p.SendAndWait(Demo(), 1, 62));
    HistoryStore* store = w.History()->Store();
    QTRY_COMPARE(store->Stats()->frames, 376);
    QVERIFY(p.SendAndWait(Demo(), 1, 124));
    QTRY_COMPARE(store->Stats()->receptions, 376);  // the same receive times
    QCOMPARE(store->Stats()->frames, 376);
    w.Live()->Disconnect();
  }

  // On the newest record the browser follows new ones; moved back, it keeps its record.
  void browserFollowsOrStays() {
    LiveFixture p;
    MainWindow& w = p.w();
    Panel(w)->Selector(1)->click();
    QVERIFY(p.Connect());
    QVERIFY(p.SendAndWait(Type1Beacons(10, 1), 1, 10));
    QTRY_COMPARE(BootCountShown(w), 10.0);
    QVERIFY(p.SendAndWait(Type1Beacons(5, 11), 1, 15));
    QTRY_COMPARE(RecordCounter(w)->text(), QString("#15 / 15"));
    QCOMPARE(BootCountShown(w), 15.0);

    RecordBrowser(w)->setValue(4);
    QCOMPARE(BootCountShown(w), 4.0);
    QVERIFY(p.SendAndWait(Type1Beacons(5, 16), 1, 20));
    QTRY_COMPARE(RecordCounter(w)->text(), QString("#4 / 20"));
    QCOMPARE(BootCountShown(w), 4.0);
  }

  // Past 1000 beacons a store keeps the newest 1000, and a browser moved back keeps showing
  // the record it stood at until that one drops out.
  void fullStoreKeepsTheNewest() {
    LiveFixture p;
    MainWindow& w = p.w();
    Panel(w)->Selector(1)->click();
    QVERIFY(p.Connect());
    QVERIFY(p.SendAndWait(Type1Beacons(1000, 1), 1, 1000));
    RecordBrowser(w)->setValue(500);
    QCOMPARE(BootCountShown(w), 500.0);
    QVERIFY(p.SendAndWait(Type1Beacons(200, 1001), 1, 1200));
    const auto records = w.State().Store(1).Records();
    QCOMPARE(records.size(), std::size_t{1000});
    QCOMPARE(records.front().Values[1], 201.0);
    QCOMPARE(records.back().Values[1], 1200.0);
    QTRY_COMPARE(RecordCounter(w)->text(), QString("#300 / 1000"));
    QCOMPARE(BootCountShown(w), 500.0);
    QTRY_COMPARE(SummaryList(w)->item(SummaryList(w)->count() - 5)->text(),
                 QString("type 1: 1200 (1000 kept)"));
  }

  // Loads are refused while connected, with a word why; closing the window disconnects.
  void loadsRefusedWhileConnected() {
    LiveFixture p;
    MainWindow& w = p.w();
    QVERIFY(p.Connect());
    QVERIFY(p.SendAndWait(Type1Beacons(3, 1), 1, 3));
    const QString file = p.f.folder.filePath("pass.kss");
    QVERIFY(WriteBytes(file, Type1Beacons(7, 100)));
    w.Loader()->LoadPaths({file});
    QVERIFY(StatusLine(w)->text().contains("disconnect before opening files"));
    QCOMPARE(w.State().Store(1).Count(), 3);
    w.close();
    QVERIFY(!w.Live()->Active());
    QCOMPARE(p.server.Received(), 0);
  }

  // The exports are named after the recording, else after the last file read, else after
  // the session's start in the documents folder; they write the records held.
  void exportNames() {
    LiveFixture p;
    MainWindow& w = p.w();
    QVERIFY(p.Connect());
    // In a folder that exists: the documents folder where there is one, else the home folder.
    const QFileInfo proposed(w.CurrentInputPath());
    QVERIFY2(proposed.fileName().startsWith("live-") && proposed.dir().exists(),
             qPrintable(w.CurrentInputPath()));
    w.Live()->Disconnect();

    const QString recording = p.f.folder.filePath("pass 1.kss");
    QVERIFY(p.Connect(recording));
    QCOMPARE(w.CurrentInputPath(), QDir::toNativeSeparators(recording));
    QVERIFY(p.SendAndWait(Type1Beacons(4, 1), 1, 4));
    w.Exports()->WriteTlmFile();
    QCOMPARE(StatusLine(w)->text(), p.f.folder.filePath("pass 1.tlm") + " has been written");
    w.Live()->Disconnect();

    // The recording reads back as the same records.
    const std::vector<TelemetryRecord> live(w.State().Store(1).Records().begin(),
                                            w.State().Store(1).Records().end());
    w.Loader()->LoadPaths({recording});
    QCOMPARE(w.State().Store(1).StoredCount(), 4);
    for (int i = 0; i < 4; ++i) {
      QVERIFY(w.State().Store(1).Records()[static_cast<std::size_t>(i)].Values ==
              live[static_cast<std::size_t>(i)].Values);
    }
  }

  // The dialog reads HOST:PORT, proposes a recording and offers the last five servers.
  void connectDialogAndHistory() {
    struct Case {
      const char* text;
      bool valid;
      const char* host;
      int port;
    };
    const Case cases[] = {{"127.0.0.1:8100", true, "127.0.0.1", 8100},
                          {" localhost:8001 ", true, "localhost", 8001},
                          {"[::1]:8100", true, "::1", 8100},
                          {"station.example.org", true, "station.example.org", 8100},
                          {"", false, "", 0},
                          {"127.0.0.1:99999", false, "", 0},
                          {"::1:8100", false, "", 0}};
    for (const Case& c : cases) {
      const auto parsed = ParseServerAddress(c.text);
      QCOMPARE(parsed.has_value(), c.valid);
      if (!parsed) continue;
      QCOMPARE(QString::fromStdString(parsed->host), QString(c.host));
      QCOMPARE(int(parsed->port), c.port);
    }

    LiveFixture p;
    MainWindow& w = p.w();
    const QString settings = p.f.folder.filePath("window.ini");
    w.SetWindowStateFile(settings);
    QStringList offered;
    QString proposed;
    w.Live()->SetChooser([&](QWidget*, const QStringList& history, const QString& recording) {
      offered = history;
      proposed = recording;
      return std::optional<LiveRequest>();  // cancelled
    });
    for (int port = 9001; port <= 9007; ++port) {
      QVERIFY(w.Live()->ConnectTo({{"127.0.0.1", static_cast<std::uint16_t>(port)}, {}}));
      w.Live()->Disconnect();
    }
    w.Live()->Connect();
    QCOMPARE(offered, QStringList({"127.0.0.1:9007", "127.0.0.1:9006", "127.0.0.1:9005",
                                   "127.0.0.1:9004", "127.0.0.1:9003"}));
    QVERIFY2(QFileInfo(proposed).fileName().startsWith("live-") && proposed.endsWith(".kss"),
             qPrintable(proposed));
    QCOMPARE(QSettings(settings, QSettings::IniFormat).value("live/servers").toStringList(),
             offered);

    ConnectDialog dialog(&w, offered, proposed);
    QVERIFY(dialog.Request().has_value());
    QCOMPARE(int(dialog.Request()->server.port), 9007);
    QVERIFY(dialog.Request()->recordPath.isEmpty());
  }
};

QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
