// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "config/conf_ini.h"

namespace kestrova {

namespace {

QString WithSeparator(const QString& folder) {
  QString path = QDir::toNativeSeparators(folder);
  if (!path.endsWith(QDir::separator())) path += QDir::separator();
  return path;
}

}  // namespace

StartupSettings ReadStartupSettings(const QString& programFolder) {
  StartupSettings settings;
  // Screenshots go beside the program where it may write there (a build or a portable
  // copy); an installed program writes them to the user's pictures folder.
  QString imageFolder = programFolder;
  if (!QFileInfo(programFolder).isWritable()) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) imageFolder = pictures;
  }
  settings.imagePath = WithSeparator(imageFolder);

  QFile file(QDir(programFolder).filePath("conf.ini"));
  if (!file.exists()) {
    file.setFileName(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                         .filePath("conf.ini"));
  }
  if (!file.exists()) return settings;
  const QString path = QDir::toNativeSeparators(file.fileName());
  if (!file.open(QIODevice::ReadOnly)) {
    settings.notes << QObject::tr("%1 cannot be read: %2").arg(path, file.errorString());
    return settings;
  }
  constexpr qint64 kMaxBytes = 1 << 20;  // a settings file is small; read no more
  const QByteArray bytes = file.read(kMaxBytes);
  if (bytes.size() == kMaxBytes && !file.atEnd()) {
    settings.notes << QObject::tr("%1: only its first MiB is read").arg(path);
  }
  const ConfIniSettings conf = ParseConfIni(std::string_view(bytes.constData(), bytes.size()));
  if (conf.imagePath) settings.imagePath = QString::fromLocal8Bit(*conf.imagePath);
  if (conf.screenshotVisible) settings.screenshotVisible = *conf.screenshotVisible;
  for (const ConfIniIgnoredLine& line : conf.ignoredLines) {
    QString text =
        QString::fromLocal8Bit(line.text.data(), static_cast<qsizetype>(line.text.size()));
    for (QChar& c : text) {
      if (c.category() == QChar::Other_Control && c != '\t') c = QChar::ReplacementCharacter;
    }
    settings.notes << QObject::tr("%1, line %2, ignored (%3): %4")
                          .arg(path)
                          .arg(line.number)
                          .arg(QString::fromUtf8(ConfIniReasonText(line.reason)), text);
  }
  return settings;
}

}  // namespace kestrova
