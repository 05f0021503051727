// SPDX-License-Identifier: GPL-3.0-or-later
// The exports of the main window: the TLM snapshot, the CSV table of the type-3 store (and
// one of each type), and the screenshot with its conversion to PNG.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kestrova {

struct Workspace;

/// What the exports read of the window: the panel's texts and its picture.
class ExportSource {
 public:
  virtual ~ExportSource() = default;
  /// The 187 texts of a TLM file: the value boxes' texts, and for a beacon type without a
  /// record at the shown position the values of its empty slot, as kestrova-cli writes them.
  virtual QStringList PanelValueTexts() const = 0;
  /// A picture of the window's client area, taken without the screenshot button and the
  /// chart type box.
  virtual QImage CaptureWindow() = 0;
};

/// The outcome of writing one file: empty error on success.
struct WriteResult {
  QString path;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

/// Writes `bytes` to `path` whole or not at all: an earlier file of that name is replaced
/// only once the new one is complete.
WriteResult WriteFileAtomically(const QString& path, const QByteArray& bytes);

/// Writes several files, each whole: all are prepared before the first is put in place, and
/// when one cannot be prepared none is written. The result names the first file that failed
/// (or the last one, on success).
WriteResult WriteFilesAtomically(const QList<QPair<QString, QByteArray>>& files);

/// The screenshot's file: `imagePath` followed by the input file's name with its last
/// extension replaced by "bmp" ("bmp" appended to a name without one).
QString PicturePathFor(const QString& imagePath, const QString& inputPath);

/// Converts the BMP at `bmpPath` into a PNG beside it (same name, extension png) with at
/// most 256 colours, the window grey 240,240,240 transparent; deletes the BMP on success.
WriteResult ConvertToPng(const QString& bmpPath);

/// A palette image of at most 256 colours of `image` in which 240,240,240 is transparent.
QImage ToTransparentPalette(const QImage& image);

/// "Write TLM File", "Write CSV File", "Write CSV of Each Type" and the screenshot. Results go to
/// the status line through StatusChanged; `dialogParent` parents the converter's message box.
class ExportCommands : public QObject {
  Q_OBJECT

 public:
  ExportCommands(Workspace& workspace, ExportSource& source, QString imagePath,
                 QWidget* dialogParent);

  /// The external converter's program name (for tests).
  void SetConverterProgram(const QString& program) { converter_ = program; }

  void WriteTlmFile();
  void WriteCsvFile();
  /// NAME_type1.csv ... NAME_type5.csv beside NAME.csv, in its format, one per beacon type.
  void WriteCsvOfEachType();
  void SaveScreenshot();

 signals:
  /// A text for the status line.
  void StatusChanged(const QString& text);
  /// The screenshot's conversion is over, successful or not.
  void ScreenshotConverted(bool ok);

 private:
  void ReportWrite(const WriteResult& result, const QString& successText);
  void ConvertWithBuiltIn(const QString& bmpPath);

  Workspace& workspace_;
  ExportSource& source_;
  QString imagePath_;
  QWidget* dialogParent_;
  QString converter_ = "nconvert";
};

}  // namespace kestrova
