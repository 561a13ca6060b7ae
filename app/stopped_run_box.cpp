// SPDX-License-Identifier: MIT
// The stopped-run box: its Chinese text, and opening it over the main window
// without waiting for it, so that the run's clean-up is already done and the
// window's busy state already gone while the user reads it.
#include "app/stopped_run_box.h"

#include <QFile>
#include <QMessageBox>

#include "app/main_window.h"

namespace {

QString shown(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace

std::string stoppedRunText(const RunStage& stage, const std::string& reason) {
  QString where;
  switch (stage.kind) {
    case RunStage::Folder:
      where = QStringLiteral("检测在读取文件夹时停止，没有检测任何压缩包。");
      break;
    case RunStage::Rename:
      where = QStringLiteral("检测在改名 %1 -> %2 时停止，没有检测任何压缩包。")
                  .arg(shown(stage.name), shown(stage.target));
      break;
    case RunStage::Archive:
      where = QStringLiteral("检测在 %1 处停止，其后的压缩包都没有检测。").arg(shown(stage.name));
      break;
  }
  return (where + QStringLiteral("\n原因：") + QString::fromStdString(reason)).toStdString();
}

void showStoppedRunBox(const RunStage& stage, const std::string& reason) {
  if (!root || !root->isVisible()) return;
  auto* box =
      new QMessageBox(QMessageBox::Warning, QStringLiteral("检测已停止"),
                      QString::fromStdString(stoppedRunText(stage, reason)), QMessageBox::Ok, root);
  box->setObjectName(QStringLiteral("stoppedRunBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
