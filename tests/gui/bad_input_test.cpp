// SPDX-License-Identifier: GPL-3.0-or-later
// Whatever a load brings, Kestrova keeps working: one table of bad inputs, each loaded
// beside a good recording through the loading command and through kestrova-cli. Every
// good beacon must still be decoded, nothing may hang or crash, no message box may appear,
// memory stays bounded, and the exports still work.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "commands/export_commands.h"
#include "commands/load_command.h"
#include "gui_test_support.h"
#include "panel/parameter_panel.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

using Counts = std::array<long long, 5>;

struct Case {
  const char* name;
  // Writes the bad files into the folder and returns their paths.
  std::function<QStringList(const QDir&)> make;
  Counts beacons;   // what the bad files add to the good recording's beacons
  bool unreadable;  // kestrova-cli reports a file it could not read
};

QString Write(const QDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  test::WriteBytes(path, bytes);
  return path;
}

// Writes a file of one frame of `bytesAfterCommand` bytes between FENDs, piece by piece, so
// that the test itself stays small.
QString WriteHugeFrame(const QDir& dir, const QString& name, qint64 bytesAfterCommand) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return path;
  file.write(QByteArray("\xC0\x00", 2));
  const QByteArray piece(1 << 20, '\x11');
  for (qint64 left = bytesAfterCommand; left > 0; left -= piece.size()) {
    file.write(piece.constData(), std::min<qint64>(left, piece.size()));
  }
  file.write("\xC0", 1);
  return path;
}

QByteArray Frame(int bytesAfterCommand, char fill) {
  return QByteArray(1, '\0') + QByteArray(bytesAfterCommand, fill);
}

QByteArray RandomBytes(qsizetype size, quint32 seed) {
  QByteArray bytes(size, '\0');
  QRandomGenerator random(seed);
  random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  return bytes;
}

QByteArray Recording(std::uint64_t beacons, int onlyType, std::uint64_t seed = 7) {
  demo::RecordingOptions o;
  o.beacons = beacons;
  o.onlyType = onlyType;
  o.seed = seed;
  const auto bytes = demo::MakeRecording(o);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

// A type-3 beacon cut after frame byte `last` (the reader does not copy a frame's last byte).
QByteArray CutBeacon(int last) { return test::BeaconFrame(3, 65).left(last + 1); }

const Case kCases[] = {
    {"empty file", [](const QDir& d) { return QStringList{Write(d, "a.kss", {})}; }, {}, false},
    {"missing file",
     [](const QDir& d) { return QStringList{d.filePath("a-missing.kss")}; },
     {},
     true},
    {"folder given as a file",
     [](const QDir& d) {
       d.mkpath("a-folder.kss");
       return QStringList{d.filePath("a-folder.kss")};
     },
     {},
     true},
    {"no read permission",
     [](const QDir& d) {
       const QString path = Write(d, "a.kss", test::Kiss({test::BeaconFrame(1, 1)}));
       QFile::setPermissions(path, QFileDevice::WriteOwner);
       return QStringList{path};
     },
     // root reads it all the same
     {geteuid() == 0 ? 1 : 0, 0, 0, 0, 0},
     geteuid() != 0},
    {"no FEND at all",
     [](const QDir& d) { return QStringList{Write(d, "a.kss", QByteArray(100000, '\x41'))}; },
     {},
     false},
    {"only FENDs",
     [](const QDir& d) { return QStringList{Write(d, "a.kss", QByteArray(100000, '\xC0'))}; },
     {},
     false},
    {"only FESCs",
     [](const QDir& d) { return QStringList{Write(d, "a.kss", QByteArray(100000, '\xDB'))}; },
     {},
     false},
    {"FESCs closed by a FEND",
     [](const QDir& d) {
       return QStringList{Write(d, "a.kss", QByteArray(100000, '\xDB') + '\xC0')};
     },
     {},
     false},
    {"a single 100 MB frame",
     [](const QDir& d) { return QStringList{WriteHugeFrame(d, "a.kss", 100 << 20)}; },
     {},
     false},
    {"frames of 32767, 32768 and 70000 bytes",
     [](const QDir& d) {
       return QStringList{Write(
           d, "a.kss", test::Kiss({Frame(32767, 'A'), Frame(32768, 'B'), Frame(70000, 'C')}))};
     },
     {},
     false},
    {"10 MB of random bytes",
     [](const QDir& d) { return QStringList{Write(d, "a.kss", RandomBytes(10 << 20, 1))}; },
     {},
     false},
    {"beacons cut after byte 18, 30 and 60",
     [](const QDir& d) {
       return QStringList{
           Write(d, "a.kss", test::Kiss({CutBeacon(18), CutBeacon(30), CutBeacon(60)}))};
     },
     // only the one that reaches its type byte is a beacon
     {0, 0, 1, 0, 0},
     false},
    {"receive-time frames of 0, 5, 19 and 40 characters above 127",
     [](const QDir& d) {
       QList<QByteArray> frames;
       for (int n : {0, 5, 19, 40}) {
         frames << test::ReceiveTimeFrame(QByteArray(n, '\xE9')) << test::BeaconFrame(5, 1);
       }
       return QStringList{Write(d, "a.kss", test::Kiss(frames))};
     },
     {0, 0, 0, 0, 4},
     false},
    {"floats spelling NaN and infinities",
     [](const QDir& d) {
       QByteArray beacon = test::BeaconFrame(4, 65);
       test::PutBigEndian(beacon, 32, 0x7FC00000, 4);
       test::PutBigEndian(beacon, 36, 0x7F800000, 4);
       test::PutBigEndian(beacon, 40, 0xFF800000, 4);
       return QStringList{Write(d, "a.kss", test::Kiss({beacon}))};
     },
     {0, 0, 0, 1, 0},
     false},
    {"1001 beacons of one type",
     [](const QDir& d) { return QStringList{Write(d, "a.kss", Recording(1001, 2))}; },
     {0, 1001, 0, 0, 0},
     false},
    {"5000 beacons of one type",
     [](const QDir& d) { return QStringList{Write(d, "a.kss", Recording(5000, 1))}; },
     {5000, 0, 0, 0, 0},
     false},
    {"500 files",
     [](const QDir& d) {
       QStringList paths;
       for (int i = 0; i < 500; ++i) {
         paths << Write(d, QString("a%1.kss").arg(i, 3, 10, QChar('0')), Recording(2, 4, i));
       }
       return paths;
     },
     {0, 0, 0, 1000, 0},
     false},
    {"blanks, non-ASCII letters, several dots, no extension",
     [](const QDir& d) {
       const QByteArray one = test::Kiss({test::BeaconFrame(1, 1)});
       return QStringList{Write(d, "a pass 1.kss", one),
                          Write(d, QString::fromUtf8("a-Überflug-ß.kss"), one),
                          Write(d, "a.pass.2019.01.05.kss", one), Write(d, "a-pass", one)};
     },
     {4, 0, 0, 0, 0},
     false},
};

#if defined(__SANITIZE_ADDRESS__)
const QString kMemoryLimit;
#else
const QString kMemoryLimit = "ulimit -v 100000; ";
#endif

// A line of /proc/self/status in KiB ("VmRSS:" resident now, "VmHWM:" its peak); 0 when
// there is none.
long long ProcStatusKb(const char* key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
    if (line.startsWith(key))
      return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ')[0].toLongLong();
  }
  return 0;
}

// Makes the peak resident size the present one (Linux), so that a later peak is what
// happened since.
bool ResetPeakMemory() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool reset = ::write(fd, "5", 1) == 1;
  ::close(fd);
  return reset;
}

long long BeaconsIn(const Counts& c) {
  long long n = 0;
  for (auto v : c) n += v;
  return n;
}

}  // namespace

class BadInputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(good_.isValid());
    demo::RecordingOptions o;
    o.beacons = 25;
    demo::RecordingStats stats;
    const auto bytes = demo::MakeRecording(o, &stats);
    for (int t = 0; t < 5; ++t) goodCounts_[t] = static_cast<long long>(stats.beacons[t]);
    goodPath_ = good_.filePath("zz-good.kss");  // read last: the name sorts after the others
    QVERIFY(test::WriteBytes(goodPath_, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<qsizetype>(bytes.size()))));
  }

  void matrix_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i)
      QTest::newRow(kCases[i].name) << i;
  }

  void matrix() {
    QFETCH(int, index);
    const Case& c = kCases[index];
    QTemporaryDir dir;
    QStringList files = c.make(QDir(dir.path()));
    QVERIFY(QFile::copy(goodPath_, dir.filePath("zz-good.kss")));
    files << dir.filePath("zz-good.kss");

    Counts expected{};
    for (int t = 0; t < 5; ++t) expected[t] = goodCounts_[t] + c.beacons[t];

    // The desktop program.
    {
      WindowFixture f;
      test::ModalCloser closer;
      f.window->Loader()->LoadPaths(files);
      QVERIFY2(closer.texts.isEmpty(), qPrintable(closer.texts.join(" | ")));
      QListWidget* summary = SummaryList(*f.window);
      QCOMPARE(summary->count(), 5);
      for (int t = 0; t < 5; ++t) {
        QString line = QString("type %1: %2").arg(t + 1).arg(expected[t]);
        if (expected[t] > 1000) line += " (1000 kept)";
        QCOMPARE(summary->item(t)->text(), line);
      }
      QCOMPARE(f.window->CurrentInputPath(), QDir::toNativeSeparators(dir.filePath("zz-good.kss")));
      // The panel shows record 1 and the exports still work.
      QVERIFY(!Panel(*f.window)->ValueBox(9)->text().isEmpty());
      f.window->Exports()->WriteTlmFile();
      QVERIFY2(StatusLine(*f.window)->text().endsWith("has been written"),
               qPrintable(StatusLine(*f.window)->text()));
      f.window->Exports()->WriteCsvFile();
      QVERIFY(StatusLine(*f.window)->text().endsWith("has been written"));
    }

    // The batch decoder, in at most 100 MB of address space where no sanitizer needs more.
    QProcess cli;
    QStringList args = {"-c", kMemoryLimit + "exec \"$0\" summary \"$@\"",
                        qEnvironmentVariable("KESTROVA_CLI")};
    cli.start("/bin/sh", args + files);
    QVERIFY(cli.waitForFinished(300000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), c.unreadable ? 1 : 0);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    QVERIFY2(out.contains(QString("beacons: %1\n").arg(BeaconsIn(expected))), qPrintable(out));
    for (int t = 0; t < 5; ++t)
      QVERIFY(out.contains(QString("  type %1: %2").arg(t + 1).arg(expected[t])));
    if (c.unreadable) QVERIFY(!cli.readAllStandardError().isEmpty());
  }

  void valuesFromBadBytesShowAsTexts() {
    QTemporaryDir dir;
    QByteArray beacon = test::BeaconFrame(4, 65);
    test::PutBigEndian(beacon, 32, 0x7FC00000, 4);
    test::PutBigEndian(beacon, 36, 0x7F800000, 4);
    test::PutBigEndian(beacon, 40, 0xFF800000, 4);
    const QString path = Write(QDir(dir.path()), "nan.kss",
                               test::Kiss({test::ReceiveTimeFrame(QByteArray(5, '\xE9')), beacon}));
    WindowFixture f;
    f.window->Loader()->LoadPaths({path});
    QCOMPARE(Panel(*f.window)->ValueBox(128)->text(), QString("NaN"));
    QCOMPARE(Panel(*f.window)->ValueBox(129)->text(), QString("Infinity"));
    QCOMPARE(Panel(*f.window)->ValueBox(130)->text(), QString("-Infinity"));
    f.window->SelectParameter(128);  // a chart of NaN and infinities draws without them
    QCOMPARE(test::LabelText(*f.window, "Label3"),
             QString::fromUtf8(
                 "time span: \u00E9\u00E9\u00E9\u00E9\u00E9 -> \u00E9\u00E9\u00E9\u00E9\u00E9"));
    f.window->Exports()->WriteTlmFile();
    QFile tlm(dir.filePath("nan.tlm"));
    QVERIFY(tlm.open(QIODevice::ReadOnly));
    const QByteArray bytes = tlm.readAll();
    QVERIFY(bytes.contains("Ext MagField X    : NaN \r\n"));
    QVERIFY(bytes.contains("Ext MagField Z    : -Infinity \r\n"));
  }

  // The matrix stayed in bounds; and the 100 MB frame, loaded again here, adds far less
  // than its size at the peak, so the test means something when it runs alone: reading a
  // file or a frame whole would add at least 100 MB.
  void memoryStayedBounded() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine; measured in the plain build");
#else
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    qInfo("peak resident memory of the program so far: %ld MB", self.ru_maxrss / 1024);
    QVERIFY(self.ru_maxrss < 256 * 1024);

    const auto huge = std::find_if(std::begin(kCases), std::end(kCases), [](const Case& c) {
      return QLatin1String(c.name) == "a single 100 MB frame";
    });
    QVERIFY(huge != std::end(kCases));
    QTemporaryDir dir;
    QStringList files = huge->make(QDir(dir.path()));
    QVERIFY(QFileInfo(files.value(0)).size() > 100 << 20);
    QVERIFY(QFile::copy(goodPath_, dir.filePath("zz-good.kss")));
    files << dir.filePath("zz-good.kss");
    WindowFixture f;  // the window's own memory is not the load's
    if (!ResetPeakMemory()) QSKIP("the peak resident size cannot be reset here");
    const long long before = ProcStatusKb("VmRSS:");
    f.window->Loader()->LoadPaths(files);
    const long long growth = ProcStatusKb("VmHWM:") - before;
    qInfo("the 100 MB frame added %lld MB at the peak", growth >> 10);
    QVERIFY(before > 0 && growth >= 0);
    QVERIFY2(growth < 32 << 10, qPrintable(QString("%1 KiB").arg(growth)));
    QCOMPARE(SummaryList(*f.window)->item(0)->text(), QString("type 1: %1").arg(goodCounts_[0]));
#endif
  }

 private:
  QTemporaryDir good_;
  QString goodPath_;
  Counts goodCounts_{};
};

QTEST_MAIN(BadInputTest)
#include "bad_input_test.moc"
