// SPDX-License-Identifier: GPL-3.0-or-later
// "Open KISS File" and the other ways in: the dialog's result, the order of reading, cancel
// and too many files, the summary lines, command line and drop, the views the reader feeds,
// bad files among good ones, and the demo recording end to end.
#include "commands/load_command.h"

#include <QDir>
#include <QImage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "chart/telemetry_chart.h"
#include "gui_test_support.h"
#include "panel/parameter_panel.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QChar kNul(0);

// A type-1 beacon whose "Boot Count" (parameter 1, offsets 35-36) is `bootCount`.
QByteArray Type1(int bootCount) {
  QByteArray frame = BeaconFrame(1, demo::kLume1);
  PutBigEndian(frame, 35, static_cast<quint64>(bootCount), 2);
  return frame;
}

QByteArray RxText(int n) {
  return QStringLiteral("2021-03-04 %1:%2:%3")
      .arg(n / 3600, 2, 10, QChar('0'))
      .arg(n / 60 % 60, 2, 10, QChar('0'))
      .arg(n % 60, 2, 10, QChar('0'))
      .toLatin1();
}

// Type-1 beacons with Boot Count first, first + 1, ..., each after a receive time.
QByteArray Type1File(int count, int first) {
  QList<QByteArray> frames;
  for (int k = 0; k < count; ++k) frames << ReceiveTimeFrame(RxText(first + k)) << Type1(first + k);
  return Kiss(frames);
}

// A payload frame: the signature 3, 137, 168 after the command byte and 203 bytes after the
// command byte in all, the last of which the reader does not copy.
QByteArray PayloadFrame(char mark) {
  QByteArray frame("\x00\x03\x89\xA8", 4);
  const QByteArray text = QByteArray("ADS-B;") + mark + "\x80\x1F|";
  while (frame.size() < 204) frame += text.at(frame.size() % text.size());
  return frame;
}

// The payload text of a frame: every copied byte, those up to 31 as ".", the few above 127
// used here as Windows-1252 has them.
QString PayloadText(const QByteArray& frame) {
  QString text;
  for (const char c : frame.left(frame.size() - 1)) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 31) {
      text += '.';
    } else if (b == 0x80) {
      text += QChar(0x20AC);
    } else if (b == 0x89) {
      text += QChar(0x2030);
    } else if (b == 0xA8) {
      text += QChar(0x00A8);
    } else {
      text += QChar(b);
    }
  }
  return text;
}

// The debug line of a frame: receive time, the count of bytes after the command byte, and
// the hex of every byte but the last.
QString LogLine(const QByteArray& rx, const QByteArray& frame) {
  return QString::fromLatin1(rx) + " | " +
         QStringLiteral("%1").arg(frame.size() - 1, 3, 10, QChar('0')) + " | " +
         QString::fromLatin1(frame.left(frame.size() - 1).toHex().toUpper());
}

QStringList Lines(const QPlainTextEdit* view) {
  const QString text = view->toPlainText();
  return text.isEmpty() ? QStringList() : text.split('\n');
}

QStringList Summary(const MainWindow& w) {
  QStringList lines;
  for (int i = 0; i < SummaryList(w)->count(); ++i) lines << SummaryList(w)->item(i)->text();
  return lines;
}

QStringList SummaryOf(std::array<int, 5> counts) {
  QStringList lines;
  for (int k = 0; k < 5; ++k) lines << QStringLiteral("type %1: %2").arg(k + 1).arg(counts[k]);
  return lines;
}

QList<double> BootCounts(const MainWindow& w) {
  QList<double> values;
  for (const TelemetryRecord& r : w.State().Store(1).Records()) values << r.Values[1];
  return values;
}

bool AllValueBoxesEmpty(const MainWindow& w) {
  for (int i = 0; i < kParameterCount; ++i) {
    if (!Panel(w)->ValueBox(i)->text().isEmpty()) return false;
  }
  return true;
}

struct LoadFixture {
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = QDir::toNativeSeparators(f.folder.filePath(name));
    WriteBytes(path, bytes);
    return path;
  }
  MainWindow& w() { return *f.window; }
  void Answer(DialogResult::Outcome outcome, const QString& text = {}) {
    w().Loader()->SetFileChooser([outcome, text](QWidget*) { return DialogResult{outcome, text}; });
  }
  WindowFixture f;
  ScriptedKeys keys;  // none pressed: every load ends with the trend of parameter 9
  LoadFixture() { f.window->SetKeyStateSource(&keys); }
};

// Calls `poll` at every chance the load gives to window events.
class DuringLoad : public QObject {
 public:
  explicit DuringLoad(std::function<void()> poll) : poll_(std::move(poll)) {
    connect(&timer_, &QTimer::timeout, this, [this] { poll_(); });
    timer_.start(0);
  }

 private:
  std::function<void()> poll_;
  QTimer timer_;
};

}  // namespace

class LoadCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogResult() {
    QCOMPARE(DialogResultText({"/x/A.kss"}), QString("/x/A.kss"));
    QCOMPARE(DialogResultText({"/x/b.kss", "/x/A.kss"}),
             QString("/x") + kNul + "b.kss" + kNul + "A.kss");

    struct Case {
      QString result;
      QStringList paths;
    };
    const Case cases[] = {
        {"/x/A.kss", {"/x/A.kss"}},
        {QString("/x") + kNul + "b.kss" + kNul + "A.kss", {"/x/b.kss", "/x/A.kss"}},
        {QString("/") + kNul + "a.kss" + kNul + "b.kss", {"/a.kss", "/b.kss"}},
        {QString("/x y") + kNul + "a b.kss" + kNul + kNul, {"/x y/a b.kss"}},
    };
    for (const Case& c : cases) QCOMPARE(PathsFromDialogResult(c.result), c.paths);

    // The room holds the result and its closing NULs: one after a single path, two after
    // the last name of several.
    const QString single2047 = "/" + QString(2046, 'a');
    QVERIFY(FitsDialogRoom(single2047));
    QVERIFY(!FitsDialogRoom(single2047 + "a"));
    const QString several2046 = "/x" + QString(kNul) + QString(2037, 'a') + kNul + "b.kss";
    QCOMPARE(several2046.size(), 2046);
    QVERIFY(FitsDialogRoom(several2046));
    QVERIFY(!FitsDialogRoom(several2046 + "s"));

    QCOMPARE(SortedPaths({"/x/c.kss", "/x/A.kss", "/x/b.kss"}),
             QStringList({"/x/A.kss", "/x/b.kss", "/x/c.kss"}));
    QCOMPARE(SortedPaths({"/x/B.kss", "/x/a.kss", "/W/z.kss"}),
             QStringList({"/W/z.kss", "/x/a.kss", "/x/B.kss"}));
  }

  // Files chosen as b, A, c are read as A, b, c; the last names the input; parameter 9 is
  // selected after the files, and the summary counts what all of them brought.
  void readsInNameOrder() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString b = p.Write("b.kss", Type1File(1, 2));
    const QString a = p.Write("A.kss", Type1File(1, 1));
    const QString c = p.Write("c.kss", Type1File(2, 3));
    Panel(w)->Selector(15)->click();

    LoadThroughDialog(w, {b, a, c});
    QCOMPARE(w.Loader()->ChosenFiles(), QStringList({a, b, c}));
    QCOMPARE(BootCounts(w), QList<double>({1, 2, 3, 4}));
    QCOMPARE(w.CurrentInputPath(), c);
    QCOMPARE(StatusLine(w)->text(), c);
    QCOMPARE(Summary(w), SummaryOf({4, 0, 0, 0, 0}));
    QCOMPARE(w.SelectedParameter(), 9);
    QVERIFY(Panel(w)->Selector(9)->isChecked());
    QCOMPARE(RecordCounter(w)->text(), QString("#1 / 4"));
    QCOMPARE(Chart(w)->settings().rowCount, 4);
    QCOMPARE(Chart(w)->settings().legendTexts, QStringList{"Magnetic Field X"});
    QVERIFY(!w.Loader()->Loading());

    LoadThroughDialog(w, {a});  // one file: the list holds exactly its path
    QCOMPARE(w.Loader()->ChosenFiles(), QStringList{a});
    QCOMPARE(Summary(w).mid(5), SummaryOf({1, 0, 0, 0, 0}));
  }

  // The progress window names the file being read and counts the files; it is gone after.
  void progressWindow() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString a = p.Write("a.kss", Type1File(1, 1));
    const QString b = p.Write("b.kss", Type1File(1, 2));
    QStringList seen;
    auto progress = [&]() -> QWidget* {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &w && top->isVisible() && top->windowTitle() == "Kestrova") return top;
      }
      return nullptr;
    };
    DuringLoad poll([&] {
      QWidget* window = progress();
      if (!window) return;
      const auto* label = window->findChild<QLabel*>("Label1");
      const auto* bar = window->findChild<QProgressBar*>();
      if (!label || !bar || label->text().isEmpty()) return;
      const QString state = label->text() + " " + bar->text();
      if (seen.isEmpty() || seen.back() != state) seen << state;
    });
    LoadThroughDialog(w, {b, a});
    QCOMPARE(seen, QStringList({a + " file 1 of 2", b + " file 2 of 2"}));
    QVERIFY(!progress());
  }

  void cancelAtFirstUse() {
    LoadFixture p;
    MainWindow& w = p.w();
    p.Answer(DialogResult::Outcome::kCancelled);
    w.Loader()->Run();
    QCOMPARE(Summary(w), SummaryOf({0, 0, 0, 0, 0}));
    QVERIFY(AllValueBoxesEmpty(w));
    QCOMPARE(w.CurrentInputPath(), QString());
    QCOMPARE(StatusLine(w)->text(), QString());
    QVERIFY(w.Loader()->ChosenFiles().isEmpty());
  }

  // A cancel reads the files of the last confirmed choice again, as they are now, into
  // stores emptied before the dialog opened.
  void cancelReadsPreviousFilesAgain() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString a = p.Write("a.kss", Type1File(2, 1));
    QList<QByteArray> type2;
    for (int k = 0; k < 3; ++k) type2 << BeaconFrame(2, demo::kAistechsat2);
    const QString b = p.Write("b.kss", Kiss(type2));
    LoadThroughDialog(w, {a, b});
    QCOMPARE(Summary(w), SummaryOf({2, 3, 0, 0, 0}));
    QCOMPARE(Panel(w)->ValueBox(1)->text(), QString("1"));

    p.Write("a.kss", Type1File(4, 11));
    Panel(w)->Selector(5)->setText("changed");
    struct AtDialog {
      std::int64_t count1 = -1;
      bool boxesEmpty = false;
      QString caption5;
    } seen;
    w.Loader()->SetFileChooser([&](QWidget*) {
      seen = {w.State().Store(1).Count(), AllValueBoxesEmpty(w), Panel(w)->Selector(5)->text()};
      return DialogResult{DialogResult::Outcome::kCancelled, {}};
    });
    w.Loader()->Run();
    QCOMPARE(seen.count1, 0);
    QVERIFY(seen.boxesEmpty);
    QCOMPARE(seen.caption5, QString("RAM Image"));

    QCOMPARE(Summary(w), SummaryOf({2, 3, 0, 0, 0}) + SummaryOf({4, 3, 0, 0, 0}));
    QCOMPARE(BootCounts(w), QList<double>({11, 12, 13, 14}));
    QCOMPARE(w.Loader()->ChosenFiles(), QStringList({a, b}));
    QCOMPARE(w.CurrentInputPath(), b);
  }

  // Too many names for the dialog's room: the message, then nothing read, but the stores
  // and the value boxes are empty all the same.
  void tooManyFiles() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString a = p.Write("a.kss", Type1File(2, 1));
    LoadThroughDialog(w, {a});
    QCOMPARE(w.State().Store(1).Count(), 2);

    p.Answer(DialogResult::Outcome::kTooManyFiles);
    ModalCloser closer;
    w.Loader()->Run();
    QCOMPARE(closer.texts,
             QStringList{QString::fromUtf8("Es wurden zu viele Dateien ausgew\u00e4hlt!")});
    for (int type = 1; type <= 5; ++type) QCOMPARE(w.State().Store(type).Count(), 0);
    QVERIFY(AllValueBoxesEmpty(w));
    QCOMPARE(Summary(w), SummaryOf({2, 0, 0, 0, 0}));
    QCOMPARE(w.Loader()->ChosenFiles(), QStringList{a});
    QCOMPARE(w.CurrentInputPath(), a);

    // The next cancel still knows the last confirmed list.
    p.Answer(DialogResult::Outcome::kCancelled);
    w.Loader()->Run();
    QCOMPARE(Summary(w).mid(5), SummaryOf({2, 0, 0, 0, 0}));
  }

  void fileWithoutBeacons() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString path =
        p.Write("quiet.kss",
                Kiss({ReceiveTimeFrame("2021-03-04 05:06:07"), QByteArray("\x00\x41\x42\x43", 4)}));
    Panel(w)->Selector(20)->click();
    LoadThroughDialog(w, {path});
    QCOMPARE(w.CurrentInputPath(), path);
    QCOMPARE(StatusLine(w)->text(), path);
    QCOMPARE(w.SelectedParameter(), 9);
    QVERIFY(Panel(w)->Selector(9)->isChecked());
    QCOMPARE(RecordCounter(w)->text(), QString("#1 / 0"));
    QCOMPARE(Summary(w), SummaryOf({0, 0, 0, 0, 0}));
  }

  // Files named on the command line, relative ones too, are read as if chosen.
  void commandLine() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString b = p.Write("b.kss", Type1File(1, 2));
    const QString a = p.Write("A.kss", Type1File(1, 1));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(p.f.folder.path()));
    w.Loader()->LoadPaths({"b.kss", "A.kss"});
    QDir::setCurrent(before);
    QCOMPARE(w.Loader()->ChosenFiles(), QStringList({a, b}));
    QCOMPARE(BootCounts(w), QList<double>({1, 2}));
    QCOMPARE(w.CurrentInputPath(), b);
    QCOMPARE(Summary(w), SummaryOf({2, 0, 0, 0, 0}));
  }

  // Files dropped on the window are read as if chosen; a drop without local files is not.
  void drop() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString c = p.Write("c.kss", Type1File(1, 3));
    const QString a = p.Write("a.kss", Type1File(2, 1));

    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.kss")});
    QDropEvent webDrop(QPointF(50, 50), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &webDrop);
    QVERIFY(Summary(w).isEmpty());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(c), QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &dropped);
    QCOMPARE(w.Loader()->ChosenFiles(), QStringList({a, c}));
    QCOMPARE(BootCounts(w), QList<double>({1, 2, 3}));
    QCOMPARE(w.CurrentInputPath(), c);
    QCOMPARE(Summary(w), SummaryOf({3, 0, 0, 0, 0}));
  }

  // The debug view gets a line per frame that is no receive time; payload frames add a hex
  // line each and run on as text. The views carry over from load to load.
  void views() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QByteArray rx1 = "2021-03-04 05:06:07";
    const QByteArray rx2 = "2021-03-04 05:06:08";
    const QByteArray shortFrame("\x00\x41\x42\x43", 4);
    const QByteArray digits("\x00\x0A\x0B\x0C\x0D\x0E\x0F\xFF", 8);
    const QByteArray beacon = Type1(7);
    const QByteArray payloadA = PayloadFrame('a');
    const QByteArray payloadB = PayloadFrame('b');
    const QString first = p.Write("first.kss", Kiss({ReceiveTimeFrame(rx1), shortFrame, digits,
                                                     ReceiveTimeFrame(rx2), beacon, payloadA}));
    const QString second = p.Write("second.kss", Kiss({payloadB}));
    LoadThroughDialog(w, {first});
    LoadThroughDialog(w, {second});

    QCOMPARE(LogLine(rx1, shortFrame), QString("2021-03-04 05:06:07 | 003 | 004142"));
    QCOMPARE(Lines(FrameLogView(w)),
             QStringList({LogLine(rx1, shortFrame), LogLine(rx1, digits), LogLine(rx2, beacon),
                          LogLine(rx2, payloadA), LogLine(rx2, payloadB)}));
    QCOMPARE(Lines(PayloadHexView(w)),
             QStringList({QString::fromLatin1(payloadA.left(203).toHex().toUpper()),
                          QString::fromLatin1(payloadB.left(203).toHex().toUpper())}));
    const QString text = PayloadText(payloadA) + PayloadText(payloadB);
    QCOMPARE(text.size(), 406);
    QCOMPARE(PayloadTextView(w)->toPlainText(), text);
  }

  // While the debug tab is out of sight its lines wait; shown during a load, it gets them
  // at once. A second load asked for meanwhile does not start.
  void viewsHeldBackWhileHidden() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString a = p.Write("a.kss", Kiss({Type1(1)}));
    const QString b = p.Write("b.kss", Kiss({Type1(2), Type1(3)}));
    QStringList hiddenLines{"not seen"};
    QStringList shownLines;
    DuringLoad poll([&] {
      if (!w.Loader()->Loading() || w.State().Store(1).Count() != 1 || !shownLines.isEmpty()) {
        return;
      }
      hiddenLines = Lines(FrameLogView(w));
      Tabs(w)->setCurrentIndex(5);
      shownLines = Lines(FrameLogView(w));
      w.Loader()->Run();
    });
    LoadThroughDialog(w, {a, b});
    QVERIFY(hiddenLines.isEmpty());
    QCOMPARE(shownLines, QStringList{LogLine({}, Type1(1))});
    QCOMPARE(Lines(FrameLogView(w)),
             QStringList({LogLine({}, Type1(1)), LogLine({}, Type1(2)), LogLine({}, Type1(3))}));
    QCOMPARE(Summary(w), SummaryOf({3, 0, 0, 0, 0}));
  }

  // The debug view keeps its newest 100 000 lines, the payload hex view its newest 10 000,
  // the payload text its newest 100 000 characters.
  void viewLimits() {
    LoadFixture p;
    MainWindow& w = p.w();
    constexpr int kShort = 100010;
    constexpr int kPayloads = 10005;
    auto shortFrame = [](int k) {
      QByteArray f(5, '\0');
      PutBigEndian(f, 1, static_cast<quint64>(k), 3);
      return f;
    };
    QList<QByteArray> frames;
    frames.reserve(kShort + kPayloads);
    for (int k = 0; k < kShort; ++k) frames << shortFrame(k);
    QString allText;
    for (int k = 0; k < kPayloads; ++k) {
      frames << PayloadFrame(static_cast<char>('A' + k % 26));
      allText += PayloadText(frames.back());
    }
    const QByteArray image = Kiss(frames);
    LoadThroughDialog(w, {p.Write("long.kss", image)});

    const QTextDocument* log = FrameLogView(w)->document();
    QCOMPARE(log->blockCount(), 100000);
    // 110 015 lines came; the first 10 015 (all short frames) are gone.
    QCOMPARE(log->firstBlock().text(), LogLine({}, shortFrame(10015)));
    QCOMPARE(log->lastBlock().text(), LogLine({}, frames.back()));
    const QTextDocument* hex = PayloadHexView(w)->document();  // the last byte is not shown
    QCOMPARE(hex->blockCount(), 10000);
    QCOMPARE(hex->lastBlock().text(), QString(frames.back().left(203).toHex().toUpper()));
    QCOMPARE(PayloadTextView(w)->toPlainText(), allText.right(100000));
  }

  // Empty, missing, unreadable, random and oversized files among good ones: the good ones
  // load, nothing asks the user, the last name is the input path.
  void badFilesAmongGoodOnes() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString good1 = p.Write("a_good.kss", Type1File(2, 11));
    const QString empty = p.Write("b_empty.kss", {});
    QByteArray random(64 * 1024, '\0');
    QRandomGenerator generator(20240607);
    for (char& c : random) c = static_cast<char>(generator.bounded(256));
    const QString noise = p.Write("c_random.kss", random);
    const QString folder = QDir::toNativeSeparators(p.f.folder.filePath("d_folder.kss"));
    QVERIFY(QDir().mkdir(folder));
    const QString huge = p.Write("e_huge.kss", Kiss({QByteArray(3 << 20, 'A')}));
    const QString good2 = p.Write("f_good.kss", Type1File(3, 61));
    const QString missing = QDir::toNativeSeparators(p.f.folder.filePath("z_missing.kss"));

    ModalCloser closer;
    LoadThroughDialog(w, {missing, huge, good2, folder, noise, empty, good1});
    QVERIFY(closer.texts.isEmpty());
    QCOMPARE(w.Loader()->ChosenFiles(),
             QStringList({good1, empty, noise, folder, huge, good2, missing}));
    QCOMPARE(BootCounts(w), QList<double>({11, 12, 61, 62, 63}));
    QCOMPARE(Summary(w).front(), QString("type 1: 5"));
    QCOMPARE(w.CurrentInputPath(), missing);
    QCOMPARE(w.SelectedParameter(), 9);
  }

  // A SatNOGS export, recognised by its content whatever its name, gives the records of the
  // KISS file it stands for: oldest first, each frame once; a bad line is told in the log.
  void satnogsExport() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QByteArray a = Type1(7), b = BeaconFrame(3, demo::kAistechsat2);
    const QString kiss = p.Write("pass.kss", Kiss({ReceiveTimeFrame("2021-03-28 02:00:00"), a,
                                                   ReceiveTimeFrame("2021-03-28 02:01:00"), b}));
    const QByteArray exportText = "2021-03-28 02:01:00|" + b.mid(1).toHex() + "\r\n" +
                                  "2021-03-28 02:05:00|" + a.mid(1).toHex().toUpper() + "\r\n" +
                                  "2021-03-28 02:00:00|" + a.mid(1).toHex() + "\r\n" +
                                  "2021-03-28 02:06:00|0\r\n";
    const QString exported = p.Write("satnogs frames.txt", exportText);

    w.Loader()->LoadPaths({kiss});
    const std::vector<TelemetryRecord> fromKiss(w.State().Store(1).Records().begin(),
                                                w.State().Store(1).Records().end());
    const TelemetryRecord type3 = w.State().Store(3).Records().front();
    w.Loader()->LoadPaths({exported});
    QCOMPARE(Summary(w).mid(5), SummaryOf({1, 0, 1, 0, 0}));
    const TelemetryRecord& got1 = w.State().Store(1).Records().front();
    QCOMPARE(got1.RxTimestamp, fromKiss[0].RxTimestamp);  // the earlier of the two copies
    QVERIFY(got1.Values == fromKiss[0].Values);
    const TelemetryRecord& got3 = w.State().Store(3).Records().front();
    QCOMPARE(got3.RxTimestamp, type3.RxTimestamp);
    QCOMPARE(got3.SpacecraftId, type3.SpacecraftId);
    QVERIFY(got3.Values == type3.Values);
    Tabs(w)->setCurrentIndex(5);
    const QString log = FrameLogView(w)->toPlainText();
    QVERIFY2(log.contains(exported + ": SatNOGS frames export: lines 4, frames 2, duplicates "
                                     "dropped 1, lines rejected 1"),
             qPrintable(log));
    QVERIFY(log.contains(exported + ": line 4 skipped: not TIMESTAMP|HEX"));
  }

  // A saved API response is an array of elements, not of lines: its unusable elements are
  // named as such on the debug tab.
  void satnogsApiResponseElements() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QByteArray frame = Type1(7).mid(1).toHex();
    const QString page = p.Write("page.json", R"([{"frame":")" + frame +
                                                  R"(","timestamp":"2021-03-28T02:00:00Z"},)"
                                                  R"({"frame":"00","timestamp":"soon"}])");
    w.Loader()->LoadPaths({page});
    QCOMPARE(w.State().Store(1).Count(), 1);
    Tabs(w)->setCurrentIndex(5);
    const QString log = FrameLogView(w)->toPlainText();
    QVERIFY2(log.contains(page + R"(: element 2 skipped: no valid "frame" and "timestamp")"),
             qPrintable(log));
    QVERIFY(!log.contains("TIMESTAMP|HEX"));
  }

  // Overlapping exports of one load: each frame is decoded once, at its earliest time, after
  // the KISS file, which is decoded as it stands; the station of a line ends its log line.
  void satnogsExportsAcrossFiles() {
    LoadFixture p;
    MainWindow& w = p.w();
    const auto line = [](const char* time, int bootCount, const char* rest = "") {
      return QByteArray(time) + "|" + Type1(bootCount).mid(1).toHex() + rest + "\n";
    };
    const QString week =
        p.Write("a week.csv", line("2021-03-28 02:05:00", 2, "||PARTNER: st-1") +
                                  line("2021-03-28 02:03:00", 1, "||PARTNER: st-1"));
    const QString pass =
        p.Write("b pass.kss", Kiss({ReceiveTimeFrame("2021-03-28 01:00:00"), Type1(9)}));
    const QString month =
        p.Write("c month.csv", line("2021-03-28 02:10:00", 3) + line("2021-03-28 02:05:00", 2) +
                                   line("2021-03-28 02:01:00", 1));
    int refreshes = 0;
    connect(w.Loader(), &LoadCommand::FileRead, this, [&] { ++refreshes; });
    LoadThroughDialog(w, {month, pass, week});
    QCOMPARE(refreshes, 4);  // after each file, and after the exports' frames
    QCOMPARE(BootCounts(w), QList<double>({9, 1, 2, 3}));
    QStringList rx;
    for (const TelemetryRecord& r : w.State().Store(1).Records()) {
      rx << QString::fromStdString(r.RxTimestamp);
    }
    QCOMPARE(rx, QStringList({"2021-03-28 01:00:00", "2021-03-28 02:01:00", "2021-03-28 02:05:00",
                              "2021-03-28 02:10:00"}));
    QCOMPARE(Summary(w), SummaryOf({4, 0, 0, 0, 0}));

    Tabs(w)->setCurrentIndex(5);
    const QStringList log = Lines(FrameLogView(w));
    QCOMPARE(log.mid(log.size() - 3),
             QStringList({LogLine("2021-03-28 02:01:00", Type1(1)),
                          LogLine("2021-03-28 02:05:00", Type1(2)) + " | PARTNER: st-1",
                          LogLine("2021-03-28 02:10:00", Type1(3))}));
    QVERIFY(log.contains(week + ": SatNOGS frames export: lines 2, frames 2, duplicates dropped 0, "
                                "lines rejected 0"));
    QVERIFY(log.contains(month + ": SatNOGS frames export: lines 3, frames 1, duplicates dropped "
                                 "2, lines rejected 0"));
  }

  // A file read with nothing usable in it is named on the status line and in the frame log.
  void nothingUsableIsNoted() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString notes = p.Write("notes.txt", "pass of 2021-03-28: nothing heard\n");
    ModalCloser closer;
    w.Loader()->LoadPaths({notes});
    QVERIFY(closer.texts.isEmpty());
    const QString note = notes +
                         ": is text, but neither a SatNOGS export nor KISS frames: "
                         "nothing read";
    QCOMPARE(StatusLine(w)->text(), note);
    Tabs(w)->setCurrentIndex(5);
    QCOMPARE(Lines(FrameLogView(w)), QStringList{note});
    QCOMPARE(Summary(w), SummaryOf({0, 0, 0, 0, 0}));
  }

  // A file that cannot be used is named with the reason on the status line and the debug
  // tab, whatever it is: missing, a folder, a picture chosen by mistake.
  void unusableFileNamed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing.kss" << "No such file or directory";
    QTest::newRow("folder") << "folder" << "Is a directory";
    QTest::newRow("picture") << "chart.png" << "holds no KISS frame";
  }
  void unusableFileNamed() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    LoadFixture p;
    MainWindow& w = p.w();
    const QString path = QDir::toNativeSeparators(p.f.folder.filePath(name));
    if (name == "folder") QVERIFY(QDir().mkdir(path));
    if (name.endsWith(".png")) {
      QImage picture(40, 30, QImage::Format_RGB32);
      picture.fill(Qt::red);
      QVERIFY(picture.save(path, "PNG"));
    }
    w.Loader()->LoadPaths({path});
    const QString status = StatusLine(w)->text();
    QVERIFY2(status.startsWith(path + ": ") && status.contains(reason), qPrintable(status));
    Tabs(w)->setCurrentIndex(5);
    QVERIFY(Lines(FrameLogView(w)).contains(status));

    // Among good files the problem stays on the status line once the load is over.
    const QString good = p.Write("good.kss", Type1File(2, 11));
    w.Loader()->LoadPaths({good, path});
    QVERIFY2(StatusLine(w)->text().contains(reason), qPrintable(StatusLine(w)->text()));
    QCOMPARE(BootCounts(w), QList<double>({11, 12}));
  }

  // A table Kestrova wrote, chosen by mistake, is refused with a word on the status line.
  void ownCsvIsRefused() {
    LoadFixture p;
    MainWindow& w = p.w();
    const QString table = p.Write("pass.csv", "time;Boot Cause;Boot Count;\r\n1;2;3;\r\n");
    ModalCloser closer;
    w.Loader()->LoadPaths({table});
    QVERIFY(closer.texts.isEmpty());
    QVERIFY2(StatusLine(w)->text().startsWith(table + ": is a table written by Kestrova"),
             qPrintable(StatusLine(w)->text()));
    QCOMPARE(Summary(w), SummaryOf({0, 0, 0, 0, 0}));
    QCOMPARE(w.CurrentInputPath(), table);
  }

  // More beacons than a store holds: the summary says how many were kept; the browser,
  // counter, header and chart use the records that exist.
  void fullStore() {
    LoadFixture p;
    MainWindow& w = p.w();
    LoadThroughDialog(w, {p.Write("many.kss", Type1File(1234, 1))});
    QCOMPARE(Summary(w), QStringList({"type 1: 1234 (1000 kept)", "type 2: 0", "type 3: 0",
                                      "type 4: 0", "type 5: 0"}));
    QCOMPARE(RecordBrowser(w)->maximum(), 1000);
    QCOMPARE(RecordCounter(w)->text(), QString("#1 / 1000"));
    QCOMPARE(LabelText(w, "Label3"),
             QString("time span: 2021-03-04 00:00:01 -> 2021-03-04 00:16:40"));  // 1000 s
    QCOMPARE(Chart(w)->settings().rowCount, 1000);
    RecordBrowser(w)->setValue(1000);
    QCOMPARE(Panel(w)->ValueBox(1)->text(), QString("1000"));
  }

  // The chart of a load is drawn when it ends, from the stores as they then stand.
  void chartAtTheEndOfALoad() {
    LoadFixture p;
    MainWindow& w = p.w();
    QStringList paths;
    for (int k = 0; k < 12; ++k) {
      paths << p.Write(QStringLiteral("f%1.kss").arg(k, 2, 10, QChar('0')),
                       Type1File(3, 1 + 3 * k));
    }
    int finished = 0;
    connect(w.Loader(), &LoadCommand::Finished, this, [&] { ++finished; });
    LoadThroughDialog(w, paths);
    QCOMPARE(finished, 1);
    QCOMPARE(Chart(w)->settings().rowCount, 36);
    QCOMPARE(Chart(w)->settings().rowLabels.back(), QString("00:00:36"));
    QCOMPARE(Chart(w)->chart()->series().size(), 1);
  }

  // The demo recording, checked against the generator that wrote it and against bytes of
  // its first beacons read by hand.
  void demoRecording() {
    const QByteArray source = qgetenv("KESTROVA_SOURCE_DIR");
    if (source.isEmpty()) QSKIP("KESTROVA_SOURCE_DIR is not set");
    const QString path = QDir(QString::fromLocal8Bit(source)).filePath("samples/demo.kss");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    demo::RecordingStats stats;
    const std::vector<std::uint8_t> made = demo::MakeRecording({}, &stats);
    QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(made.data()),
                               static_cast<qsizetype>(made.size())));

    LoadFixture p;
    MainWindow& w = p.w();
    w.Loader()->LoadPaths({path});
    std::array<int, 5> counts{};
    for (int k = 0; k < 5; ++k) counts[k] = static_cast<int>(stats.beacons[k]);
    QCOMPARE(Summary(w), SummaryOf(counts));
    QCOMPARE(RecordCounter(w)->text(), QStringLiteral("#1 / %1").arg(counts[0]));
    QCOMPARE(Chart(w)->settings().rowCount, counts[0]);
    QCOMPARE(Chart(w)->settings().rowLabels.front(), QString("09:12:05"));

    // The first type-1 beacon, bytes after the frame's command byte at file offset 0x17.
    const std::pair<int, const char*> values[] = {
        {0, "256"},                 // 31-34: 00 00 01 00
        {1, "3"},                   // 35-36: 00 03
        {2, "1605345122"},          // 37-40: 5F AF 9F 62
        {6, "19.10"},               // 45-46: 00 BF, tenths
        {7, "20.00"},               // 47-48: 00 C8, tenths
        {8, "594997000"},           // 49-52: 23 76 EF 08
        {9, "105.61"},              // 53-56: 42 D3 39 27
        {15, "-3.80"},              // 77-80: DB DC 73 02 BD, C0 escaped
        {158, "9.98866271972656"},  // first type 5, 31-34: 41 1F D1 90
    };
    for (const auto& [index, text] : values) {
      QCOMPARE(Panel(w)->ValueBox(index)->text(), QString(text));
    }
    // The header tells of the first type-1 beacon, parameter 9's type: spacecraft word 04 11.
    QCOMPARE(LabelText(w, "Label5"), QString("LUME-1"));
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2020-11-14 09:12:05"));
    // The first type-5 beacon: on-board day 48 94 and milliseconds 01 FA 5B 34.
    Panel(w)->Selector(158)->click();
    QCOMPARE(LabelText(w, "Label5"), QString("LUME-1"));
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2020-11-14 09:13:06"));
    QCOMPARE(LabelText(w, "Label6"), QString("OBC Timestamp: 18580.33184564"));
    QCOMPARE(Lines(FrameLogView(w)).front().left(38),
             QString("2020-11-14 09:12:05 | 162 | 0082F39D00"));
    QCOMPARE(Lines(PayloadHexView(w)).size(), static_cast<qsizetype>(stats.payloadFrames));
  }
};

QTEST_MAIN(LoadCommandTest)
#include "load_command_test.moc"
