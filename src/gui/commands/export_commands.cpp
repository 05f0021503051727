// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/export_commands.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "commands/workspace.h"
#include "export/table_text.h"
#include "export/whole_file.h"
#include "text/text_encoding.h"

namespace kestrova {

namespace {

constexpr QRgb kTransparentGrey = qRgb(240, 240, 240);

QString ExportPath(const QString& input, const char* extension) {
  return QString::fromStdString(ExportPathFor(input.toStdString(), extension));
}

QString PngPathFor(const QString& bmpPath) {
  const QFileInfo info(bmpPath);
  const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
  return QDir::toNativeSeparators(info.dir().filePath(base + ".png"));
}

}  // namespace

namespace {

std::filesystem::path FileSystemPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

WriteResult FromCore(const QString& path, const WholeFileResult& r) {
  if (r.ok) return {path, {}};
  return {QFile::decodeName(QByteArray::fromStdString(r.path.string())),
          QString::fromLocal8Bit(r.error)};
}

}  // namespace

WriteResult WriteFileAtomically(const QString& path, const QByteArray& bytes) {
  return FromCore(path, WriteWholeFile(FileSystemPath(path),
                                       std::string_view(bytes.constData(), bytes.size())));
}

WriteResult WriteFilesAtomically(const QList<QPair<QString, QByteArray>>& files) {
  std::vector<std::pair<std::filesystem::path, std::string_view>> whole;
  for (const auto& [path, bytes] : files) {
    whole.emplace_back(FileSystemPath(path), std::string_view(bytes.constData(), bytes.size()));
  }
  return FromCore(files.isEmpty() ? QString() : files.back().first, WriteWholeFiles(whole));
}

QString PicturePathFor(const QString& imagePath, const QString& inputPath) {
  const QString native = QDir::toNativeSeparators(inputPath);
  QString name = native.mid(native.lastIndexOf(QDir::separator()) + 1);
  const qsizetype dot = name.lastIndexOf('.');
  name = (dot < 0 ? name : name.left(dot)) + ".bmp";
  QString path = imagePath + name;
#ifdef Q_OS_WIN
  path.remove('/');  // "/" is no separator there
#endif
  return path;
}

QImage ToTransparentPalette(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // The palette: the window grey first, then the most frequent other colours.
  QHash<QRgb, qint64> histogram;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) ++histogram[line[x] | 0xFF000000u];
  }
  histogram.remove(kTransparentGrey | 0xFF000000u);
  std::vector<std::pair<qint64, QRgb>> byCount;
  byCount.reserve(histogram.size());
  for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
    byCount.emplace_back(it.value(), it.key());
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  QList<QRgb> palette = {kTransparentGrey | 0xFF000000u};
  for (const auto& [count, colour] : byCount) {
    if (palette.size() == 256) break;
    palette.push_back(colour);
  }
  QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
  indexed.setColor(0, qRgba(240, 240, 240, 0));
  return indexed;
}

WriteResult ConvertToPng(const QString& bmpPath) {
  WriteResult result{PngPathFor(bmpPath), {}};
  QImage image;
  if (!image.load(bmpPath, "BMP")) {
    result.error = QObject::tr("the picture %1 cannot be read").arg(bmpPath);
    return result;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!ToTransparentPalette(image).save(&buffer, "PNG")) {
    result.error = QObject::tr("PNG encoding failed");
    return result;
  }
  result = WriteFileAtomically(result.path, png);
  if (!result.ok()) return result;
  QFile::remove(bmpPath);
  return result;
}

ExportCommands::ExportCommands(Workspace& workspace, ExportSource& source, QString imagePath,
                               QWidget* dialogParent)
    : QObject(dialogParent),
      workspace_(workspace),
      source_(source),
      imagePath_(std::move(imagePath)),
      dialogParent_(dialogParent) {}

void ExportCommands::ReportWrite(const WriteResult& result, const QString& successText) {
  if (result.ok()) {
    emit StatusChanged(result.path + successText);
  } else {
    emit StatusChanged(tr("%1 could not be written: %2").arg(result.path, result.error));
  }
}

void ExportCommands::WriteTlmFile() {
  const QString input = workspace_.currentInputPath;
  if (input.isEmpty()) {
    emit StatusChanged("no input file");
    return;
  }
  const QStringList shown = source_.PanelValueTexts();
  std::vector<std::string> texts(kParameterCount);
  for (int i = 0; i < kParameterCount && i < shown.size(); ++i) {
    texts[i] = Utf8ToCp1252(shown[i].toStdString());
  }
  const std::string bytes = BuildTlm(texts);
  ReportWrite(WriteFileAtomically(ExportPath(input, "tlm"),
                                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))),
              " has been written");
}

void ExportCommands::WriteCsvFile() {
  const QString input = workspace_.currentInputPath;
  if (input.isEmpty()) {
    emit StatusChanged("no input file");
    return;
  }
  const std::string bytes =
      BuildCsv(workspace_.state.Store(kCsvTableType).Records(), workspace_.decimalSeparator);
  ReportWrite(WriteFileAtomically(ExportPath(input, "csv"),
                                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))),
              " has been written");
}

void ExportCommands::WriteCsvOfEachType() {
  const QString input = workspace_.currentInputPath;
  if (input.isEmpty()) {
    emit StatusChanged("no input file");
    return;
  }
  QString base = ExportPath(input, "csv");
  base.chop(4);  // ".csv"
  QList<QPair<QString, QByteArray>> files;
  for (int type = 1; type <= kBeaconTypeCount; ++type) {
    const std::string bytes =
        BuildCsv(workspace_.state.Store(type).Records(), workspace_.decimalSeparator);
    files.push_back({QStringLiteral("%1_type%2.csv").arg(base).arg(type),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))});
  }
  const WriteResult result = WriteFilesAtomically(files);
  if (!result.ok()) {
    ReportWrite(result, {});
    return;
  }
  emit StatusChanged(tr("%1 to %2 have been written")
                         .arg(files.front().first, QFileInfo(files.back().first).fileName()));
}

void ExportCommands::SaveScreenshot() {
  const QImage capture = source_.CaptureWindow();
  const QString input = workspace_.currentInputPath;
  const QString picture = PicturePathFor(imagePath_, input);

  WriteResult saved{picture, {}};
  if (input.isEmpty()) {
    saved.error = tr("no input file has been read yet");
  } else {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    capture.save(&buffer, "BMP");
    saved = WriteFileAtomically(picture, bmp);
  }
  ReportWrite(saved, " saved");
  if (!saved.ok()) return;

  auto* process = new QProcess(this);
  connect(process, &QProcess::errorOccurred, this,
          [this, process, picture](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            process->deleteLater();
            ConvertWithBuiltIn(picture);
          });
  connect(process, &QProcess::finished, this,
          [this, process, picture](int code, QProcess::ExitStatus status) {
            process->deleteLater();
            const QString png = PngPathFor(picture);
            if (status == QProcess::NormalExit && code == 0 && QFileInfo::exists(png)) {
              emit StatusChanged(png + " converted and saved");
              emit ScreenshotConverted(true);
            } else {
              ConvertWithBuiltIn(picture);
            }
          });
  process->start(converter_, {"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256",
                              "-quiet", "-D", picture});
}

void ExportCommands::ConvertWithBuiltIn(const QString& bmpPath) {
  const WriteResult png = ConvertToPng(bmpPath);
  if (png.ok()) {
    emit StatusChanged(png.path + " converted and saved");
    emit ScreenshotConverted(true);
    return;
  }
  emit StatusChanged(tr("%1 could not be converted: %2").arg(bmpPath, png.error));
  QMessageBox box(QMessageBox::Information, "Error", "nconvert.exe not found", QMessageBox::Ok,
                  dialogParent_);
  emit ScreenshotConverted(false);
  box.exec();
}

}  // namespace kestrova
