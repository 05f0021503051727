// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/chart_commands.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>

#include "chart/telemetry_chart.h"
#include "commands/export_commands.h"
#include "commands/workspace.h"
#include "telemetry/parameter_catalogue.h"

namespace kestrova {

namespace {

// "PNG picture (*.png)" gives "png".
QString ExtensionOf(const QString& filter) {
  const QRegularExpressionMatch m = QRegularExpression(R"(\(\*\.([A-Za-z0-9]+))").match(filter);
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                       const QString& filters) {
  QString selected;
  QString path = QFileDialog::getSaveFileName(parent, title, suggestedPath, filters, &selected);
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
    const QString extension = ExtensionOf(selected);
    if (!extension.isEmpty()) path += "." + extension;
  }
  return path;
}

ChartCommands::ChartCommands(Workspace& workspace, TelemetryChart& chart, QWidget* dialogParent)
    : QObject(dialogParent), workspace_(workspace), chart_(chart), dialogParent_(dialogParent) {}

// Beside the file read last, named after it and the parameters shown:
// pass1_obc_temp_a-obc_free_memory.png.
QString ChartCommands::SuggestedPath(const QString& extension) const {
  QString folder;
  QString name = "chart";
  if (!workspace_.currentInputPath.isEmpty()) {
    const QFileInfo input(workspace_.currentInputPath);
    folder = input.absolutePath();
    const QString file = input.fileName();
    const QString base = file.left(file.indexOf('.') < 0 ? file.size() : file.indexOf('.'));
    if (!base.isEmpty()) name = base;
  } else {
    folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
  }
  QStringList keys;
  for (int index : chart_.Parameters()) keys << QString::fromUtf8(Parameter(index).key);
  if (!keys.isEmpty()) name += "_" + keys.join('-');
  return QDir(folder).filePath(name + "." + extension);
}

void ChartCommands::Report(const WriteResult& result) {
  if (result.ok()) {
    emit StatusChanged(result.path + " has been written");
  } else {
    emit StatusChanged(tr("%1 could not be written: %2").arg(result.path, result.error));
  }
}

void ChartCommands::SaveChartAs() {
  QString path = chooser_(dialogParent_, tr("Save Chart As"), SuggestedPath("png"),
                          tr("PNG picture (*.png);;SVG drawing (*.svg)"));
  if (path.isEmpty()) return;
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) {
    path += ".png";
    suffix = "png";
  }
  QByteArray bytes;
  if (suffix == "svg") {
    bytes = chart_.SvgPicture(chart_.PictureTitle());
  } else if (!QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    emit StatusChanged(tr("%1 could not be written: no picture format is named .%2; use .png "
                          "or .svg")
                           .arg(QDir::toNativeSeparators(path), suffix));
    return;
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!chart_.Picture().save(&buffer, suffix.toLatin1().constData())) {
      emit StatusChanged(tr("%1 could not be written: the picture could not be encoded")
                             .arg(QDir::toNativeSeparators(path)));
      return;
    }
  }
  Report(WriteFileAtomically(QDir::toNativeSeparators(path), bytes));
}

void ChartCommands::CopyChart() {
  QApplication::clipboard()->setImage(chart_.Picture());
  emit StatusChanged(tr("the chart has been copied to the clipboard"));
}

void ChartCommands::ExportChartData() {
  QString path = chooser_(dialogParent_, tr("Export Chart Data"), SuggestedPath("csv"),
                          tr("CSV table (*.csv)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".csv";
  const std::string csv = data_ ? data_() : chart_.VisibleDataCsv();
  Report(WriteFileAtomically(QDir::toNativeSeparators(path),
                             QByteArray(csv.data(), static_cast<qsizetype>(csv.size()))));
}

void ChartCommands::AddActions(QMenu& menu, const QString& namePrefix) {
  const auto add = [&](const QString& text, const char* name, void (ChartCommands::*command)()) {
    QAction* action = menu.addAction(text);
    action->setObjectName(namePrefix + name);
    connect(action, &QAction::triggered, this, command);
    return action;
  };
  QAction* save = add(tr("Save Chart &As…"), "SaveChartAs", &ChartCommands::SaveChartAs);
  QAction* copy = add(tr("Cop&y Chart"), "CopyChart", &ChartCommands::CopyChart);
  QAction* data =
      add(tr("Export Chart &Data…"), "ExportChartData", &ChartCommands::ExportChartData);
  QAction* resetZoom = new QAction(tr("&Reset Zoom"), &chart_);
  resetZoom->setObjectName(namePrefix + "ResetChartZoom");
  connect(resetZoom, &QAction::triggered, &chart_, &TelemetryChart::ResetZoom);
  auto* separator = new QAction(&chart_);
  separator->setSeparator(true);
  chart_.addActions({save, copy, data, separator, resetZoom});
  chart_.setContextMenuPolicy(Qt::ActionsContextMenu);
}

}  // namespace kestrova
