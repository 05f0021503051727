// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it starts: layout, captions, menus, conf.ini, the About window.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include "app/about_window.h"
#include "gui_test_support.h"
#include "panel/parameter_panel.h"
#include "presentation/panel_layout.h"

using namespace kestrova;
using namespace kestrova::test;

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void windowAndTabs() {
    WindowFixture f;
    MainWindow& w = *f.window;
    QCOMPARE(w.windowTitle(), QString("Kestrova"));
    QCOMPARE(ClientArea(w)->size(), QSize(817, 798));
    QCOMPARE(ClientArea(w)->palette().color(QPalette::Window), QColor(240, 240, 240));
    const QStringList titles = {"OBC/ADCS",      "EPS",     "GSSB/TTC/ Temps",
                                "PL AISTECHSAT", "PL LUME", "debug"};
    QCOMPARE(Tabs(w)->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i) QCOMPARE(Tabs(w)->tabText(i), titles[i]);
    QCOMPARE(Tabs(w)->currentIndex(), 0);
    QVERIFY(BarChartBox(w)->isChecked());
    QCOMPARE(BarChartBox(w)->text(), QString("B"));
    QCOMPARE(RecordBrowser(w)->minimum(), 1);
    QCOMPARE(RecordBrowser(w)->maximum(), 32767);
    QCOMPARE(RecordBrowser(w)->value(), 1);
  }

  // Every trio stands where the panel layout puts it (the layout itself is tested in the
  // core suite).
  void parameterPlacement() {
    WindowFixture f;
    MainWindow& w = *f.window;
    const QWidget* tabPages[] = {nullptr, Tabs(w)->widget(0), Tabs(w)->widget(1),
                                 Tabs(w)->widget(2)};
    for (int index = 0; index < kParameterCount; ++index) {
      const ParameterPlacement at = PlacementOf(index);
      QRadioButton* selector = Panel(w)->Selector(index);
      const int top = at.tab == Tab::kHidden ? at.top : at.top - kTabRowTwips;
      if (at.tab != Tab::kHidden) {
        QCOMPARE(selector->parentWidget(), tabPages[static_cast<int>(at.tab)]);
        QVERIFY(!selector->isHidden());  // shown whenever its tab is
      }
      QCOMPARE(selector->pos(), QPoint((at.left + 7) / 15, (top + 7) / 15));
      // Value box and unit label stand 2520 and 3360 twips right of the selector.
      QCOMPARE(Panel(w)->ValueBox(index)->x(), (at.left + 2520 + 7) / 15);
      QCOMPARE(Panel(w)->UnitLabel(index)->x(), (at.left + 3360 + 7) / 15);
    }
  }

  void hiddenParametersExistButAreNeverShown() {
    WindowFixture f;
    for (int index : {163, 170, 171, 172}) {
      QRadioButton* selector = Panel(*f.window)->Selector(index);
      QCOMPARE(selector->text(), QString("not used"));
      QVERIFY(!selector->isVisible());
      QVERIFY(!Panel(*f.window)->ValueBox(index)->isVisible());
    }
  }

  void captionsUnitsAndOneSelectionGroup() {
    WindowFixture f;
    ParameterPanel* panel = Panel(*f.window);
    QCOMPARE(panel->Selector(0)->text(), QString("Boot Cause"));
    QCOMPARE(panel->Selector(151)->text(), QString("Boot Cause"));
    QCOMPARE(panel->Selector(186)->text(), QString("TTC Temp PA"));
    QCOMPARE(panel->UnitLabel(14)->text(), QString("B"));
    QCOMPARE(panel->UnitLabel(15)->text(), QString("deg/s"));
    QCOMPARE(panel->UnitLabel(58)->text(), QString());
    QCOMPARE(panel->UnitLabel(59)->text(), QString("C"));
    QCOMPARE(panel->UnitLabel(139)->text(), QString());
    QCOMPARE(panel->UnitLabel(173)->text(), QString());
    QCOMPARE(panel->Group()->buttons().size(), 187);
    QVERIFY(panel->Group()->exclusive());
    QVERIFY(panel->ValueBox(5)->isReadOnly());
    // Calling it again changes nothing.
    panel->InitParameterCatalogue();
    QCOMPARE(panel->Selector(27)->text(), QString("OP TR Connection active"));
    QCOMPARE(panel->UnitLabel(110)->text(), QString("Hz"));
  }

  void menus() {
    WindowFixture f;
    MainWindow& w = *f.window;
    QStringList top;
    for (QAction* a : w.menuBar()->actions()) top << a->text();
    QCOMPARE(top, QStringList({"&File", "&TLM File", "&View", "&Info"}));
    auto* openAds = w.findChild<QAction*>("MnuOpenADS");
    QVERIFY(openAds && !openAds->isVisible() && !openAds->isEnabled());
    QCOMPARE(w.findChild<QAction*>("MenuFileOpen")->text(), QString("&Open KISS File"));
    QCOMPARE(w.findChild<QAction*>("MenuFileExit")->text(), QString("E&xit"));
    QCOMPARE(w.findChild<QAction*>("WriteCSVFile")->text(), QString("Write &CSV File"));
    QCOMPARE(w.findChild<QAction*>("WriteTLMFile")->text(), QString("Write &TLM File"));
    // Beyond the classic menus: the chart's files, the per-type tables and the values panel.
    QCOMPARE(w.findChild<QAction*>("SaveChartAs")->text(), QString("Save Chart &As…"));
    QCOMPARE(w.findChild<QAction*>("CopyChart")->text(), QString("Cop&y Chart"));
    QCOMPARE(w.findChild<QAction*>("ExportChartData")->text(), QString("Export Chart &Data…"));
    QCOMPARE(w.findChild<QAction*>("WriteCSVEachType")->text(), QString("Write CSV of &Each Type"));
    QCOMPARE(w.findChild<QAction*>("ViewValues")->text(), QString("&Values"));
    QVERIFY(!w.findChild<QAction*>("ViewValues")->isChecked());
  }

  void confIni_data() {
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<bool>("buttonVisible");
    QTest::addColumn<QString>("imagePath");  // empty: the program folder
    QTest::newRow("no file") << QByteArray() << true << QString();
    QTest::newRow("screenshot = yes") << QByteArray("screenshot = yes\r\n") << true << QString();
    QTest::newRow("NO hides") << QByteArray("SCREENSHOT=NO") << false << QString();
    QTest::newRow("empty value hides") << QByteArray("SCREENSHOT=") << false << QString();
    QTest::newRow("image path keeps its case")
        << QByteArray("image_path = /data/Shots/ \r\nSCREENSHOT=Y") << false
        << QString("/data/Shots/");
    QTest::newRow("LF line ends") << QByteArray("SCREENSHOT=NO\nIMAGE_PATH=/x/\n") << false
                                  << QString("/x/");
    QTest::newRow("CR line ends") << QByteArray("SCREENSHOT=NO\rIMAGE_PATH=/x/") << false
                                  << QString("/x/");
  }
  void confIni() {
    QFETCH(QByteArray, conf);
    QFETCH(bool, buttonVisible);
    QFETCH(QString, imagePath);
    WindowFixture f(conf);
    QCOMPARE(ScreenshotButton(*f.window)->isVisible(), buttonVisible);
    const QString expected = imagePath.isEmpty()
                                 ? QDir::toNativeSeparators(f.folder.path()) + QDir::separator()
                                 : imagePath;
    QCOMPARE(ReadStartupSettings(f.folder.path()).imagePath, expected);
  }

  // A line of conf.ini that sets nothing is named on the debug tab, with its number; the
  // lines around it take effect.
  void confIniLinesThatSetNothingAreNamed() {
    WindowFixture f("# shots\nSCREENSHOTS=NO\nIMAGE_PATH=/x/\nscreenshot no\n");
    const QString log = FrameLogView(*f.window)->toPlainText();
    const QString conf = QDir::toNativeSeparators(f.folder.filePath("conf.ini"));
    QCOMPARE(log, conf + ", line 2, ignored (unknown key): SCREENSHOTS=NO\n" + conf +
                      ", line 4, ignored (no \"=\"): screenshot no");
    QVERIFY(ScreenshotButton(*f.window)->isVisible());
    QCOMPARE(ReadStartupSettings(f.folder.path()).imagePath, QString("/x/"));

    WindowFixture clean("SCREENSHOT=YES\n");
    QCOMPARE(FrameLogView(*clean.window)->toPlainText(), QString());
  }

  void aboutWindowIsOneModelessInstance() {
    WindowFixture f;
    f.window->ShowAbout();
    AboutWindow* about = About(*f.window);
    QVERIFY(about);
    QCOMPARE(about->VersionText(), QString("Version 0.1    (13 Dec 2026)"));  // the release's date
    QVERIFY(!about->findChild<QLabel*>("Label4"));  // no homepage the project does not have
    QVERIFY(!about->isModal());
    f.window->ShowAbout();
    QCOMPARE(f.window->findChildren<AboutWindow*>().size(), 1);
    QCOMPARE(About(*f.window), about);
    about->close();  // closing destroys it; the next "Info" makes a new one
    QTRY_VERIFY(About(*f.window) == nullptr);
    f.window->ShowAbout();
    QVERIFY(About(*f.window) != nullptr);
  }

  // The licence instead of a reservation of rights, no made-up contact details, and every
  // text whole in its label.
  void aboutWindowTexts() {
    WindowFixture f;
    f.window->ShowAbout();
    AboutWindow* about = About(*f.window);
    QVERIFY(about);
    QStringList texts;
    for (const QLabel* label : about->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;  // the picture
      texts << label->text();
      if (label->wordWrap()) {
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(label->text()));
      } else {
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->text()));
      }
      QVERIFY2(about->rect().contains(label->geometry()) || label->parentWidget() != about,
               qPrintable(label->text()));
    }
    const QString all = texts.join('\n');
    QVERIFY(all.contains("GNU GPL, version 3 or later"));
    QVERIFY(all.contains("fighting of wildfires"));
    for (const char* placeholder : {"All rights reserved", "N0CALL", ".invalid", "fightig"}) {
      QVERIFY2(!all.contains(placeholder), placeholder);
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
