// SPDX-License-Identifier: MIT
// The stopped-run box: its Chinese text, and opening it over the main window
// without waiting for it, so that the run's clean-up is already done and the
// window's busy state already gone while the user reads it. Names come from
// the user's folder and from archives anyone may have made: the box shows
// plain text, every name and the technical message escaped (base/
// escaped_text.h) and set apart as an isolate of its own, so that nothing
// in them is read as markup, breaks a line or turns the text around it.
#include "app/stopped_run_box.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <functional>

#include "app/main_window.h"
#include "base/escaped_text.h"

namespace {

// Names are listed one by one up to this many; beyond it, counted.
constexpr size_t kNamesListed = 5;

// Shortens a text to a width; the identity where nothing is shortened.
using Fit = std::function<QString(const QString&)>;

QString isolated(const std::string& text, const Fit& fit) {
  return QChar(0x2068) + fit(QString::fromUtf8(escapeControls(text))) + QChar(0x2069);
}

QString plainReason(FailureKind kind) {
  switch (kind) {
    case FailureKind::Damaged:
      return QStringLiteral("压缩包中的数据已损坏");
    case FailureKind::NotZip:
      return QStringLiteral("这个文件不是 ZIP 压缩包");
    case FailureKind::IsFolder:
      return QStringLiteral("这是一个文件夹，不是压缩包");
    case FailureKind::Unsupported:
      return QStringLiteral("压缩包用了本工具不支持的加密或压缩方式");
    case FailureKind::Changed:
      return QStringLiteral("文件在检测时被其他程序改动或删除了");
    case FailureKind::NameTaken:
      return QStringLiteral("文件名已被占用");
    case FailureKind::NoPermission:
      return QStringLiteral("没有权限（或磁盘是只读的）");
    case FailureKind::DiskFull:
      return QStringLiteral("磁盘已满（或超出了配额、文件大小限制）");
    case FailureKind::Gone:
      return QStringLiteral("文件或文件夹已不存在");
    case FailureKind::NoMemory:
      return QStringLiteral("内存不足");
    case FailureKind::DiskError:
      return QStringLiteral("读写磁盘时出错");
    case FailureKind::Other:
      break;
  }
  return QStringLiteral("出现错误，详见下面的技术信息");
}

QString renamedSoFar(const RunStage& stage, const Fit& fit) {
  if (stage.renamed.empty()) return QStringLiteral("本次检测没有改名任何文件。");
  QString text = QStringLiteral("本次检测已把 %1 项 .apk 改名为 .zip").arg(stage.renamed.size());
  if (stage.renamed.size() > kNamesListed) return text + QStringLiteral("。");
  text += QStringLiteral("：");
  for (const auto& [from, to] : stage.renamed) {
    text += QStringLiteral("\n") + isolated(from, fit) + QStringLiteral(" → ") + isolated(to, fit);
  }
  return text;
}

QString archivesLeft(const RunStage& stage, const Fit& fit) {
  const size_t total = stage.archives.size();
  const size_t before = stage.at;
  const size_t after = total - stage.at - 1;
  if (total == 1) return QStringLiteral("它是文件夹中唯一的压缩包。");
  QString text = QStringLiteral("它是文件夹中 %1 个压缩包的第 %2 个：").arg(total).arg(before + 1);
  text += before == 0 ? QStringLiteral("在它之前没有压缩包，")
                      : QStringLiteral("在它之前的 %1 个已检测完，").arg(before);
  if (after == 0) return text + QStringLiteral("在它之后没有压缩包。");
  text += QStringLiteral("在它之后的 %1 个没有检测").arg(after);
  if (after > kNamesListed)
    return text + QStringLiteral("（日志中没有标题行的压缩包都没有检测）。");
  text += QStringLiteral("：");
  for (size_t i = stage.at + 1; i < total; ++i) {
    text += QStringLiteral("\n") + isolated(stage.archives[i], fit);
  }
  return text;
}

// The scratch files that are still there, each with why it stayed; beyond
// five, counted (standard error names them all).
QString unremovedFiles(const StopCause& cause, const Fit& fit) {
  if (cause.unremoved.empty()) return {};
  QString text = QStringLiteral("\n\n以下临时文件无法删除，请手动删除：");
  for (size_t i = 0; i < cause.unremoved.size() && i < kNamesListed; ++i) {
    const UnremovedFile& file = cause.unremoved[i];
    text += QStringLiteral("\n") + isolated(file.path, fit) + QStringLiteral("（") +
            plainReason(file.kind) + QStringLiteral("）");
  }
  if (cause.unremoved.size() > kNamesListed) {
    text +=
        QStringLiteral("\n另有 %1 个，见标准错误输出。").arg(cause.unremoved.size() - kNamesListed);
  }
  return text;
}

QString boxText(const RunStage& stage, const StopCause& cause, const Fit& fitName,
                const Fit& fitMessage) {
  QString text;
  switch (stage.kind) {
    case RunStage::Folder:
      text = QStringLiteral("检测在读取文件夹时停止，没有检测任何压缩包。\n") +
             renamedSoFar(stage, fitName);
      break;
    case RunStage::Rename:
      text = QStringLiteral("检测在把 %1 改名为 %2 时停止，没有检测任何压缩包。\n")
                 .arg(isolated(stage.name, fitName), isolated(stage.target, fitName)) +
             renamedSoFar(stage, fitName);
      break;
    case RunStage::Archive:
      text = QStringLiteral("检测在压缩包 %1 处停止。\n").arg(isolated(stage.name, fitName)) +
             archivesLeft(stage, fitName);
      break;
  }
  text += QStringLiteral("\n\n原因：") + plainReason(cause.kind) + QStringLiteral("。");
  text += QStringLiteral("\n技术信息：") + isolated(cause.message, fitMessage);
  text += unremovedFiles(cause, fitName);
  if (cause.reportCut) {
    text += QStringLiteral("\n（标准错误输出已满，报告未能完整写出。）");
  }
  return text;
}

}  // namespace

std::string stoppedRunText(const RunStage& stage, const StopCause& cause) {
  const Fit whole = [](const QString& s) { return s; };
  return boxText(stage, cause, whole, whole).toStdString();
}

void showStoppedRunBox(const RunStage& stage, const StopCause& cause) {
  if (!root || !root->isVisible()) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("检测已停止"), QString(),
                              QMessageBox::Ok, root);
  box->setObjectName(QStringLiteral("stoppedRunBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  // Every line at most `width` pixels, and at most a dozen lines (five names
  // listed at most): the box fits on the screen whatever the names.
  const QScreen* screen = root->screen() ? root->screen() : QGuiApplication::primaryScreen();
  const int width = std::min(560, screen->availableGeometry().width() / 2);
  const QFontMetrics metrics(box->font());
  const Fit fitName = [&](const QString& s) {
    return metrics.elidedText(s, Qt::ElideMiddle, width / 2);
  };
  // The message wraps at its spaces (and after the slashes of a path): each
  // word at most a line, the whole at most four.
  const Fit fitMessage = [&](const QString& s) {
    QStringList words = s.split(QLatin1Char(' '));
    for (QString& word : words) word = metrics.elidedText(word, Qt::ElideMiddle, width);
    return metrics.elidedText(words.join(QLatin1Char(' ')), Qt::ElideMiddle, 4 * width);
  };
  box->setText(boxText(stage, cause, fitName, fitMessage));
  box->open();
}
