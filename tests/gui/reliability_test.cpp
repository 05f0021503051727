// SPDX-License-Identifier: GPL-3.0-or-later
// Kestrova over time and under interruption: 200 loads in a row with everything a user
// does between them, commands started while a load lets events run, and a full disk.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include "chart/telemetry_chart.h"
#include "commands/export_commands.h"
#include "commands/load_command.h"
#include "gui_test_support.h"
#include "panel/parameter_panel.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

long ResidentKiB() {
  QFile statm("/proc/self/statm");
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// What the main event loop does between two user actions: run what is pending and delete
// what was handed over for deletion.
void ReturnToEventLoop() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString DemoPath() {
  return QDir(qEnvironmentVariable("KESTROVA_SOURCE_DIR")).filePath("samples/demo.kss");
}

struct ObjectCounts {
  qsizetype objects, series, sceneItems;
  bool operator==(const ObjectCounts&) const = default;
};

ObjectCounts Count(MainWindow& w) {
  return {w.findChildren<QObject*>().size(), Chart(w)->chart()->series().size(),
          Chart(w)->scene()->items().size()};
}

// Writes `files` recordings; `typeThree` (if given) receives how many type-3 beacons they hold.
QStringList Recordings(const QDir& dir, int files, std::uint64_t beaconsEach,
                       std::uint64_t* typeThree = nullptr) {
  QStringList paths;
  for (int i = 0; i < files; ++i) {
    demo::RecordingOptions o;
    o.beacons = beaconsEach;
    o.seed = static_cast<std::uint64_t>(i);
    demo::RecordingStats stats;
    const auto bytes = demo::MakeRecording(o, &stats);
    if (typeThree) *typeThree += stats.beacons[2];
    paths << dir.filePath(QString("f%1.kss").arg(i, 3, 10, QChar('0')));
    test::WriteBytes(paths.back(), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
  }
  return paths;
}

}  // namespace

class ReliabilityTest : public QObject {
  Q_OBJECT

 private slots:
  void soak() {
    WindowFixture f;
    MainWindow& w = *f.window;
    test::ScriptedKeys keys;
    w.SetKeyStateSource(&keys);
    const QString input = f.folder.filePath("demo.kss");
    QVERIFY(QFile::copy(DemoPath(), input));

    long firstResident = 0;
    ObjectCounts firstCounts{};
    constexpr int kLoads = 200;
    for (int load = 1; load <= kLoads; ++load) {
      w.Loader()->LoadPaths({input});
      Panel(w)->Selector(7)->click();
      RecordBrowser(w)->setValue(1 + load % 60);
      BarChartBox(w)->click();  // bars <-> lines
      keys.Press(TrackedKey::kShift);
      Panel(w)->Selector(140)->click();  // three-axis chart
      keys.Release(TrackedKey::kShift);
      Panel(w)->Selector(185)->click();
      w.Exports()->WriteTlmFile();
      w.Exports()->WriteCsvFile();
      ReturnToEventLoop();
      // The views only grow until their caps; a user may empty them, and so does the test,
      // so that what is measured is the program's own memory.
      FrameLogView(w)->clear();
      PayloadHexView(w)->clear();
      PayloadTextView(w)->clear();
      SummaryList(w)->clear();
      ReturnToEventLoop();
      if (load == 1) firstResident = ResidentKiB();
      if (load == 2) firstCounts = Count(w);  // bars again, as after the last load
    }
    const long lastResident = ResidentKiB();
    const ObjectCounts lastCounts = Count(w);
    qInfo("resident memory after load 1: %ld KiB, after load %d: %ld KiB (%+.1f %%)", firstResident,
          kLoads, lastResident,
          100.0 * double(lastResident - firstResident) / double(firstResident));
    qInfo("objects %lld, chart series %lld, scene items %lld after loads 2 and 200",
          static_cast<long long>(lastCounts.objects), static_cast<long long>(lastCounts.series),
          static_cast<long long>(lastCounts.sceneItems));
    QCOMPARE(lastCounts.objects, firstCounts.objects);
    QCOMPARE(lastCounts.series, firstCounts.series);
    QCOMPARE(lastCounts.sceneItems, firstCounts.sceneItems);
    QVERIFY(StatusLine(w)->text().endsWith("has been written"));
#if !defined(__SANITIZE_ADDRESS__)  // its quarantine holds freed memory back
    QVERIFY(lastResident <= firstResident * 11 / 10);
#endif
  }

  void secondLoadDuringALoadIsRefused() {
    WindowFixture f;
    const QStringList files = Recordings(QDir(f.folder.path()), 20, 10);
    bool chooserCalled = false;
    f.window->Loader()->SetFileChooser([&](QWidget*) {
      chooserCalled = true;
      return DialogResult{DialogResult::Outcome::kConfirmed, DialogResultText({files.front()})};
    });
    QString statusDuringLoad;
    QTimer::singleShot(0, [&] {
      f.window->findChild<QAction*>("MenuFileOpen")->trigger();
      statusDuringLoad = StatusLine(*f.window)->text();
    });
    f.window->Loader()->LoadPaths(files);
    QVERIFY(!chooserCalled);
    QVERIFY2(statusDuringLoad.contains("in progress"), qPrintable(statusDuringLoad));
    QCOMPARE(SummaryList(*f.window)->count(), 5);  // one load, one summary
    long long beacons = 0;
    for (int t = 1; t <= 5; ++t) beacons += f.window->State().Store(t).Count();
    QCOMPARE(beacons, 200);
  }

  void exportAndBrowseDuringALoad() {
    WindowFixture f;
    std::uint64_t typeThree = 0;
    const QStringList files = Recordings(QDir(f.folder.path()), 20, 25, &typeThree);
    QByteArray csvDuringLoad;
    long long typeThreeThen = -1;
    // Once some files are in, between two files.
    QTimer between;
    between.setInterval(0);
    connect(&between, &QTimer::timeout, [&] {
      if (f.window->State().Store(3).StoredCount() < 10) return;
      between.stop();
      typeThreeThen = f.window->State().Store(3).StoredCount();
      f.window->Exports()->WriteCsvFile();
      QFile csv(QString(f.window->CurrentInputPath()).replace(".kss", ".csv"));
      if (csv.open(QIODevice::ReadOnly)) csvDuringLoad = csv.readAll();
      RecordBrowser(*f.window)->setValue(3);
    });
    between.start();
    f.window->Loader()->LoadPaths(files);
    // The export saw the records as they stood: whole lines, one per stored record.
    QVERIFY(typeThreeThen >= 10 && typeThreeThen < static_cast<long long>(typeThree));
    const QList<QByteArray> lines = csvDuringLoad.split('\n');
    QCOMPARE(lines.size() - 2, typeThreeThen);  // header, records, empty rest after the last CR LF
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) QCOMPARE(line.count(';'), 188);
    QCOMPARE(f.window->State().Store(3).StoredCount(), static_cast<int>(typeThree));
  }

  void fullDisk() {
    if (geteuid() != 0) QSKIP("a small file system needs a mount");
    QTemporaryDir mount;
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", mount.path()}) !=
        0) {
      QSKIP("no tmpfs can be mounted here");
    }
    WindowFixture f;
    const QString input = mount.filePath("pass1.kss");
    test::WriteRecording(input, [] {
      demo::RecordingOptions o;
      o.beacons = 100;
      o.onlyType = 3;
      return o;
    }());
    f.window->Loader()->LoadPaths({input});
    f.window->Exports()->WriteCsvFile();  // fits while there is room
    const QString csv = mount.filePath("pass1.csv");
    QFile earlier(csv);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    QVERIFY(before.size() > 1000);
    // Fill what is left.
    QFile filler(mount.filePath("filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    f.window->Exports()->WriteCsvFile();
    const QString status = StatusLine(*f.window)->text();
    QFile after(csv);
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray kept = after.readAll();
    after.close();
    QProcess::execute("umount", {mount.path()});
    QVERIFY2(status.startsWith(csv + " could not be written: "), qPrintable(status));
    QCOMPARE(kept, before);
  }

  // Last: it ends the application's event handling.
  void exitDuringALoadStopsIt() {
    WindowFixture f;
    const QStringList files = Recordings(QDir(f.folder.path()), 20, 10);
    int filesSeen = 0;
    QTimer::singleShot(0, [&] {
      filesSeen = 1;
      f.window->findChild<QAction*>("MenuFileExit")->trigger();
    });
    f.window->Loader()->LoadPaths(files);
    QCOMPARE(filesSeen, 1);
    QVERIFY(!f.window->Loader()->Loading());
    QVERIFY(f.window->CurrentInputPath() != QDir::toNativeSeparators(files.back()));
  }
};

QTEST_MAIN(ReliabilityTest)
#include "reliability_test.moc"
