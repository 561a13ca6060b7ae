// SPDX-License-Identifier: MIT
// Writing the carried images out.
#include "app/carried_images.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <string>
#include <utility>

#include "base/failure.h"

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
  // A temporary file of a name no other entry has, renamed over the old
  // file once it holds every byte: a write that fails leaves the old file.
  struct Temporary {
    std::string path;
    int fd = -1;
    bool renamed = false;
    ~Temporary() {
      if (fd >= 0) ::close(fd);
      if (!renamed && !path.empty()) ::unlink(path.c_str());
    }
  } temporary;
  for (int attempt = 0; temporary.fd < 0; ++attempt) {
    std::string path = ".";
    path.append(name).append(".").append(std::to_string(::getpid()));
    path.append(".").append(std::to_string(attempt)).append(".tmp");
    temporary.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (temporary.fd >= 0)
      temporary.path = path;
    else if (errno != EEXIST || attempt == 99)
      failErrno("write image", name);
  }
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t n = ::write(temporary.fd, bytes.constData() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failErrno("write image", name);
    if (n == 0) fail("write image", name, "nothing written");
    done += n;
  }
  // On disk before it takes the old file's place, so that a crash can't
  // leave an empty file where a whole one was.
  if (::fsync(temporary.fd) != 0) failErrno("write image", name);
  const int closed = ::close(std::exchange(temporary.fd, -1));
  if (closed != 0) failErrno("write image", name);
  if (::rename(temporary.path.c_str(), name) != 0) failErrno("write image", name);
  temporary.renamed = true;
}
