// SPDX-License-Identifier: MIT
// The detect button's handler: the folder dialog, one run at a time, the
// chosen folder turned into the path of the file system.
#include "app/input_path.h"

#include <QFile>
#include <QFileDialog>

#include "app/main_window.h"
#include "app/run_indicator.h"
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
  // The toolkit's own encoding of file names gives the path's bytes.
  runDetection(QFile::encodeName(chosen).toStdString());
}
