// Shared pieces of the GUI tests: a main window on a temporary program folder, recordings
// from the project's generator, loading without the file dialog, a scripted key state.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <memory>

#include "app/main_window.h"
#include "demo_recording.h"
#include "ui/key_state.h"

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
  static int Index(TrackedKey key) { return key == TrackedKey::kShift ? 0 : 1; }
  std::array<bool, 2> down_{};
  std::array<bool, 2> pressed_{};
};

}  // namespace kestrova::test
