// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the GUI tests: a main window on a temporary program folder, recordings
// from the project's generator, loading without the file dialog, a scripted key state.
#pragma once

#include <QByteArray>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <memory>

#include "app/about_window.h"
#include "app/main_window.h"
#include "chart/telemetry_chart.h"
#include "demo_recording.h"
#include "panel/key_state.h"
#include "panel/parameter_panel.h"

namespace kestrova::test {

/// A main window as the program starts it, with `confIni` (if given) in a fresh program
/// folder that also serves as the image folder.
struct WindowFixture {
  explicit WindowFixture(const QByteArray& confIni = {});
  QTemporaryDir folder;
  std::unique_ptr<MainWindow> window;
};

/// Writes a recording made by the generator to `path`; returns false when it cannot.
bool WriteRecording(const QString& path, const demo::RecordingOptions& options);
/// Writes raw bytes to `path`.
bool WriteBytes(const QString& path, const QByteArray& bytes);
/// The bytes of the file at `path`; empty when it cannot be read.
QByteArray ReadAll(const QString& path);

/// Runs "Open KISS File" with a dialog that confirms `paths`.
void LoadThroughDialog(MainWindow& window, const QStringList& paths);

/// Key states that a test sets; each query returns and forgets the "pressed" part, like
/// the platform's query.
class ScriptedKeys : public KeyStateSource {
 public:
  void Press(TrackedKey key) { down_[Index(key)] = pressed_[Index(key)] = true; }
  void Release(TrackedKey key) { down_[Index(key)] = false; }
  std::int16_t Query(TrackedKey key) override;

 private:
  static int Index(TrackedKey key) { return static_cast<int>(key); }
  std::array<bool, 3> down_{};
  std::array<bool, 3> pressed_{};
};

/// A housekeeping beacon of `type` sent by `spacecraftId`: command byte 0, the spacecraft
/// word at 5-6, the signature 3, 25 at 17-18 and the type at 30, zeros elsewhere. It has
/// 200 bytes after the command byte, so every field of every layout lies in what is copied.
QByteArray BeaconFrame(int type, int spacecraftId);
/// Writes the lowest `size` bytes of `value` big-endian at `offset`.
void PutBigEndian(QByteArray& frame, int offset, quint64 value, int size);
/// Writes the single-precision bits of `value` big-endian at `offset`.
void PutFloat(QByteArray& frame, int offset, float value);
/// A receive-time frame: command byte 9 and `text`.
QByteArray ReceiveTimeFrame(const QByteArray& text);
/// A KISS image: a FEND, then every frame escaped and closed by a FEND.
QByteArray Kiss(const QList<QByteArray>& frames);

/// The text of the window's label `name` (e.g. "Label3").
QString LabelText(const MainWindow& window, const char* name);

/// The window's child of type T named `name`; the test fails (aborts) when there is none.
template <typename T>
T* Child(const MainWindow& window, const char* name) {
  T* child = window.findChild<T*>(name);
  if (!child) qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
  return child;
}

// The window's controls, found by the names automation knows them by.
ParameterPanel* Panel(const MainWindow& window);
TelemetryChart* Chart(const MainWindow& window);
QScrollBar* RecordBrowser(const MainWindow& window);
QLineEdit* StatusLine(const MainWindow& window);
QLineEdit* RecordCounter(const MainWindow& window);
QCheckBox* BarChartBox(const MainWindow& window);
QPushButton* ScreenshotButton(const MainWindow& window);
QGroupBox* ChartFrame(const MainWindow& window);
QWidget* ClientArea(const MainWindow& window);
QPlainTextEdit* FrameLogView(const MainWindow& window);
QPlainTextEdit* PayloadHexView(const MainWindow& window);
QPlainTextEdit* PayloadTextView(const MainWindow& window);
QListWidget* SummaryList(const MainWindow& window);
QTabWidget* Tabs(const MainWindow& window);
/// The About window while it is open, else nullptr.
AboutWindow* About(const MainWindow& window);

/// While it lives, closes every modal window as soon as it is shown (a message box with its
/// default button) and notes the texts of message boxes.
class ModalCloser : public QObject {
 public:
  ModalCloser();
  QStringList texts;

 private:
  QTimer timer_;
};

}  // namespace kestrova::test
