// SPDX-License-Identifier: MIT
// The detect button's handler: the folder dialog, one run at a time, the
// chosen folder turned into the path of the file system.
#include "app/input_path.h"

#include <QFile>
#include <QFileDialog>

#include "app/main_window.h"
#include "app/run_indicator.h"
#include "base/native_name.h"
#include "scan/detection_run.h"

namespace {

bool runInProgress = false;

}  // namespace

void InputPath() {
  if (runInProgress) return;
  runInProgress = true;
  struct Reset {
    ~Reset() { runInProgress = false; }
  } reset;
  const QString chosen = QFileDialog::getExistingDirectory(root);
  if (chosen.isEmpty()) return;
  const RunIndicator busy(Button1);
  // The path's bytes: the toolkit's own encoding of file names on POSIX,
  // the UTF-16 as WTF-8 on Windows (base/native_name.h).
  const QByteArray encoded = QFile::encodeName(chosen);
  runDetection(
      nativePathOf(std::u16string_view(reinterpret_cast<const char16_t*>(chosen.utf16()),
                                       static_cast<size_t>(chosen.size())),
                   std::string_view(encoded.constData(), static_cast<size_t>(encoded.size()))));
}
