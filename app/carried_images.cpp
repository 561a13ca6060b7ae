// SPDX-License-Identifier: MIT
// Writing the carried images out.
#include "app/carried_images.h"

#include <QFile>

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
  QFile file(QString::fromUtf8(name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    fail("write image", name, file.errorString().toStdString());
  }
  file.close();
  if (file.error() != QFileDevice::NoError) {
    fail("write image", name, file.errorString().toStdString());
  }
}
