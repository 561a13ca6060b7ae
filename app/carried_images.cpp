// SPDX-License-Identifier: MIT
// Writing the carried images out, each through a temporary file on a
// scratch list of the working directory.
#include "app/carried_images.h"

#include <QFile>
#include <cerrno>
#include <string>

#include "base/failure.h"
#include "base/folder.h"
#include "base/process_startup.h"
#include "base/scratch_list.h"
#include "base/written_file.h"

// The images are compiled into the core library, whose resources must be
// registered by hand.
static void registerImages() {
  Q_INIT_RESOURCE(images);
}

QByteArray carriedImage(const char* name) {
  registerImages();
  QFile resource(QStringLiteral(":/images/") + QString::fromUtf8(name));
  if (!resource.open(QIODevice::ReadOnly)) fail("start", name, "image missing from the program");
  return resource.readAll();
}

void writeCarriedImage(const char* name) {
  const QByteArray bytes = carriedImage(name);
  const Folder workingDir(".", "write image", name);
  // A temporary file of a name no other entry has, renamed over the old
  // file once it holds every byte: a write that fails leaves the old file.
  // On a list of its own until then, so that a signal that ends the program
  // meanwhile, or a failure, removes it too (Windows: made without
  // delete-on-close, since it is renamed, so a process ended from outside
  // in between leaves it).
  ScratchList temporary(workingDir);
  WrittenFile file;
  for (int attempt = 0; !file.valid(); ++attempt) {
    std::string tmpName = ".";
    tmpName.append(name).append(".").append(std::to_string(processId()));
    tmpName.append(".").append(std::to_string(attempt)).append(".tmp");
    file = temporary.createNewToRename(tmpName);
    if (!file.valid() && (errno != EEXIST || attempt == 99)) failErrno("write image", name);
  }
  file.writeAll(reinterpret_cast<const uint8_t*>(bytes.constData()),
                static_cast<size_t>(bytes.size()), "write image", name);
  // On disk before it takes the old file's place, so that a crash can't
  // leave an empty file where a whole one was.
  if (!file.flushToDisk()) failErrno("write image", name);
  if (!file.close()) failErrno("write image", name);
  if (!temporary.renameFirstTo(name)) failErrno("write image", name);
}
