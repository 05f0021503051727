// SPDX-License-Identifier: GPL-3.0-or-later
// The exports end to end: a hand-made recording loaded through the loading command, the
// TLM and CSV files compared byte for byte with files written by hand, the file-name
// rules, write failures, and the screenshot with both converters.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "commands/export_commands.h"
#include "commands/load_command.h"
#include "gui_test_support.h"

using namespace kestrova;
using namespace kestrova::test;

namespace {

// One beacon frame: the command byte 0, then the bytes after it; `patches` sets
// offset/value pairs. One trailing byte stands for the checksum that the reader does not
// copy.
QByteArray BeaconFrame(std::initializer_list<std::pair<int, int>> patches) {
  // The frame is 161 bytes with every unpatched byte zero, so byte 0 stays the command byte 0;
  // each offset must lie in 0..160, a pair repeating an offset overwrites the earlier one, and
  // only the low 8 bits of a value are stored.
  QByteArray f(161, '\0');
  for (const auto& [offset, value] : patches) f[offset] = static_cast<char>(value);
  return f;
}

// The values that tests/data/export/expected.* hold, as bytes at their offsets.
QByteArray Fixture() {
  // Multi-byte fields are patched big-endian, e.g. bytes 37..40 = 5C 30 84 EE give 0x5C3084EE =
  // 1546683630; 47..48 = FF 38 is -200 as a signed 16-bit word; and 53..56 = 41 BB 33 33 is the
  // single-precision pattern of 23.4f.
  const QByteArray type1 = BeaconFrame({
      {6, 0x10},  {17, 3},    {18, 25},   {30, 1},     // AISTECHSAT-2, type 1
      {34, 5},                                         // Boot Cause 5
      {36, 17},                                        // Boot Count 17
      {37, 0x5C}, {38, 0x30}, {39, 0x84}, {40, 0xEE},  // 1546683630 s
      {42, 12},                                        // Curr Flash 12
      {43, 1},                                         // Filesystem Mounted
      {44, 0x01}, {45, 0x00}, {46, 0xD6},              // RAM Image 256, Temp A 21.4
      {47, 0xFF}, {48, 0x38},                          // Temperature B -20
      {53, 0x41}, {54, 0xBB}, {55, 0x33}, {56, 0x33},  // Magnetic Field X 23.4f
      {61, 0xC1}, {62, 0x20},                          // Magnetic Field Z -10
      {85, 0x3F}, {86, 0xC0},                          // Gyro Z 1.5
      {89, 0x3F}, {90, 0x90},                          // Gyro Temperature 1.125
      {96, 1},                                         // Flash Total 2^32
      {119, 1},   {120, 2},                            // GPIO Power, OM State
      {121, 'v'}, {122, '1'}, {123, '.'}, {124, '2'},  // version text
      {153, 1},                                        // OP TR Connection
  });
  // Bytes 5..6 = 04 10 are the word that test::BeaconFrame writes for spacecraft id 0x41, where
  // type1 leaves 00 10 (id 1). Byte 104 = 0xDB is a KISS escape byte, so the image also exercises
  // escaping, and the counters trace as 09 A8 50 = 632912 and 08 6B 58 B2 = 141252786.
  const QByteArray type3 = BeaconFrame({
      {5, 0x04},   {6, 0x10},   {17, 3},     {18, 25},    {30, 3},  // LUME-1, type 3
      {24, 7},     {28, 5},                                         // on-board time 7.5
      {31, 3},     {33, 1},     {34, 0x01},  {35, 0x02},            // GSSB NX 3, 1, 258
      {46, 0xC0},                                                   // GSSB PY ReBoot 192
      {51, 0xFF},  {52, 0x9C},                                      // TTC TEMBRD -10
      {53, 0x07},  {54, 0x59},                                      // Last RFERR 1881
      {55, 0xFF},  {56, 0x9E},                                      // Last RSSI -98
      {58, 0x09},  {59, 0xA8},  {60, 0x50},                         // Total RX Bytes 632912
      {73, 0x08},  {74, 0x6B},  {75, 0x58},  {76, 0xB2},            // Total TX Bytes 141252786
      {90, 0xDA},                                                   // TTC TEMP A 21.8
      {95, 0xFF},  {96, 0xA0},                                      // BGND RSSI -96
      {97, 1},     {98, 0x03},  {99, 0x09},                         // ACTIVE CONF, Boot Count 777
      {100, 0xB9}, {101, 0xFD}, {102, 0x65}, {103, 0x23},           // Last Contact 3120391459
      {104, 0xDB},                                                  // TX Duty 219
  });
  // Each beacon follows its own receive-time frame, 30 s apart, so the two records carry different
  // times in the exports.
  return test::Kiss({test::ReceiveTimeFrame("2019-01-05 10:20:30"), type1,
                     test::ReceiveTimeFrame("2019-01-05 10:21:00"), type3});
}

// Loads the fixture as `name` in the fixture's folder through the loading command.
QString LoadFixture(WindowFixture& f, const QString& name = "pass1.kss") {
  const QString input = f.folder.filePath(name);
  // Needed for names with a folder part such as "ro/pass1.kss" or "sat.data/pass1.kss", where
  // WriteBytes would otherwise fail to open the file.
  QDir().mkpath(QFileInfo(input).path());
  test::WriteBytes(input, Fixture());
  test::LoadThroughDialog(*f.window, {input});
  // The full path is returned so callers can find the folder the exports land in.
  return input;
}

// The hand-written reference files are read from the source tree named by KESTROVA_SOURCE_DIR, not
// from the build folder.
QString ExpectedFile(const char* name) {
  return QDir(qEnvironmentVariable("KESTROVA_SOURCE_DIR"))
      .filePath(QString("tests/data/export/") + name);
}

// Closes the next modal message box and reports its title, text and icon.
struct MessageBoxWatcher {
  // Filled in by the timer callback once a box has been seen; empty and NoIcon until then.
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Must be called before the action that opens the box, because the box's event loop still runs
  // this timer while the caller is blocked.
  void Arm() {
    QTimer::singleShot(50, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // No modal message box yet: the callback arms itself again and keeps polling every 50 ms
      // until one appears.
      if (!box) {
        Arm();
        return;
      }
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      box->accept();
    });
  }
};

bool MountReadOnly(const QString& folder) {
  // Binds the folder onto itself and then remounts that bind read-only, because root ignores
  // permission bits; both commands must exit with 0.
  return QProcess::execute("mount", {"--bind", folder, folder}) == 0 &&
         QProcess::execute("mount", {"-o", "remount,bind,ro", folder}) == 0;
}

}  // namespace

class ExportTest : public QObject {
  Q_OBJECT

 private slots:
  void noInputFile() {
    // The default fixture writes no conf.ini, so the folder starts with no files and must stay
    // that way.
    WindowFixture f;
    f.window->Exports()->WriteTlmFile();
    QCOMPARE(StatusLine(*f.window)->text(), QString("no input file"));
    f.window->Exports()->WriteCsvFile();
    QCOMPARE(StatusLine(*f.window)->text(), QString("no input file"));
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList());
  }

  void tlmAndCsvMatchHandWrittenFiles() {
    WindowFixture f;
    LoadFixture(f);

    f.window->Exports()->WriteTlmFile();
    const QString tlm = f.folder.filePath("pass1.tlm");
    // The status line shows the path with native separators, so the expected text is converted the
    // same way.
    QCOMPARE(StatusLine(*f.window)->text(), QDir::toNativeSeparators(tlm) + " has been written");
    QCOMPARE(ReadAll(tlm), ReadAll(ExpectedFile("expected.tlm")));

    f.window->Exports()->WriteCsvFile();
    const QString csv = f.folder.filePath("pass1.csv");
    QCOMPARE(StatusLine(*f.window)->text(), QDir::toNativeSeparators(csv) + " has been written");
    QCOMPARE(ReadAll(csv), ReadAll(ExpectedFile("expected.csv")));

    // Writing again gives the same file and the same status.
    f.window->Exports()->WriteTlmFile();
    QCOMPARE(ReadAll(tlm), ReadAll(ExpectedFile("expected.tlm")));
  }

  // One table per beacon type beside NAME.csv, each in the classic format: type 3 is the
  // table of "Write CSV File", the types without beacons have the header alone.
  void csvOfEachTypeMatchesHandWrittenFiles() {
    WindowFixture f;
    // Checked before loading, on the same window that later loads the fixture.
    f.window->Exports()->WriteCsvOfEachType();
    QCOMPARE(StatusLine(*f.window)->text(), QString("no input file"));
    LoadFixture(f);
    f.window->Exports()->WriteCsvOfEachType();
    const QString first = QDir::toNativeSeparators(f.folder.filePath("pass1_type1.csv"));
    // The status names the first table by its full path and the last by file name alone.
    QCOMPARE(StatusLine(*f.window)->text(), first + " to pass1_type5.csv have been written");
    // Index type-1, so type 3 is compared with expected.csv, the same table that "Write CSV File"
    // writes.
    const char* expected[] = {"expected_type1.csv", "expected_type2.csv", "expected.csv",
                              "expected_type4.csv", "expected_type5.csv"};
    for (int type = 1; type <= 5; ++type) {
      const QString written = f.folder.filePath(QString("pass1_type%1.csv").arg(type));
      QCOMPARE(ReadAll(written), ReadAll(ExpectedFile(expected[type - 1])));
    }
    QVERIFY(!QFileInfo::exists(f.folder.filePath("pass1.csv")));  // that one is its own command
  }

  // One table that cannot be written: none of the five is, earlier files stay as they were,
  // and the status line names the one in the way.
  void csvOfEachTypeIsWrittenWholeOrNotAtAll() {
    WindowFixture f;
    LoadFixture(f);
    // A stale type-1 table must survive the failed run unchanged.
    QVERIFY(test::WriteBytes(f.folder.filePath("pass1_type1.csv"), "earlier"));
    // A folder with the type-4 table's name makes that one table impossible to write.
    QVERIFY(QDir().mkpath(f.folder.filePath("pass1_type4.csv")));
    f.window->Exports()->WriteCsvOfEachType();
    const QString status = StatusLine(*f.window)->text();
    QVERIFY2(status.startsWith(QDir::toNativeSeparators(f.folder.filePath("pass1_type4.csv")) +
                               " could not be written: "),
             qPrintable(status));
    QCOMPARE(ReadAll(f.folder.filePath("pass1_type1.csv")), QByteArray("earlier"));
    // Tables 2, 3 and 5 come before or after the blocked one, yet none may appear.
    for (int type : {2, 3, 5}) {
      QVERIFY(!QFileInfo::exists(f.folder.filePath(QString("pass1_type%1.csv").arg(type))));
    }
    QCOMPARE(QDir(f.folder.path()).entryList({"*.csv"}, QDir::Files),
             QStringList{"pass1_type1.csv"});
  }

  void decimalComma() {
    // German is the default only while the window is built and C again before loading and writing,
    // so decimal commas must come from the locale the window took at start.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    WindowFixture f;
    QLocale::setDefault(QLocale::c());
    LoadFixture(f);
    f.window->Exports()->WriteTlmFile();
    f.window->Exports()->WriteCsvFile();
    const QByteArray tlm = ReadAll(f.folder.filePath("pass1.tlm"));
    QVERIFY(tlm.contains("Temperature A     : 21,40 C\r\n"));
    QVERIFY(tlm.contains("TTC TEMP A        : 21,8 C\r\n"));
    const QByteArray csv = ReadAll(f.folder.filePath("pass1.csv"));
    QVERIFY(csv.contains(";-10;1881;-98;632912;"));
    // The CSV fields are separated by ';', which keeps ',' free for the decimal comma.
    QVERIFY(csv.contains(";21,8;0;-96;"));
  }

  void fileNameRule_data() {
    QTest::addColumn<QString>("input");  // relative to a temporary folder
    QTest::addColumn<QString>("tlm");
    QTest::newRow("plain") << "pass1.kss"
                           << "pass1.tlm";
    // The TLM name cuts the file name at its first dot, so "pass.2019-01-05.kss" gives "pass.tlm";
    // the picture path only drops the last extension.
    QTest::newRow("dated name cut at its first dot") << "pass.2019-01-05.kss"
                                                     << "pass.tlm";
    // A dot in a folder name must not cut the path.
    QTest::newRow("dot in the folder") << "sat.data/pass1.kss"
                                       << "sat.data/pass1.tlm";
    QTest::newRow("no extension") << "pass1"
                                  << "pass1.tlm";
    // The input lies in the subfolder "Überflug 1" and its file name holds a blank.
    QTest::newRow("blank and non-ASCII")
        << QString::fromUtf8("Überflug 1/b c.kss") << QString::fromUtf8("Überflug 1/b c.tlm");
  }
  void fileNameRule() {
    QFETCH(QString, input);
    QFETCH(QString, tlm);
    WindowFixture f;
    LoadFixture(f, input);
    f.window->Exports()->WriteTlmFile();
    const QString expected = QDir::toNativeSeparators(f.folder.filePath(tlm));
    QCOMPARE(StatusLine(*f.window)->text(), expected + " has been written");
    QVERIFY(QFileInfo::exists(expected));
  }

  void failedWriteKeepsTheEarlierFile() {
    WindowFixture f;
    // The input lies in its own subfolder "ro" so only that folder's permissions or mount change.
    const QString folder = QFileInfo(LoadFixture(f, "ro/pass1.kss")).path();
    QVERIFY(test::WriteBytes(folder + "/pass1.tlm", "earlier"));
    bool mounted = false;
    // Root can write to a folder without write permission, so a read-only bind mount is used
    // instead, and the test is skipped when mounting is impossible.
    if (geteuid() == 0) {
      mounted = MountReadOnly(folder);
      if (!mounted) QSKIP("root ignores folder permissions and no read-only mount is possible");
    } else {
      // Read and search only: no entries can be created in the folder.
      QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    f.window->Exports()->WriteTlmFile();
    const QString status = StatusLine(*f.window)->text();
    // The status is taken first, then the mount and permissions are undone before any check,
    // because a failing QVERIFY returns at once and the temporary folder must still be removable.
    if (mounted) QProcess::execute("umount", {folder});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(status.startsWith(QDir::toNativeSeparators(folder + "/pass1.tlm") +
                               " could not be written: "),
             qPrintable(status));
    QVERIFY(!status.contains("has been written"));
    QCOMPARE(ReadAll(folder + "/pass1.tlm"), QByteArray("earlier"));
  }

  void folderInTheWay() {
    WindowFixture f;
    // A folder already named pass1.csv stands where the CSV would go, and it must still be a
    // folder afterwards.
    QVERIFY(QDir().mkpath(f.folder.filePath("pass1.csv")));
    LoadFixture(f);
    f.window->Exports()->WriteCsvFile();
    QVERIFY(StatusLine(*f.window)->text().contains("could not be written"));
    QVERIFY(QFileInfo(f.folder.filePath("pass1.csv")).isDir());
  }

  void picturePath_data() {
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("picture");
    // The image path is a prefix put directly before the input's file name, whose folder is
    // dropped and whose last extension becomes .bmp.
    QTest::newRow("plain") << "/prog/"
                           << "/kiss/pass1.kss"
                           << "/prog/pass1.bmp";
    QTest::newRow("last extension only") << "/prog/"
                                         << "/kiss/pass.2019-01-05.kss"
                                         << "/prog/pass.2019-01-05.bmp";
    // "/prog/shot-" plus "a.txt" gives "/prog/shot-a.bmp": no separator is added.
    QTest::newRow("prefix, nothing added") << "/prog/shot-"
                                           << "/kiss/a.txt"
                                           << "/prog/shot-a.bmp";
    QTest::newRow("no extension") << "/prog/"
                                  << "/kiss/pass1"
                                  << "/prog/pass1.bmp";
  }
  void picturePath() {
    QFETCH(QString, imagePath);
    QFETCH(QString, input);
    QFETCH(QString, picture);
    QCOMPARE(PicturePathFor(imagePath, input), picture);
  }

  void screenshotWithTheBuiltInConverter() {
    QTemporaryDir shots;
    // conf.ini sets the image folder, with a CRLF line end, and the converter program points to a
    // file that does not exist, so only the built-in conversion can succeed.
    WindowFixture f("IMAGE_PATH=" + shots.path().toUtf8() + "/\r\n");
    f.window->Exports()->SetConverterProgram(f.folder.filePath("no-such-converter"));
    LoadFixture(f);
    QSignalSpy converted(f.window->Exports(), &ExportCommands::ScreenshotConverted);
    ScreenshotButton(*f.window)->click();
    // The conversion finishes asynchronously; the spy waits up to 10 s and its first argument
    // reports success.
    QVERIFY(converted.wait(10000));
    QCOMPARE(converted.front().front().toBool(), true);
    const QString png = shots.filePath("pass1.png");
    QCOMPARE(StatusLine(*f.window)->text(), png + " converted and saved");
    // The built-in conversion honours -D as the external one does and deletes the BMP.
    QVERIFY(!QFileInfo::exists(shots.filePath("pass1.bmp")));  // -D: the BMP goes
    // The "S" button and "B" box are hidden for the shot and must be visible again afterwards.
    QVERIFY(ScreenshotButton(*f.window)->isVisible());
    QVERIFY(BarChartBox(*f.window)->isVisible());

    QImage image(png);
    QCOMPARE(image.size(), ClientArea(*f.window)->size());
    // The PNG is palette-based with 1 to 256 colours.
    QVERIFY(image.colorCount() > 0 && image.colorCount() <= 256);
    // The window grey is transparent, e.g. between the tabs and the header labels...
    QCOMPARE(qAlpha(image.pixel(400, 412)), 0);
    // ...and where the hidden "S" button stood.
    const QRect button = ScreenshotButton(*f.window)->geometry();
    for (int y = button.top(); y <= button.bottom(); ++y) {
      for (int x = button.left(); x <= button.right(); ++x) {
        QCOMPARE(qAlpha(image.pixel(x, y)), 0);
      }
    }
    // The "B" box was hidden too: its place shows what lies beneath it.
    const QRect box = BarChartBox(*f.window)->geometry().translated(
        BarChartBox(*f.window)->parentWidget()->mapTo(ClientArea(*f.window), QPoint()));
    const QImage shown = ClientArea(*f.window)->grab().toImage().copy(box);
    // A fresh grab shows the box again, so the two crops must differ.
    QVERIFY(image.copy(box).convertToFormat(QImage::Format_RGB32) !=
            shown.convertToFormat(QImage::Format_RGB32));
  }

  void screenshotArgumentsReachTheConverterWhole() {
    QTemporaryDir shots;
    // The image folder name holds a blank, so the picture path must reach the converter as one
    // argument.
    const QString imageFolder = shots.filePath("my shots") + "/";
    QVERIFY(QDir().mkpath(imageFolder));
    WindowFixture f("IMAGE_PATH=" + imageFolder.toUtf8());
    const QString log = f.folder.filePath("arguments.txt");
    const QString script = f.folder.filePath("fake-converter");
    QVERIFY(
        test::WriteBytes(script, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log +
                                  "'\nfor a; do last=$a; done\ncp \"$last\" \"${last%.bmp}.png\"\n")
                                     .toUtf8()));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.window->Exports()->SetConverterProgram(script);
    LoadFixture(f);
    QSignalSpy converted(f.window->Exports(), &ExportCommands::ScreenshotConverted);
    ScreenshotButton(*f.window)->click();
    QVERIFY(converted.wait(10000));
    const QString picture = imageFolder + "pass1.bmp";
    // Eleven separate arguments, the picture path last and unsplit despite its blank.
    QCOMPARE(QString::fromUtf8(ReadAll(log)).split('\n', Qt::SkipEmptyParts),
             QStringList({"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256",
                          "-quiet", "-D", picture}));
    QCOMPARE(StatusLine(*f.window)->text(), imageFolder + "pass1.png converted and saved");
  }

  void neitherConverterWorks() {
    QTemporaryDir shots;
    WindowFixture f("IMAGE_PATH=" + shots.path().toUtf8() + "/");
    // A missing converter plus a folder named pass1.png means neither converter can produce the
    // PNG.
    f.window->Exports()->SetConverterProgram(f.folder.filePath("no-such-converter"));
    QVERIFY(QDir().mkpath(shots.filePath("pass1.png")));  // nothing can write the PNG
    LoadFixture(f);
    MessageBoxWatcher watcher;
    // Armed before the click so the error box is closed instead of blocking the test.
    watcher.Arm();
    QSignalSpy converted(f.window->Exports(), &ExportCommands::ScreenshotConverted);
    ScreenshotButton(*f.window)->click();
    QVERIFY(converted.wait(10000));
    QCOMPARE(converted.front().front().toBool(), false);
    // QTRY_COMPARE keeps polling because the box may show only after the signal has been emitted.
    QTRY_COMPARE(watcher.text, QString("nconvert.exe not found"));
    QCOMPARE(watcher.title, QString("Error"));
    QCOMPARE(watcher.icon, QMessageBox::Information);
    QVERIFY(!StatusLine(*f.window)->text().contains("converted and saved"));
    // On failure the BMP is not deleted.
    QVERIFY(QFileInfo::exists(shots.filePath("pass1.bmp")));  // the picture stays
  }

  void screenshotBeforeAnyLoad() {
    QTemporaryDir shots;
    WindowFixture f("IMAGE_PATH=" + shots.path().toUtf8() + "/");
    // Without a loaded file there is no input name, and the shot must fail without leaving any
    // file in the image folder.
    ScreenshotButton(*f.window)->click();
    const QString status = StatusLine(*f.window)->text();
    QVERIFY2(status.contains("could not be written") && !status.contains("saved"),
             qPrintable(status));
    QCOMPARE(QDir(shots.path()).entryList(QDir::Files), QStringList());
  }
};

// QTEST_MAIN builds a QApplication, which the windows, grabs and modal boxes need.
QTEST_MAIN(ExportTest)
#include "export_test.moc"
