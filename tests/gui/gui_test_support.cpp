// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>

#include "commands/load_command.h"

namespace kestrova::test {

WindowFixture::WindowFixture(const QByteArray& confIni) {
  // Only a null array skips the file; an empty but non-null one still writes an empty conf.ini. It
  // must be written before ReadStartupSettings reads the folder.
  if (!confIni.isNull()) WriteBytes(folder.filePath("conf.ini"), confIni);
  window = std::make_unique<MainWindow>(ReadStartupSettings(folder.path()));
  // Shown so that visibility, geometry, grabs and modal boxes behave as in the running program.
  window->show();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // WriteOnly truncates an existing file; true only when the file opens and every byte is written.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // An unreadable file and an empty file both give an empty array.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteRecording(const QString& path, const demo::RecordingOptions& options) {
  const std::vector<std::uint8_t> bytes = demo::MakeRecording(options);
  return WriteBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size())));
}

void LoadThroughDialog(MainWindow& window, const QStringList& paths) {
  // The chooser confirms a copy of `paths` without showing a dialog, and it stays installed after
  // Run returns.
  window.Loader()->SetFileChooser([paths](QWidget*) {
    return DialogResult{DialogResult::Outcome::kConfirmed, DialogResultText(paths)};
  });
  window.Loader()->Run();
}

std::int16_t ScriptedKeys::Query(TrackedKey key) {
  const int k = Index(key);
  // Bit 15 reports the key as held and bit 0 a press since the last query, e.g. Press then Query
  // gives 0x8001, which as int16 is -32767.
  const auto value = static_cast<std::int16_t>((down_[k] ? 0x8000 : 0) | (pressed_[k] ? 1 : 0));
  // The press bit is forgotten, so a second query while the key is still held gives 0x8000
  // (-32768), and after Release it gives 0.
  pressed_[k] = false;
  return value;
}

QByteArray BeaconFrame(int type, int spacecraftId) {
  QByteArray frame(201, '\0');
  // The id goes in shifted left by 4 into the 16-bit word at 5..6, e.g. id 1 gives bytes 00 10.
  PutBigEndian(frame, 5, static_cast<quint64>(spacecraftId) << 4, 2);
  frame[17] = 3;
  frame[18] = 25;
  frame[30] = static_cast<char>(type);
  return frame;
}

void PutBigEndian(QByteArray& frame, int offset, quint64 value, int size) {
  // Runs from the last byte back, so the lowest byte of `value` lands at offset+size-1 and bytes
  // above `size` are dropped; e.g. 0x0309 with size 2 gives 03 09.
  for (int i = size - 1; i >= 0; --i) {
    frame[offset + i] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
}

void PutFloat(QByteArray& frame, int offset, float value) {
  quint32 bits = 0;
  // memcpy copies the float's bit pattern without conversion, e.g. 1.5f gives 0x3FC00000, written
  // as 3F C0 00 00.
  std::memcpy(&bits, &value, sizeof bits);
  PutBigEndian(frame, offset, bits, 4);
}

QByteArray ReceiveTimeFrame(const QByteArray& text) { return QByteArray(1, '\x09') + text; }

QByteArray Kiss(const QList<QByteArray>& frames) {
  // The opening FEND means an empty list yields the single byte C0.
  QByteArray out(1, '\xC0');
  for (const QByteArray& frame : frames) {
    for (const char c : frame) {
      // FEND and FESC inside a frame become two-byte escapes, so no frame byte can end a frame
      // early.
      if (c == '\xC0') {
        out += "\xDB\xDC";
      } else if (c == '\xDB') {
        out += "\xDB\xDD";
      } else {
        out += c;
      }
    }
    out += '\xC0';
  }
  return out;
}

QString LabelText(const MainWindow& window, const char* name) {
  const auto* label = window.findChild<QLabel*>(name);
  // A missing label yields a placeholder naming it, so the failing comparison shows which label
  // was absent instead of aborting.
  return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

ParameterPanel* Panel(const MainWindow& window) {
  auto* panel = window.findChild<ParameterPanel*>();
  // qFatal aborts the whole test program, not just the current test function.
  if (!panel) qFatal("the window has no parameter panel");
  return panel;
}
TelemetryChart* Chart(const MainWindow& w) { return Child<TelemetryChart>(w, "MSChart1"); }
QScrollBar* RecordBrowser(const MainWindow& w) { return Child<QScrollBar>(w, "HScroll1"); }
QLineEdit* StatusLine(const MainWindow& w) { return Child<QLineEdit>(w, "Text4"); }
QLineEdit* RecordCounter(const MainWindow& w) { return Child<QLineEdit>(w, "Text2"); }
QCheckBox* BarChartBox(const MainWindow& w) { return Child<QCheckBox>(w, "Check1"); }
QPushButton* ScreenshotButton(const MainWindow& w) { return Child<QPushButton>(w, "Command1"); }
QGroupBox* ChartFrame(const MainWindow& w) { return Child<QGroupBox>(w, "Frame1"); }
QWidget* ClientArea(const MainWindow& w) { return Child<QWidget>(w, "Form1"); }
QPlainTextEdit* FrameLogView(const MainWindow& w) { return Child<QPlainTextEdit>(w, "Text5"); }
QPlainTextEdit* PayloadHexView(const MainWindow& w) { return Child<QPlainTextEdit>(w, "Text3"); }
QPlainTextEdit* PayloadTextView(const MainWindow& w) { return Child<QPlainTextEdit>(w, "Text6"); }
QListWidget* SummaryList(const MainWindow& w) { return Child<QListWidget>(w, "List1"); }
QTabWidget* Tabs(const MainWindow& w) { return Child<QTabWidget>(w, "SSTab1"); }
// Looked up directly instead of through Child, so a closed About window gives nullptr instead of
// aborting.
AboutWindow* About(const MainWindow& w) { return w.findChild<AboutWindow*>("Info"); }

ModalCloser::ModalCloser() {
  // Polls every 10 ms for whichever modal widget is active.
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      texts.push_back(box->text());
      // Falls back to the first button when there is no default; a message box without buttons
      // drops through and, being a QDialog, is rejected.
      QAbstractButton* button = box->defaultButton();
      if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
      if (button) {
        button->click();
        return;
      }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      // A modal widget that is not a dialog is simply closed.
      modal->close();
    }
  });
  timer_.start();
}

}  // namespace kestrova::test
