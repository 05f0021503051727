// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter panel, the record browser and the selection: frame caption, backgrounds,
// the browser's range and position, the value texts and header labels of a record, and
// the Shift / right-button request for the three-axis chart.
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>
#include <filesystem>
#include <limits>

#include "chart/telemetry_chart.h"
#include "gui_test_support.h"
#include "kiss/kiss_reader.h"
#include "panel/parameter_panel.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QColor kGrey(240, 240, 240);
const QColor kWhite(255, 255, 255);

QColor Background(const MainWindow& w, int index) {
  return Panel(w)->ValueBox(index)->palette().color(QPalette::Base);
}

QString Value(const MainWindow& w, int index) { return Panel(w)->ValueBox(index)->text(); }

// Receive time of the n-th frame of a test file, one second apart.
QByteArray RxText(int n) {
  return QStringLiteral("2021-03-04 05:%1:%2")
      .arg(n / 60, 2, 10, QChar('0'))
      .arg(n % 60, 2, 10, QChar('0'))
      .toLatin1();
}

// A type-1 beacon whose "Boot Count" (parameter 1, offsets 35-36) is `bootCount`.
QByteArray Type1(int bootCount, int spacecraft = demo::kLume1) {
  QByteArray frame = BeaconFrame(1, spacecraft);
  PutBigEndian(frame, 35, static_cast<quint64>(bootCount), 2);
  return frame;
}

// A type-2 beacon whose "Output OFF delta #0" (parameter 28, offsets 31-32) is `delta`.
QByteArray Type2(int delta, int spacecraft = demo::kLume1) {
  QByteArray frame = BeaconFrame(2, spacecraft);
  PutBigEndian(frame, 31, static_cast<quint64>(delta), 2);
  return frame;
}

// A window with scripted keys (none pressed) that loads files written into its folder.
struct PanelFixture {
  PanelFixture() { f.window->SetKeyStateSource(&keys); }
  MainWindow& w() { return *f.window; }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = f.folder.filePath(name);
    WriteBytes(path, bytes);
    return path;
  }
  // type-1 beacons with Boot Count first, first + 1, ... and type-2 beacons likewise.
  QString WriteCounted(const QString& name, int type1, int type2, int first = 1) {
    QList<QByteArray> frames;
    for (int k = 0; k < type1; ++k) frames << ReceiveTimeFrame(RxText(k)) << Type1(first + k);
    for (int k = 0; k < type2; ++k) frames << ReceiveTimeFrame(RxText(k)) << Type2(first + k);
    return Write(name, Kiss(frames));
  }
  WindowFixture f;
  ScriptedKeys keys;
};

// Appends empty records to the store of `index`'s beacon type up to slot `slot` (above its count)
// and puts `value` at `index` in that slot.
void PutValue(MainWindow& w, int index, double value, int slot) {
  RecordStore& store = w.State().Store(BeaconTypeOf(index));
  TelemetryRecord* record = nullptr;
  while (store.StoredCount() < slot) record = store.Append();
  QVERIFY(record);
  record->Values[static_cast<std::size_t>(index)] = value;
}

}  // namespace

class PanelTest : public QObject {
  Q_OBJECT

 private slots:
  void frameCaption_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::newRow("unit mA") << 3 << "Curr Flash (mA)";
    QTest::newRow("unit deg/s") << 15 << "Gyro X (deg/s)";
    QTest::newRow("unit C, type 5") << 186 << "TTC Temp PA (C)";
    QTest::newRow("unit ms, type 2") << 28 << "Output OFF delta #0 (ms)";
    QTest::newRow("no unit") << 9 << "Magnetic Field X";
    QTest::newRow("no unit, same caption as 15") << 139 << "Gyro X";
    QTest::newRow("no unit, first") << 0 << "Boot Cause";
  }
  void frameCaption() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    PanelFixture p;
    Panel(p.w())->Selector(index)->click();
    QCOMPARE(p.w().SelectedParameter(), index);
    QCOMPARE(ChartFrame(p.w())->title(), caption);
  }

  // The first selection whitens every other box and leaves its own grey; a later one leaves
  // all of them white. One selector stays marked, wherever its tab.
  void backgroundsAndMarks() {
    PanelFixture p;
    MainWindow& w = p.w();
    for (int i = 0; i < kParameterCount; ++i) QCOMPARE(Background(w, i), kGrey);

    Panel(w)->Selector(15)->click();
    for (int i = 0; i < kParameterCount; ++i) {
      QCOMPARE(Background(w, i), i == 15 ? kGrey : kWhite);
      QCOMPARE(Panel(w)->Selector(i)->isChecked(), i == 15);
    }
    Tabs(w)->setCurrentIndex(2);
    Panel(w)->Selector(96)->click();  // on another tab
    for (int i = 0; i < kParameterCount; ++i) {
      QCOMPARE(Background(w, i), kWhite);
      QCOMPARE(Panel(w)->Selector(i)->isChecked(), i == 96);
    }
    QCOMPARE(Panel(w)->Group()->checkedId(), 96);
  }

  // The browser's range is the selected parameter's type's stored count; a lowered maximum pulls
  // the position down, and the counter and the panel follow.
  void browserRange_data() {
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("bootCount");  // parameter 1, record `position` of type 1
    QTest::addColumn<QString>("delta");      // parameter 28, record `position` of type 2
    // The type-2 store holds no record 30: its boxes stay empty.
    QTest::newRow("type 1, 57 records: stays") << 12 << 30 << 57 << "#30 / 57"
                                               << "30"
                                               << "";
    QTest::newRow("type 2, 20 records: moves") << 40 << 20 << 20 << "#20 / 20"
                                               << "20"
                                               << "20";
    QTest::newRow("type 3, empty") << 93 << 1 << 1 << "#1 / 0"
                                   << "1"
                                   << "1";
  }
  void browserRange() {
    QFETCH(int, second);
    QFETCH(int, position);
    QFETCH(int, maximum);
    QFETCH(QString, counter);
    QFETCH(QString, bootCount);
    QFETCH(QString, delta);
    PanelFixture p;
    MainWindow& w = p.w();
    LoadThroughDialog(w, {p.WriteCounted("a.kss", 57, 20)});
    QCOMPARE(w.SelectedParameter(), 9);
    QCOMPARE(RecordBrowser(w)->maximum(), 57);
    RecordBrowser(w)->setValue(30);
    QCOMPARE(RecordCounter(w)->text(), QString("#30 / 57"));
    QCOMPARE(Value(w, 1), QString("30"));

    Panel(w)->Selector(second)->click();
    QCOMPARE(RecordBrowser(w)->minimum(), 1);
    QCOMPARE(RecordBrowser(w)->maximum(), maximum);
    QCOMPARE(RecordBrowser(w)->value(), position);
    QCOMPARE(RecordCounter(w)->text(), counter);
    QCOMPARE(Value(w, 1), bootCount);
    QCOMPARE(Value(w, 28), delta);
  }

  // Every move of the browser, by the program or by the user, shows the counter and the
  // record; before the first selection the range is the scroll bar's default.
  void browserMoves() {
    PanelFixture p;
    MainWindow& w = p.w();
    PutValue(w, 1, 41, 40);
    PutValue(w, 1, 42, 41);
    QCOMPARE(RecordBrowser(w)->maximum(), 32767);
    RecordBrowser(w)->setValue(40);
    QCOMPARE(RecordCounter(w)->text(), QString("#40 / 41"));  // parameter 0 is selected at start
    QCOMPARE(Value(w, 1), QString("41"));
    RecordBrowser(w)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(RecordCounter(w)->text(), QString("#41 / 41"));
    QCOMPARE(Value(w, 1), QString("42"));
    RecordBrowser(w)->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(RecordBrowser(w)->value(), 40);
    QCOMPARE(Value(w, 1), QString("41"));

    // Beyond the 1000 slots nothing is shown, and nothing fails.
    RecordBrowser(w)->setValue(32767);
    QCOMPARE(RecordCounter(w)->text(), QString("#32767 / 41"));
    QCOMPARE(Value(w, 1), QString("41"));

    Panel(w)->Selector(1)->click();
    QCOMPARE(RecordBrowser(w)->maximum(), 41);
    QCOMPARE(RecordBrowser(w)->value(), 41);
    QCOMPARE(Value(w, 1), QString("42"));
    RecordBrowser(w)->setValue(500);  // kept within the range
    QCOMPARE(RecordBrowser(w)->value(), 41);
  }

  // A store that counted more beacons than it holds: the browser and the counter reach its
  // last stored record.
  void fullStore() {
    PanelFixture p;
    MainWindow& w = p.w();
    for (int k = 1; k <= 1234; ++k) {
      if (TelemetryRecord* r = w.State().Store(1).Append()) r->Values[1] = k;
    }
    w.SelectParameter(1);
    QCOMPARE(RecordBrowser(w)->maximum(), 1000);
    RecordBrowser(w)->setValue(1000);
    QCOMPARE(RecordCounter(w)->text(), QString("#1000 / 1000"));
    QCOMPARE(Value(w, 1), QString("1000"));
  }

  // Values of record N of each beacon type's store in the parameter's format.
  void valueTexts_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("6: two decimals") << 6 << 21.456 << "21.46";
    QTest::newRow("8: default") << 8 << 21.456 << "21.456";
    QTest::newRow("7: 0.5") << 7 << 0.5 << "0.50";
    QTest::newRow("18: whole") << 18 << 2.0 << "2.00";
    QTest::newRow("9: negative") << 9 << -3.14159 << "-3.14";
    QTest::newRow("10: small") << 10 << 0.07 << "0.07";
    QTest::newRow("11: large, no grouping") << 11 << 1234567.891 << "1234567.89";
    QTest::newRow("15: rounds up") << 15 << 0.996 << "1.00";
    QTest::newRow("16: single 23.4") << 16 << double(23.4f) << "23.40";
    QTest::newRow("17: NaN") << 17 << nan << "NaN";
    QTest::newRow("0: 1E+15") << 0 << 1e15 << "1E+15";
    QTest::newRow("1: 1E-05") << 1 << 0.00001 << "1E-05";
    QTest::newRow("12: u32 max") << 12 << 4294967295.0 << "4294967295";
    QTest::newRow("19: negative s64") << 19 << -65011712.0 << "-65011712";
    QTest::newRow("28: type 2") << 28 << 1500.0 << "1500";
    QTest::newRow("109: type 3, tenths") << 109 << 23.7 << "23.7";
    QTest::newRow("139: type 4 single 23.4") << 139 << double(23.4f) << "23.3999996185303";
    QTest::newRow("140: infinity") << 140 << inf << "Infinity";
    QTest::newRow("186: type 5, -inf") << 186 << -inf << "-Infinity";
  }
  void valueTexts() {
    QFETCH(int, index);
    QFETCH(double, value);
    QFETCH(QString, text);
    PanelFixture p;
    MainWindow& w = p.w();
    PutValue(w, index, value, 2);
    w.SelectParameter(index);
    RecordBrowser(w)->setValue(2);
    QCOMPARE(Value(w, index), text);
  }

  // The same formats from beacon bytes written by hand.
  void valueTextsFromBeaconBytes() {
    PanelFixture p;
    MainWindow& w = p.w();
    QByteArray b = BeaconFrame(1, demo::kAistechsat2);
    PutBigEndian(b, 31, 0x00000100, 4);  // Boot Cause 256
    PutBigEndian(b, 44, 0x12, 1);        // RAM Image 0x1200 = 4608 ...
    PutBigEndian(b, 45, 0x00D7, 2);      // ... sharing byte 45 with Temperature A 215 / 10
    PutBigEndian(b, 47, 0xFF9C, 2);      // Temperature B -100 / 10
    PutBigEndian(b, 49, 0x2376EF08, 4);  // OBC ticks 594997000
    PutFloat(b, 53, 21.456f);            // Magnetic Field X
    PutFloat(b, 89, 23.4f);              // Gyro Temperature
    PutBigEndian(b, 65, 0xFFFFFFFF, 4);  // OBC Free Memory
    PutBigEndian(b, 93, 0x0000000100000000ULL, 8);  // Flash Total 2^32
    LoadThroughDialog(w, {p.Write("one.kss", Kiss({b}))});
    const std::pair<int, const char*> expected[] = {
        {0, "256"},         {5, "4608"},  {6, "21.50"},  {7, "-10.00"},
        {8, "594997000"},   {9, "21.46"}, {18, "23.40"}, {12, "4294967295"},
        {19, "4294967296"}, {10, "0.00"}, {4, "0"},
    };
    for (const auto& [index, text] : expected) QCOMPARE(Value(w, index), QString(text));
  }

  // The header tells of the record of the type looked at: the selected parameter's. A
  // type without that record leaves it empty, and an identifier that names no spacecraft
  // leaves the spacecraft empty.
  void headerFollowsSelectedType() {
    PanelFixture p;
    MainWindow& w = p.w();
    QByteArray t1 = Type1(1, demo::kLume1);
    t1.replace(121, 6, "v9.9.9");
    QByteArray t5 = BeaconFrame(5, 99);
    PutBigEndian(t5, 23, 7, 2);   // on-board day ...
    PutBigEndian(t5, 25, 50, 4);  // ... and milliseconds
    const QList<QByteArray> frames = {
        ReceiveTimeFrame("2021-03-04 05:06:07"), t1,
        ReceiveTimeFrame("2021-03-04 05:06:08"), BeaconFrame(3, demo::kAistechsat2),
        ReceiveTimeFrame("2021-03-04 05:06:09"), t5,
        ReceiveTimeFrame("2021-03-04 05:06:10"), BeaconFrame(5, demo::kLume1),
        ReceiveTimeFrame("2021-03-04 05:06:11"), Type1(2, 7),
    };
    LoadThroughDialog(w, {p.Write("mixed.kss", Kiss(frames))});
    QCOMPARE(w.SelectedParameter(), 9);  // type 1
    QCOMPARE(LabelText(w, "Label3"),
             QString("time span: 2021-03-04 05:06:07 -> 2021-03-04 05:06:11"));
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2021-03-04 05:06:07"));
    QVERIFY(LabelText(w, "Label4").startsWith("v9.9.9"));
    QCOMPARE(LabelText(w, "Label5"), QString("LUME-1"));
    RecordBrowser(w)->setValue(2);
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2021-03-04 05:06:11"));
    QCOMPARE(LabelText(w, "Label5"), QString());  // identifier 7

    Panel(w)->Selector(158)->click();  // type 5
    QCOMPARE(LabelText(w, "Label3"),
             QString("time span: 2021-03-04 05:06:09 -> 2021-03-04 05:06:10"));
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2021-03-04 05:06:10"));
    QCOMPARE(LabelText(w, "Label5"), QString("LUME-1"));
    QCOMPARE(LabelText(w, "Label4"), QString());
    RecordBrowser(w)->setValue(1);
    QCOMPARE(LabelText(w, "Label6"), QString("OBC Timestamp: 7.50"));
    QCOMPARE(LabelText(w, "Label5"), QString());  // identifier 99

    Panel(w)->Selector(93)->click();  // type 3, one record
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2021-03-04 05:06:08"));
    QCOMPARE(LabelText(w, "Label5"), QString("AISTECHSAT-2"));

    Panel(w)->Selector(127)->click();  // type 4: no record at all
    for (const char* label : {"Label3", "Label5", "Label6", "Label10"}) {
      QCOMPARE(LabelText(w, label), QString());
    }
  }

  // Before any parameter is selected the header follows the first type of the tab shown.
  void headerBeforeSelectionFollowsTab() {
    PanelFixture p;
    MainWindow& w = p.w();
    const QList<QByteArray> frames = {
        ReceiveTimeFrame("2021-03-04 05:06:07"),
        Type1(1, demo::kLume1),
        ReceiveTimeFrame("2021-03-04 05:06:08"),
        Type2(1),
    };
    // Read without the load command, which selects parameter 9 after each file.
    const QString path = p.Write("two.kss", Kiss(frames));
    LoadKissFile(std::filesystem::path(path.toStdString()), w.State(), nullptr);
    w.ShowRecord(1);
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2021-03-04 05:06:07"));
    w.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(1);  // EPS: type 2
    QCOMPARE(LabelText(w, "Label10"), QString("RX Timestamp: 2021-03-04 05:06:08"));
  }

  // A store of one record names it at both ends of the time span.
  void oneRecordTimeSpan() {
    PanelFixture p;
    MainWindow& w = p.w();
    LoadThroughDialog(
        w, {p.Write("one.kss", Kiss({ReceiveTimeFrame("2021-03-04 05:06:07"), Type1(1)}))});
    QCOMPARE(LabelText(w, "Label3"),
             QString("time span: 2021-03-04 05:06:07 -> 2021-03-04 05:06:07"));
    QCOMPARE(RecordCounter(w)->text(), QString("#1 / 1"));
  }

  // A new load empties every slot: record numbers that only another store reaches show
  // empty boxes, and the TLM file writes for them what kestrova-cli writes.
  void noSlotOfAnEarlierLoadShown() {
    PanelFixture p;
    MainWindow& w = p.w();
    LoadThroughDialog(w, {p.WriteCounted("big.kss", 3, 0, 101)});
    QCOMPARE(w.State().Store(1).Count(), 3);
    const QString small = p.WriteCounted("small.kss", 1, 3, 201);
    LoadThroughDialog(w, {small});
    QCOMPARE(w.State().Store(1).Count(), 1);
    QCOMPARE(Value(w, 1), QString("201"));
    QCOMPARE(RecordCounter(w)->text(), QString("#1 / 1"));

    Panel(w)->Selector(28)->click();
    RecordBrowser(w)->setValue(3);
    QCOMPARE(RecordCounter(w)->text(), QString("#3 / 3"));
    QCOMPARE(Value(w, 28), QString("203"));
    QCOMPARE(Value(w, 1), QString());  // the type-1 store holds one record
    QCOMPARE(Value(w, 5), QString());

    w.Exports()->WriteTlmFile();
    QFile tlm(QFileInfo(small).dir().filePath("small.tlm"));
    QVERIFY(tlm.open(QIODevice::ReadOnly));
    QProcess cli;
    cli.start(qEnvironmentVariable("KESTROVA_CLI"), {"tlm", "--record", "3", small});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(tlm.readAll(), cli.readAllStandardOutput());
  }

  // Shift or the right button newly pressed draws the triple of a listed index from its
  // store; every member of the seven triples asks for its whole triple.
  void triadRequest_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("rightButton");
    for (const int first : {9, 15, 128, 131, 134, 139, 142}) {
      for (int index = first; index < first + 3; ++index) {
        QTest::addRow("%d shift", index) << index << first << false;
        QTest::addRow("%d right button", index) << index << first << true;
      }
    }
  }
  void triadRequest() {
    QFETCH(int, index);
    QFETCH(int, first);
    QFETCH(bool, rightButton);
    PanelFixture p;
    MainWindow& w = p.w();
    PutValue(w, 9, 1.0, 4);    // type 1: 4 records
    PutValue(w, 128, 1.0, 6);  // type 4: 6 records
    p.keys.Press(rightButton ? TrackedKey::kRightButton : TrackedKey::kShift);
    w.SelectParameter(index);
    const TelemetryChart::Settings& s = Chart(w)->settings();
    QCOMPARE(s.seriesCount, 3);
    QCOMPARE(s.rowCount, BeaconTypeOf(first) == 1 ? 4 : 6);
    QStringList captions;
    for (int k = first; k < first + 3; ++k) captions << Panel(w)->Selector(k)->text();
    QCOMPARE(s.legendTexts, captions);
    QCOMPARE(w.SelectedParameter(), index);
  }

  // The key-state values in sequence: a press counts once, a held key (-32768) asks for the
  // trend, and both keys are asked every time so neither keeps an old press.
  void keySequences() {
    PanelFixture p;
    MainWindow& w = p.w();
    PutValue(w, 9, 1.0, 3);
    TelemetryChart& chart = *Chart(w);
    auto legend = [&] { return chart.settings().legendTexts; };
    const QStringList magnetic = {"Magnetic Field X", "Magnetic Field Y", "Magnetic Field Z"};

    p.keys.Press(TrackedKey::kShift);
    w.SelectParameter(10);
    QCOMPARE(legend(), magnetic);
    w.SelectParameter(16);  // still held, already reported
    QCOMPARE(legend(), QStringList{"Gyro Y"});

    // An unlisted index with a new press draws nothing; the chart keeps the trend.
    p.keys.Press(TrackedKey::kShift);
    const QAbstractSeries* before = chart.chart()->series().value(0);
    w.SelectParameter(12);
    QCOMPARE(w.SelectedParameter(), 12);
    QCOMPARE(ChartFrame(w)->title(), QString("OBC Free Memory (B)"));
    QCOMPARE(legend(), QStringList{"Gyro Y"});
    QCOMPARE(chart.chart()->series().value(0), before);
    w.SelectParameter(12);  // the press was used up by the query
    QCOMPARE(legend(), QStringList{"OBC Free Memory"});
    p.keys.Release(TrackedKey::kShift);

    // Both newly pressed: one selection uses up both presses.
    p.keys.Press(TrackedKey::kShift);
    p.keys.Press(TrackedKey::kRightButton);
    w.SelectParameter(11);
    QCOMPARE(legend(), magnetic);
    w.SelectParameter(11);
    QCOMPARE(legend(), QStringList{"Magnetic Field Z"});
    p.keys.Release(TrackedKey::kShift);
    p.keys.Release(TrackedKey::kRightButton);

    // Pressed and let go before the click (value 1): no longer down, so the trend.
    p.keys.Press(TrackedKey::kRightButton);
    p.keys.Release(TrackedKey::kRightButton);
    w.SelectParameter(9);
    QCOMPARE(legend(), QStringList{"Magnetic Field X"});
  }

  // The platform tracker: presses seen by the application's event filter, "down now" from
  // the platform. Offscreen, QTest's events reach both.
  void keyStateTracker() {
    WindowFixture f;
    MainWindow& w = *f.window;
    PutValue(w, 9, 1.0, 3);
    QRadioButton* y = Panel(w)->Selector(10);
    QRadioButton* z = Panel(w)->Selector(11);
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QTest::mouseClick(y, Qt::LeftButton);
    QCOMPARE(Chart(w)->settings().seriesCount, 1);

    QTest::keyPress(y, Qt::Key_Shift);
    QTest::mouseClick(y, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(w.SelectedParameter(), 10);
    QCOMPARE(Chart(w)->settings().seriesCount, 3);
    QTest::mouseClick(z, Qt::LeftButton, Qt::ShiftModifier);  // held: already reported
    QCOMPARE(w.SelectedParameter(), 11);
    QCOMPARE(Chart(w)->settings().seriesCount, 1);
    QTest::keyRelease(z, Qt::Key_Shift, Qt::ShiftModifier);

    QTest::mousePress(y, Qt::RightButton);
    QTest::mouseClick(y, Qt::LeftButton);
    QTest::mouseRelease(y, Qt::RightButton);
    QCOMPARE(w.SelectedParameter(), 10);
    QCOMPARE(Chart(w)->settings().seriesCount, 3);

    // Pressed and let go before the click: the trend.
    QTest::mousePress(z, Qt::RightButton);
    QTest::mouseRelease(z, Qt::RightButton);
    QTest::mouseClick(z, Qt::LeftButton);
    QCOMPARE(w.SelectedParameter(), 11);
    QCOMPARE(Chart(w)->settings().seriesCount, 1);
  }

  // The tracker's answers one query after the other.
  void keyStateTrackerValues() {
    WindowFixture f;
    QWidget* target = RecordCounter(*f.window);
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    KeyStateTracker tracker;
    auto shift = [&] { return tracker.Query(TrackedKey::kShift); };
    auto right = [&] { return tracker.Query(TrackedKey::kRightButton); };
    QCOMPARE(shift(), std::int16_t(0));
    QCOMPARE(right(), std::int16_t(0));

    QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
    QCOMPARE(shift(), std::int16_t(-32767));
    QCOMPARE(shift(), std::int16_t(-32768));
    QCOMPARE(right(), std::int16_t(0));
    QTest::keyRelease(target, Qt::Key_Shift);
    QCOMPARE(shift(), std::int16_t(0));
    QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyRelease(target, Qt::Key_Shift);
    QCOMPARE(shift(), std::int16_t(1));
    QCOMPARE(shift(), std::int16_t(0));

    QTest::mousePress(target, Qt::RightButton);
    QCOMPARE(right(), std::int16_t(-32767));
    QCOMPARE(right(), std::int16_t(-32768));
    QCOMPARE(shift(), std::int16_t(0));
    QTest::mouseRelease(target, Qt::RightButton);
    QCOMPARE(right(), std::int16_t(0));
    QTest::mousePress(target, Qt::LeftButton);
    QTest::mouseRelease(target, Qt::LeftButton);
    QCOMPARE(right(), std::int16_t(0));
  }
};

QTEST_MAIN(PanelTest)
#include "panel_test.moc"
