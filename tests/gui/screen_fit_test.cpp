// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a laptop's screen (1366 x 768, set up by the test's platform file): it opens
// fitted to the screen, and the Values panel does not push it past the screen's edge.
#include <QAction>
#include <QDockWidget>
#include <QScreen>
#include <QTableView>
#include <QtTest>

#include "app/main_window.h"
#include "gui_test_support.h"
#include "history/history_table.h"
#include "history/history_window.h"

using namespace kestrova;
using namespace kestrova::test;

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1366, 768));
  }

  // The layout is 817 x 798 for its client area alone; on a 768 px screen the window opens
  // lower, inside the screen, and the chart frame keeps a usable height.
  void opensFittedToTheScreen() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.FitToScreen();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect screen = w.screen()->availableGeometry();
    QVERIFY2(screen.contains(w.frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                .arg(w.frameGeometry().x())
                                                                .arg(w.frameGeometry().y())
                                                                .arg(w.frameGeometry().width())
                                                                .arg(w.frameGeometry().height())));
    QVERIFY(ChartFrame(w)->height() >= 160);
  }

  // Showing the Values panel widens the window; where that would cross the screen's right
  // edge, the window moves left instead.
  void valuesPanelKeepsTheWindowOnScreen() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.FitToScreen();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.move(520, w.y());
    w.findChild<QAction*>("ViewValues")->trigger();
    QTRY_VERIFY(w.findChild<QDockWidget*>("valuesDock")->isVisible());
    QTRY_VERIFY(w.width() > 1200);
    QTRY_VERIFY2(w.screen()->availableGeometry().contains(w.frameGeometry()),
                 qPrintable(QString::number(w.frameGeometry().right())));
  }

  // The History view opens inside the screen too, its table and beacon below the chart in
  // view with room for a few rows.
  void historyViewFitsTheScreen() {
    WindowFixture f;
    MainWindow& w = *f.window;
    w.OpenHistory(f.folder.filePath("history.sqlite"), false);
    w.ShowHistory();
    HistoryWindow* v = w.HistoryView();
    QVERIFY(v && QTest::qWaitForWindowExposed(v));
    const QRect screen = v->screen()->availableGeometry();
    const QRect frame = v->frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    QWidget* table = v->Table()->View();
    const QRect shown(table->mapTo(v, QPoint(0, 0)), table->size());
    QVERIFY2(v->rect().contains(shown) && table->height() >= 100,
             qPrintable(QString("table %1 px high, to %2 of %3")
                            .arg(table->height())
                            .arg(shown.bottom())
                            .arg(v->height())));
    QVERIFY(v->Chart()->height() >= 250);
  }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
