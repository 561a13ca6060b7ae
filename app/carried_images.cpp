// SPDX-License-Identifier: MIT
// Writing the carried images out, each through a temporary file on a
// scratch list of the working directory.
#include "app/carried_images.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <string>

#include "base/failure.h"
#include "base/scratch_list.h"
#include "base/unique_fd.h"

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
  const UniqueFd workingDir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!workingDir.valid()) failErrno("write image", name);
  // A temporary file of a name no other entry has, renamed over the old
  // file once it holds every byte: a write that fails leaves the old file.
  // On a list of its own until then, so that a signal that ends the program
  // meanwhile, or a failure, removes it too.
  ScratchList temporary(workingDir.get(), ".");
  UniqueFd fd;
  for (int attempt = 0; !fd.valid(); ++attempt) {
    std::string tmpName = ".";
    tmpName.append(name).append(".").append(std::to_string(::getpid()));
    tmpName.append(".").append(std::to_string(attempt)).append(".tmp");
    fd = temporary.createNew(tmpName);
    if (!fd.valid() && (errno != EEXIST || attempt == 99)) failErrno("write image", name);
  }
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.constData() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failErrno("write image", name);
    if (n == 0) fail("write image", name, "nothing written");
    done += n;
  }
  // On disk before it takes the old file's place, so that a crash can't
  // leave an empty file where a whole one was.
  if (::fsync(fd.get()) != 0) failErrno("write image", name);
  if (::close(fd.release()) != 0) failErrno("write image", name);
  if (!temporary.renameFirstTo(name)) failErrno("write image", name);
}
