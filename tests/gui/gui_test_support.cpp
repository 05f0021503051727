#include "gui_test_support.h"

#include <QFile>

#include "intake/load_command.h"

namespace kestrova::test {

WindowFixture::WindowFixture(const QByteArray& confIni) {
  if (!confIni.isNull()) WriteBytes(folder.filePath("conf.ini"), confIni);
  window = std::make_unique<MainWindow>(ReadStartupSettings(folder.path()));
  window->show();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool WriteRecording(const QString& path, const demo::RecordingOptions& options) {
  const std::vector<std::uint8_t> bytes = demo::MakeRecording(options);
  return WriteBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<qsizetype>(bytes.size())));
}

void LoadThroughDialog(MainWindow& window, const QStringList& paths) {
  window.Loader()->SetFileChooser([paths](QWidget*) {
    return DialogResult{DialogResult::Outcome::kConfirmed, DialogResultText(paths)};
  });
  window.Loader()->Run();
}

std::int16_t ScriptedKeys::Query(TrackedKey key) {
  const int k = Index(key);
  const auto value = static_cast<std::int16_t>((down_[k] ? 0x8000 : 0) | (pressed_[k] ? 1 : 0));
  pressed_[k] = false;
  return value;
}

}  // namespace kestrova::test
