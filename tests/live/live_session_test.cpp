// SPDX-License-Identifier: GPL-3.0-or-later
// Live sessions against a KISS server run by the test on 127.0.0.1: the records of a
// stream split anywhere are those of the file, a server that drops the connection inside
// a frame and comes back yields no half frame, frames without a receive time carry their
// arrival time, recordings read back the same, stores roll past 1000 beacons, and not one
// byte goes to the server. Then sessions over a source the test plays by hand: any source
// works, an attempt nothing answers times out, and the waits between attempts.
#include "live_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kiss/kiss_reader.h"
#include "kiss/kiss_writer.h"
#include "kiss_server.h"
#include "stream/live_status.h"
#include "stream_source.h"

using namespace kestrova;

namespace {

// What a window or the CLI would take from the reader.
class CollectingSink : public ReaderSink {
 public:
  void OnLogLine(std::string_view line) override { logLines.emplace_back(line); }
  void OnReceiveTime(std::string_view rx) override { receiveTimes.emplace_back(rx); }
  std::vector<std::string> logLines;
  std::vector<std::string> receiveTimes;
};

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

std::string Frame(std::initializer_list<std::uint8_t> head, std::size_t fill, std::uint8_t value) {
  std::vector<std::uint8_t> f(head);
  f.insert(f.end(), fill, value);
  std::string out;
  AppendKissFrame(out, f);
  return out;
}

// The unescaped bytes of a beacon: the header of `type`, then `body` bytes of `value`.
std::vector<std::uint8_t> BeaconBytes(int type, std::size_t body, std::uint8_t value) {
  std::vector<std::uint8_t> b = {0x00,
                                 0x82,
                                 0xF3,
                                 0x9D,
                                 0x00,
                                 0x04,
                                 0x11,
                                 0xD3,
                                 0x00,
                                 0x0E,
                                 0x08,
                                 0x01,
                                 0xFF,
                                 0xFF,
                                 0x00,
                                 0x8C,
                                 0x10,
                                 0x03,
                                 0x19,
                                 0x89,
                                 0x67,
                                 0x03,
                                 0xE8,
                                 0x00,
                                 0x07,
                                 0x00,
                                 0x00,
                                 0x00,
                                 0x32,
                                 0x00,
                                 static_cast<std::uint8_t>(type)};
  b.insert(b.end(), body, value);
  return b;
}

std::string Beacon(int type, std::size_t body = 140, std::uint8_t value = 0x21) {
  std::string out;
  AppendKissFrame(out, BeaconBytes(type, body, value));
  return out;
}

std::string RxText(std::string_view text) {
  std::string out;
  AppendReceiveTimeFrame(out, text);
  return out;
}

// The first difference between two decoder states' stores, or an empty text.
QString StoresDiffer(const DecoderState& got, const DecoderState& expected) {
  for (int t = 1; t <= kBeaconTypeCount; ++t) {
    const RecordStore& a = got.Store(t);
    const RecordStore& b = expected.Store(t);
    if (a.Count() != b.Count()) {
      return QStringLiteral("type %1: %2 beacons, expected %3")
          .arg(t)
          .arg(a.Count())
          .arg(b.Count());
    }
    for (int n = 1; n <= a.StoredCount(); ++n) {
      const TelemetryRecord& x = *a.Slot(n);
      const TelemetryRecord& y = *b.Slot(n);
      if (x.Values != y.Values || x.RxTimestamp != y.RxTimestamp ||
          x.ObcTimestamp != y.ObcTimestamp || x.SwVersion != y.SwVersion ||
          x.SpacecraftId != y.SpacecraftId) {
        return QStringLiteral("type %1, record %2 differs (rx %3, expected %4)")
            .arg(t)
            .arg(n)
            .arg(QString::fromStdString(x.RxTimestamp), QString::fromStdString(y.RxTimestamp));
      }
    }
  }
  return {};
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

std::filesystem::path FsPath(const QString& path) {
  return std::filesystem::path(path.toStdU16String());
}

// A session with short retry delays, whose states are written down as they change.
struct Session {
  explicit Session(DecoderState& state, ReaderSink* sink = nullptr) : session(state, sink) {
    QObject::connect(&session, &LiveSession::stateChanged,
                     [this] { states.push_back(session.Status()); });
    QObject::connect(&session, &LiveSession::ended, [this] { ++ended; });
  }
  bool Start(quint16 port, LiveOptions options = {}) {
    options.firstRetryDelayMs = 20;
    options.maxRetryDelayMs = 100;
    return session.Start(QStringLiteral("127.0.0.1"), port, options);
  }
  bool SawWaiting(const std::string& reason) const {
    for (const LiveStatus& s : states) {
      if (s.state == LiveState::kWaitingToReconnect && s.reason == reason) return true;
    }
    return false;
  }
  LiveSession session;
  std::vector<LiveStatus> states;
  int ended = 0;
};

// A source the test plays by hand, as a serial TNC or a sound modem's port might behave:
// each attempt waits until the test accepts it, fails it or lets it time out; bytes come
// when the test sends them.
class ScriptedSource : public StreamSource {
 public:
  std::string Address() const override { return "test source"; }
  void Open() override {
    ++opens;
    open = true;
    if (!failInOpen.isEmpty()) emit closed(failInOpen, false);
  }
  qint64 Read(char* data, qint64 size) override {
    if (!open) {
      ++readsWhileClosed;
      return -1;
    }
    const qint64 n = std::min<qint64>(size, waiting.size());
    std::memcpy(data, waiting.constData(), static_cast<std::size_t>(n));
    waiting.remove(0, n);
    return n;
  }
  void Close() override {
    ++closes;
    open = false;
    waiting.clear();
  }

  // The test's side; false when no attempt is open to take it.
  bool Accept() {
    if (!open) return false;
    emit opened();
    return true;
  }
  bool Send(const std::string& bytes) {
    if (!open) return false;
    waiting += Bytes(bytes);
    emit readyRead();
    return true;
  }
  bool End(const QString& reason, bool orderly) {
    if (!open) return false;
    emit closed(reason, orderly);
    return true;
  }
  // Waits until the n-th attempt is open.
  bool Attempt(int n) {
    return WaitFor([&] { return opens >= n; }) && opens == n && open;
  }

  QString failInOpen;  // each attempt fails at once, from inside Open, for this reason
  int opens = 0;
  int closes = 0;
  int readsWhileClosed = 0;
  bool open = false;
  QByteArray waiting;
};

// A session over a new ScriptedSource, which the session owns.
ScriptedSource* StartScripted(Session& s, const LiveOptions& options) {
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* const played = source.get();
  return s.session.Start(std::move(source), options) ? played : nullptr;
}

}  // namespace

class LiveSessionTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<KissServer> server_;
  QTemporaryDir dir_;

  QString Fixture(const QString& name) {
    return qEnvironmentVariable("KESTROVA_FIXTURES") + QStringLiteral("/real/") + name;
  }

 private slots:
  void init() {
    server_ = std::make_unique<KissServer>();
    QVERIFY(server_->Listen());
  }

  // Kestrova only listens: a TNC would transmit whatever it was sent.
  void cleanup() {
    QCoreApplication::processEvents();
    QCOMPARE(server_->Received(), qint64{0});
    server_.reset();
  }

  // A stream split at every byte, in two writes, the second sent once the first has been
  // read: each time the same records, log lines and receive times as the file.
  void SplitAtEveryByte() {
    const QString path = Fixture(QStringLiteral("real_beacons_grsat_ts.kss"));
    const QByteArray stream = ReadAll(path);
    if (stream.isEmpty()) QSKIP("the real beacon frames are not here (KESTROVA_FIXTURES)");
    DecoderState fromFile;
    CollectingSink fileSink;
    QVERIFY(LoadKissFile(FsPath(path), fromFile, &fileSink).ok);
    QCOMPARE(fromFile.Store(2).Count(), 1);

    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
      auto state = std::make_unique<DecoderState>();
      CollectingSink sink;
      Session s(*state, &sink);
      QVERIFY(s.Start(server_->Port()));
      QTcpSocket* client = server_->Client(static_cast<std::size_t>(cut) + 1);
      QVERIFY(client);
      KissServer::Send(client, stream.left(cut));
      QVERIFY2(WaitFor([&] { return s.session.Counters().bytes == std::uint64_t(cut); }),
               qPrintable(QString::number(cut)));
      KissServer::Send(client, stream.mid(cut));
      QVERIFY(WaitFor([&] { return s.session.Counters().bytes == std::uint64_t(stream.size()); }));
      s.session.Stop();
      const QString diff = StoresDiffer(*state, fromFile);
      QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("cut at %1: ").arg(cut) + diff));
      QVERIFY2(sink.logLines == fileSink.logLines, qPrintable(QString::number(cut)));
      QVERIFY2(sink.receiveTimes == fileSink.receiveTimes, qPrintable(QString::number(cut)));
      QCOMPARE(s.session.Counters().stampedFrames, 0u);
    }
  }

  // The demo recording in chunks of random sizes, each read before the next is sent.
  void RandomChunks() {
    const QString path = qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/samples/demo.kss";
    const QByteArray stream = ReadAll(path);
    QVERIFY(!stream.isEmpty());
    DecoderState fromFile;
    CollectingSink fileSink;
    const LoadResult file = LoadKissFile(FsPath(path), fromFile, &fileSink);
    QVERIFY(file.ok);

    for (const quint32 seed : {1u, 2u, 3u}) {
      QRandomGenerator random(seed);
      auto state = std::make_unique<DecoderState>();
      CollectingSink sink;
      Session s(*state, &sink);
      QVERIFY(s.Start(server_->Port()));
      QTcpSocket* client = server_->Client(seed);
      QVERIFY(client);
      for (qsizetype at = 0; at < stream.size();) {
        const qsizetype n = std::min<qsizetype>(1 + random.bounded(700), stream.size() - at);
        KissServer::Send(client, stream.mid(at, n));
        at += n;
        QVERIFY(WaitFor([&] { return s.session.Counters().bytes == std::uint64_t(at); }));
      }
      const QString diff = StoresDiffer(*state, fromFile);
      QVERIFY2(diff.isEmpty(), qPrintable(diff));
      QVERIFY(sink.logLines == fileSink.logLines);
      const LiveCounters& c = s.session.Counters();
      QCOMPARE(c.frames, file.counts.frames - file.counts.receiveTimeFrames);
      QCOMPARE(c.payloadFrames, file.counts.payloadFrames);
      QCOMPARE(s.session.ReaderCounts().beacons, file.counts.beacons);
      QCOMPARE(c.stampedFrames, 0u);
      QCOMPARE(c.Errors(), 0u);
    }
  }

  // The server drops the connection inside a type-3 beacon and stops listening; when it is
  // back, the new connection starts with the tail of a type-2 beacon. Neither half is
  // decoded, the frames around them are decoded once, and the status said why it waited.
  void ServerDropsMidFrameAndComesBack() {
    const quint16 port = server_->Port();
    DecoderState state;
    Session s(state);
    QVERIFY(s.Start(port));
    QTcpSocket* first = server_->Client(1);
    QVERIFY(first);
    const std::string cutBeacon = Beacon(3, 80);
    KissServer::Send(first,
                     Bytes(RxText("2019-02-12 10:19:46") + Beacon(1) + cutBeacon.substr(0, 60)));
    QVERIFY(WaitFor([&] { return state.Store(1).Count() == 1; }));
    first->disconnectFromHost();
    server_->StopListening();
    QVERIFY(WaitFor([&] { return s.SawWaiting("closed by the server"); }));
    QVERIFY(WaitFor([&] { return s.SawWaiting("connection refused"); }));

    QVERIFY(server_->Listen(port));
    QTcpSocket* second = server_->Client(2);
    QVERIFY(second);
    const std::string tail = Beacon(2).substr(1);  // a server joined mid-frame: no first FEND
    KissServer::Send(second, Bytes(tail + RxText("2019-02-12 10:19:47") + Beacon(4)));
    QVERIFY(WaitFor([&] { return state.Store(4).Count() == 1; }));
    QCOMPARE(state.Store(1).Count(), 1);
    QCOMPARE(state.Store(2).Count(), 0);
    QCOMPARE(state.Store(3).Count(), 0);
    QCOMPARE(state.Store(4).Slot(1)->RxTimestamp, std::string("2019-02-12 10:19:47"));
    const LiveCounters& c = s.session.Counters();
    QCOMPARE(c.connections, 2u);
    QCOMPARE(c.lostConnections, 1u);
    QVERIFY(c.failedAttempts >= 1);
    QCOMPARE(c.Errors(), c.lostConnections + c.failedAttempts);
    QCOMPARE(s.session.State(), LiveState::kConnected);
    QCOMPARE(s.ended, 0);

    // The countdown of a wait, as a window shows it.
    const auto waiting = std::find_if(s.states.begin(), s.states.end(), [](const LiveStatus& st) {
      return st.state == LiveState::kWaitingToReconnect;
    });
    QCOMPARE(
        QString::fromStdString(LiveStatusText(*waiting, waiting->retryAtMs - 1)),
        QStringLiteral("127.0.0.1:%1 \u2014 reconnecting in 1 s (closed by the server)").arg(port));
    s.session.Stop();
    QCOMPARE(s.session.State(), LiveState::kDisconnected);
    QCOMPARE(s.session.StatusText(), QStringLiteral("disconnected"));
    QCOMPARE(s.ended, 1);
  }

  // Frames without a receive-time frame carry the time they arrived (the test's clock);
  // the server's receive time holds for the one frame after it.
  void StampsArrivalTimes() {
    std::int64_t now = 1616896980000;  // 2021-03-28 02:03:00 UTC
    DecoderState state;
    CollectingSink sink;
    Session s(state, &sink);
    LiveOptions options;
    options.clock = [&now] { return now; };
    QVERIFY(s.Start(server_->Port(), options));
    QTcpSocket* client = server_->Client(1);
    QVERIFY(client);
    KissServer::Send(client, Bytes(Beacon(2)));
    QVERIFY(WaitFor([&] { return state.Store(2).Count() == 1; }));
    now += 65000;
    std::string serverTime;
    AppendReceiveTimeFrameMs(serverTime, 1549966786000);  // 2019-02-12 10:19:46
    KissServer::Send(client, Bytes(serverTime + Beacon(2) + Beacon(2)));
    QVERIFY(WaitFor([&] { return state.Store(2).Count() == 3; }));

    const auto records = state.Store(2).Records();
    QCOMPARE(records[0].RxTimestamp, std::string("2021-03-28 02:03:00"));
    QCOMPARE(records[1].RxTimestamp, std::string("2019-02-12 10:19:46"));
    QCOMPARE(records[2].RxTimestamp, std::string("2021-03-28 02:04:05"));
    QCOMPARE(sink.receiveTimes,
             (std::vector<std::string>{"2021-03-28 02:03:00", "2019-02-12 10:19:46",
                                       "2021-03-28 02:04:05"}));
    QCOMPARE(sink.logLines.size(), std::size_t{3});
    QVERIFY(sink.logLines[2].starts_with("2021-03-28 02:04:05 | 170 | 00"));
    QCOMPARE(s.session.Counters().stampedFrames, 2u);
    QCOMPARE(s.session.Counters().frames, 3u);
    now += 2500;
    QCOMPARE(s.session.StatusText(),
             QStringLiteral("127.0.0.1:%1 \u2014 connected, 3 frames, last 2 s ago")
                 .arg(server_->Port()));
  }

  // Recording: every frame, the arrival stamps included, appended to a file that already
  // held a pass; the file reads back as the same records.
  void RecordsToAFile() {
    const QString path = dir_.filePath(QStringLiteral("pass r\u00E9cord"));
    const std::string earlier = RxText("2019-01-01 00:00:00") + Beacon(5, 100, 0x44);
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(Bytes(earlier));
    }
    std::int64_t now = 1616896980000;
    DecoderState state;
    Session s(state);
    LiveOptions options;
    options.recordPath = path;
    options.clock = [&now] { return now += 1000; };
    QVERIFY(s.Start(server_->Port(), options));
    QTcpSocket* client = server_->Client(1);
    QVERIFY(client);
    std::string stream = "\x11\x22" + Beacon(1) + RxText("2019-02-12 10:19:46") + Beacon(2) +
                         Beacon(3, 75, 0xC0) + Beacon(2, 140, 0xDB) +
                         Frame({0x00, 0x03, 137, 168}, 200, 0x41) + Beacon(3, 60, 0x01);
    stream.resize(stream.size() - 5);  // the last beacon is cut by the end of the session
    KissServer::Send(client, Bytes(stream));
    QVERIFY(WaitFor([&] { return s.session.Counters().bytes == stream.size(); }));
    s.session.Stop();

    const QByteArray file = ReadAll(path);
    QVERIFY(file.startsWith(Bytes(earlier)));
    const QString tailPath = dir_.filePath(QStringLiteral("tail.kss"));
    {
      QFile f(tailPath);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(file.mid(qsizetype(earlier.size())));
    }
    DecoderState readBack;
    const LoadResult r = LoadKissFile(FsPath(tailPath), readBack, nullptr);
    QVERIFY(r.ok);
    const QString diff = StoresDiffer(readBack, state);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QCOMPARE(state.Store(1).Count(), 1);
    QCOMPARE(state.Store(2).Count(), 2);
    QCOMPARE(state.Store(3).Count(), 1);
    QCOMPARE(r.counts.frames, s.session.ReaderCounts().frames);
    QCOMPARE(r.counts.stampedFrames, 0u);              // in the file they are frames like any other
    QCOMPARE(s.session.Counters().stampedFrames, 4u);  // types 1, 3, 2 and the payload

    // The whole file: the earlier pass, then this one.
    DecoderState whole;
    QVERIFY(LoadKissFile(FsPath(path), whole, nullptr).ok);
    QCOMPARE(whole.Store(5).Count(), 1);
    QCOMPARE(whole.Store(2).Count(), 2);
  }

  // A write that fails stops the recording, not the reception; the status says so.
  void RecordingFailureIsReported() {
    if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
    DecoderState state;
    Session s(state);
    QStringList messages;
    QObject::connect(&s.session, &LiveSession::recordingFailed,
                     [&messages](const QString& m) { messages << m; });
    LiveOptions options;
    options.recordPath = QStringLiteral("/dev/full");
    QVERIFY(s.Start(server_->Port(), options));
    QTcpSocket* client = server_->Client(1);
    QVERIFY(client);
    KissServer::Send(client, Bytes(RxText("r") + Beacon(2) + Beacon(2)));
    QVERIFY(WaitFor([&] { return state.Store(2).Count() == 2; }));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(QStringLiteral("No space left on device")));
    QCOMPARE(s.session.Counters().recordingErrors, 1u);
    QVERIFY(s.session.StatusText().endsWith(
        QStringLiteral("; recording stopped: No space left on device")));
    QCOMPARE(s.session.State(), LiveState::kConnected);
  }

  // A recording file that cannot be opened, or no port: Start says no and why.
  void StartRefusesWhatCannotWork() {
    DecoderState state;
    Session s(state);
    LiveOptions options;
    options.recordPath = dir_.filePath(QStringLiteral("missing/pass.kss"));
    QVERIFY(!s.Start(server_->Port(), options));
    QCOMPARE(s.session.State(), LiveState::kFailed);
    QVERIFY(s.session.StatusText().contains(QStringLiteral("cannot record to")));
    QVERIFY(s.session.StatusText().endsWith(QStringLiteral("No such file or directory")));
    QVERIFY(!s.Start(0));
    QVERIFY(s.session.StatusText().endsWith(QStringLiteral("failed: no port")));
    QVERIFY(!s.session.Active());
    QCOMPARE(s.ended, 0);
  }

  // A live session keeps the newest 1000 beacons of a type; stopping keeps them in order.
  void RollsPastAThousand() {
    DecoderState state;
    Session s(state);
    QVERIFY(s.Start(server_->Port()));
    QTcpSocket* client = server_->Client(1);
    QVERIFY(client);
    const std::string beacon = Beacon(3, 75);
    std::string stream;
    for (int n = 1; n <= 1005; ++n) stream += RxText("beacon " + std::to_string(n)) + beacon;
    KissServer::Send(client, Bytes(stream));
    QVERIFY(WaitFor([&] { return state.Store(3).Count() == 1005; }));
    const RecordStore& store = state.Store(3);
    QCOMPARE(store.StoredCount(), 1000);
    QCOMPARE(store.Dropped(), qint64{5});
    QCOMPARE(store.Slot(1)->RxTimestamp, std::string("beacon 6"));
    QCOMPARE(store.Records().back().RxTimestamp, std::string("beacon 1005"));
    s.session.Stop();
    QVERIFY(!store.Rolling());
    QCOMPARE(store.Records().front().RxTimestamp, std::string("beacon 6"));
    QCOMPARE(store.Slot(1000)->RxTimestamp, std::string("beacon 1005"));
  }

  // Without reconnecting, the session ends with the server's close, and a first connection
  // that is refused is a failure.
  void WithoutReconnecting() {
    LiveOptions options;
    options.reconnect = false;
    {
      DecoderState state;
      Session s(state);
      QVERIFY(s.Start(server_->Port(), options));
      QTcpSocket* client = server_->Client(1);
      QVERIFY(client);
      KissServer::Send(client, Bytes(RxText("r") + Beacon(4) + Beacon(4).substr(0, 40)));
      client->disconnectFromHost();
      QVERIFY(WaitFor([&] { return s.ended == 1; }));
      QCOMPARE(s.session.State(), LiveState::kDisconnected);
      QCOMPARE(s.session.StatusText(), QStringLiteral("disconnected (closed by the server)"));
      QCOMPARE(state.Store(4).Count(), 1);
      QCOMPARE(s.session.Counters().Errors(), 0u);
      QVERIFY(!state.Store(4).Rolling());
    }
    {
      KissServer closed;
      QVERIFY(closed.Listen());
      const quint16 port = closed.Port();
      closed.StopListening();
      DecoderState state;
      Session s(state);
      QVERIFY(s.Start(port, options));
      QVERIFY(WaitFor([&] { return s.ended == 1; }));
      QCOMPARE(s.session.State(), LiveState::kFailed);
      QCOMPARE(s.session.StatusText(),
               QStringLiteral("127.0.0.1:%1 \u2014 failed: connection refused").arg(port));
      QCOMPARE(s.session.Counters().failedAttempts, 1u);
      QCOMPARE(s.states.front().state, LiveState::kConnecting);
    }
  }

  // A server that says nothing for longer than the inactivity limit counts as lost.
  void SilentServerIsDropped() {
    DecoderState state;
    Session s(state);
    LiveOptions options;
    options.inactivityTimeoutMs = 100;
    QVERIFY(s.Start(server_->Port(), options));
    QVERIFY(server_->Client(1));
    QVERIFY(WaitFor([&] { return s.SawWaiting("no data for 1 s"); }));
    QVERIFY(server_->Client(2));  // and it tries again
    QVERIFY(s.session.Counters().lostConnections >= 1);
  }

  // Any source will do: the session reads the frames it brings, stamps and records them,
  // sees it close inside a frame, tries again, drops the half frame, and closes every
  // attempt it opened, never reading a closed one.
  void RunsOverAnySource() {
    std::int64_t now = 1616896980000;  // 2021-03-28 02:03:00 UTC
    const QString record = dir_.filePath(QStringLiteral("scripted.kss"));
    DecoderState state;
    CollectingSink sink;
    Session s(state, &sink);
    LiveOptions options;
    options.clock = [&now] { return now; };
    options.firstRetryDelayMs = 20;
    options.recordPath = record;
    ScriptedSource* source = StartScripted(s, options);
    QVERIFY(source);
    QCOMPARE(source->opens, 0);  // the first attempt starts from the event loop
    QVERIFY(source->Attempt(1));
    QCOMPARE(s.session.StatusText(), QStringLiteral("test source \u2014 connecting"));
    QVERIFY(source->Accept());
    QCOMPARE(s.session.State(), LiveState::kConnected);
    const std::string cut = Beacon(3, 80);
    QVERIFY(
        source->Send(RxText("2019-02-12 10:19:46") + Beacon(1) + Beacon(2) + cut.substr(0, 50)));
    QCOMPARE(state.Store(1).Count(), 1);
    QCOMPARE(state.Store(1).Slot(1)->RxTimestamp, std::string("2019-02-12 10:19:46"));
    QCOMPARE(state.Store(2).Slot(1)->RxTimestamp, std::string("2021-03-28 02:03:00"));

    now += 5000;
    QVERIFY(source->End(QStringLiteral("the modem went away"), true));
    QCOMPARE(source->closes, 1);
    QCOMPARE(s.session.StatusText(),
             QStringLiteral("test source \u2014 reconnecting in 1 s (the modem went away)"));
    QVERIFY(source->Attempt(2));
    QVERIFY(source->Accept());
    QVERIFY(source->Send(cut.substr(50) + Beacon(4)));  // the cut frame's tail comes first
    QCOMPARE(state.Store(3).Count(), 0);
    QCOMPARE(state.Store(4).Count(), 1);
    QCOMPARE(state.Store(4).Slot(1)->RxTimestamp, std::string("2021-03-28 02:03:05"));
    const LiveCounters& c = s.session.Counters();
    QCOMPARE(c.connections, 2u);
    QCOMPARE(c.lostConnections, 1u);
    QCOMPARE(c.failedAttempts, 0u);
    QCOMPARE(c.frames, 3u);
    QCOMPARE(c.stampedFrames, 2u);
    QCOMPARE(s.session.StatusText(),
             QStringLiteral("test source \u2014 connected, 3 frames, last 0 s ago"));

    s.session.Stop();
    QCOMPARE(source->closes, 2);
    QVERIFY(!source->End(QStringLiteral("too late"), true));
    QCOMPARE(source->readsWhileClosed, 0);
    QCOMPARE(s.ended, 1);
    DecoderState readBack;
    QVERIFY(LoadKissFile(FsPath(record), readBack, nullptr).ok);
    const QString diff = StoresDiffer(readBack, state);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
  }

  // An attempt that the source never answers fails after the connect limit, and one that
  // fails at once fails from inside Open: with reconnecting the session waits and tries
  // again, without it the session has failed.
  void AttemptsThatFail() {
    struct Case {
      const char* name;
      const char* failInOpen;  // empty: the attempt is never answered
      const char* reason;
    };
    const Case cases[] = {
        {"never answered", "", "timed out"},
        {"failed inside Open", "no such device", "no such device"},
    };
    for (const Case& c : cases) {
      for (const bool reconnect : {true, false}) {
        const QByteArray name = QByteArray(c.name) + (reconnect ? ", reconnecting" : "");
        DecoderState state;
        Session s(state);
        LiveOptions options;
        options.reconnect = reconnect;
        options.connectTimeoutMs = 50;
        options.firstRetryDelayMs = 20;
        ScriptedSource* source = StartScripted(s, options);
        QVERIFY2(source, name);
        source->failInOpen = QString::fromUtf8(c.failInOpen);
        if (reconnect) {
          QVERIFY2(WaitFor([&] { return source->opens >= 3; }), name);
          QVERIFY2(s.SawWaiting(c.reason), name);
          QCOMPARE(s.session.Counters().connections, 0u);
          QVERIFY2(s.session.Counters().failedAttempts >= 2, name);
          QCOMPARE(source->closes, source->opens - (source->open ? 1 : 0));
          QCOMPARE(s.ended, 0);
          s.session.Stop();
        } else {
          QVERIFY2(WaitFor([&] { return s.ended == 1; }), name);
          QCOMPARE(s.session.State(), LiveState::kFailed);
          QCOMPARE(s.session.StatusText(),
                   QStringLiteral("test source \u2014 failed: ") + QString::fromUtf8(c.reason));
          QCOMPARE(s.session.Counters().failedAttempts, 1u);
          QCOMPARE(source->opens, 1);
        }
        QCOMPARE(source->closes, source->opens);
        QVERIFY2(!source->open, name);
      }
    }
  }

  // The wait before an attempt doubles with each failure in a row, up to the longest; a
  // connection that brought data starts again at the first wait, one that was accepted and
  // dropped without a byte (a server refusing more clients) does not.
  void BackOffStartsAgainAfterData() {
    enum Attempt { kRefused, kAcceptedEmpty, kBroughtData };
    struct Step {
      Attempt attempt;
      std::int64_t waitMs;  // before the next attempt
    };
    const Step steps[] = {{kRefused, 10}, {kRefused, 20},     {kAcceptedEmpty, 40},
                          {kRefused, 50}, {kBroughtData, 10}, {kRefused, 20},
                          {kRefused, 40}, {kBroughtData, 10}, {kAcceptedEmpty, 20}};
    const std::int64_t now = 1616896980000;
    DecoderState state;
    Session s(state);
    LiveOptions options;
    options.clock = [now] { return now; };
    options.firstRetryDelayMs = 10;
    options.maxRetryDelayMs = 50;
    ScriptedSource* source = StartScripted(s, options);
    QVERIFY(source);
    int n = 0;
    for (const Step& step : steps) {
      ++n;
      QVERIFY2(source->Attempt(n), qPrintable(QString::number(n)));
      if (step.attempt == kRefused) {
        QVERIFY(source->End(QStringLiteral("refused"), false));
      } else {
        QVERIFY(source->Accept());
        if (step.attempt == kBroughtData) QVERIFY(source->Send(Beacon(2)));
        QVERIFY(source->End(QStringLiteral("closed"), true));
      }
      QCOMPARE(s.session.State(), LiveState::kWaitingToReconnect);
      QVERIFY2(s.session.Status().retryAtMs - now == step.waitMs,
               qPrintable(QStringLiteral("attempt %1: waits %2 ms, expected %3")
                              .arg(n)
                              .arg(s.session.Status().retryAtMs - now)
                              .arg(step.waitMs)));
    }
    QCOMPARE(state.Store(2).Count(), 2);
    // With the usual waits, the first after a connection that brought data is 1 s again.
    QCOMPARE(ReconnectDelayMs(1, LiveOptions{}.firstRetryDelayMs, LiveOptions{}.maxRetryDelayMs),
             std::int64_t{1000});
  }
};

QTEST_GUILESS_MAIN(LiveSessionTest)
#include "live_session_test.moc"
