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
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.read(1 << 20);  // a settings file is small; read no more
    const ConfIniSettings conf = ParseConfIni(std::string_view(bytes.constData(), bytes.size()));
    if (conf.imagePath) settings.imagePath = QString::fromLocal8Bit(*conf.imagePath);
    if (conf.screenshotVisible) settings.screenshotVisible = *conf.screenshotVisible;
  }
  return settings;
}

}  // namespace kestrova
