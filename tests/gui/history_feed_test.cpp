// SPDX-License-Identifier: GPL-3.0-or-later
// The window records what it loads into the history file: each frame once, with a note of
// what was new; the switch off records nothing; a file that is no history is left alone.
#include "history/history_feed.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QtTest>

#include "app/main_window.h"
#include "commands/load_command.h"
#include "gui_test_support.h"
#include "history/history_store.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

QString Sample(const char* name) {
  return qEnvironmentVariable("KESTROVA_SOURCE_DIR") + "/samples/" + name;
}

std::int64_t FramesIn(MainWindow& w) {
  const auto stats = w.History()->Store()->Stats();
  return stats ? stats->frames : -1;
}

}  // namespace

class HistoryFeedTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // A load is recorded file by file; loading the same file again adds nothing and says so.
  // An export's lines are each a reception, with their stations.
  void loadsAreRecordedOnce() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.OpenHistory(f.folder.filePath("sub folder/history.sqlite"), true);
    QVERIFY(w.History()->Recording());
    QVERIFY(w.findChild<QAction*>("RecordToHistory")->isChecked());

    const QString demo = Sample("demo.kss");
    w.Loader()->LoadPaths({demo});
    QCOMPARE(FramesIn(w), 376);
    QVERIFY2(FrameLogView(w)->toPlainText().contains(demo + ": history: 376 frames, 376 new"),
             qPrintable(FrameLogView(w)->toPlainText().right(300)));
    w.Loader()->LoadPaths({demo, Sample("frames.csv")});  // the same frames, as an export
    QCOMPARE(FramesIn(w), 376);
    const QString log = FrameLogView(w)->toPlainText();
    QVERIFY(log.contains(demo + ": history: 376 frames, 0 new"));
    QVERIFY(log.contains(Sample("frames.csv") + ": history: 498 frames, 0 new"));
    const auto stats = w.History()->Store()->Stats();
    QVERIFY(stats);
    QCOMPARE(stats->receptions, 376 + 498);  // each station's reception of a frame
  }

  // A history file deleted while the window is open: the next load records into a new
  // file at its place rather than into the deleted one, where nothing could find it.
  void deletedHistoryIsMadeAnew() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString path = f.folder.filePath("history.sqlite");
    w.OpenHistory(path, true);
    w.Loader()->LoadPaths({Sample("demo.kss")});
    QCOMPARE(FramesIn(w), 376);
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + suffix);
    w.Loader()->LoadPaths({Sample("demo.kss")});
    QVERIFY(QFile::exists(path));
    QCOMPARE(FramesIn(w), 376);
    HistoryStore reader;
    QVERIFY(reader.Open(path.toStdString()).status != HistoryOpenStatus::kRefused);
    const auto stats = reader.Stats();
    QVERIFY(stats);
    QCOMPARE(stats->frames, 376);
    QVERIFY(FrameLogView(w)->toPlainText().contains("was deleted or replaced"));
  }

  // With the switch off the window reads without recording.
  void switchOffRecordsNothing() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.OpenHistory(f.folder.filePath("history.sqlite"), true);
    w.findChild<QAction*>("RecordToHistory")->trigger();
    QVERIFY(!w.History()->Recording());
    w.Loader()->LoadPaths({Sample("demo.kss")});
    QCOMPARE(FramesIn(w), 0);
    QCOMPARE(w.State().Store(1).Count(), 62);  // read as ever
    QVERIFY(!FrameLogView(w)->toPlainText().contains("history:"));
  }

  // A file at the history's path that is not a history: named, never written, and the
  // window works without a history.
  void notAHistoryIsLeftAlone() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QString path = f.folder.filePath("history.sqlite");
    QVERIFY(WriteBytes(path, QByteArray("these are my notes, not a database\n").repeated(100)));
    const QByteArray before = [&] {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    w.OpenHistory(path, true);
    QVERIFY(!w.History()->Store());
    QVERIFY(!w.findChild<QAction*>("RecordToHistory")->isEnabled());
    QVERIFY2(
        StatusLine(w)->text().contains(path) && StatusLine(w)->text().contains("cannot be used"),
        qPrintable(StatusLine(w)->text()));
    w.Loader()->LoadPaths({Sample("demo.kss")});
    QCOMPARE(w.State().Store(1).Count(), 62);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
  }
};

QTEST_MAIN(HistoryFeedTest)
#include "history_feed_test.moc"
