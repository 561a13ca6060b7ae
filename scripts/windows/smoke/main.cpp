// SPDX-License-Identifier: MIT
// The Windows smoke program: prints the platform plugin, whether Qt's
// Chinese texts load from the translations path, and the label's font; shows
// a window with a Chinese label and a button that asks for a folder and
// prints the answer, then quits.
#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>
#include <cstdio>

namespace {
void say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTranslator toolkitTexts;
  const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const bool loaded = toolkitTexts.load(QLocale::system(), QStringLiteral("qtbase"),
                                        QStringLiteral("_"), translations);
  if (loaded) QApplication::installTranslator(&toolkitTexts);
  say(QStringLiteral("platform: ") + QGuiApplication::platformName());
  say(QStringLiteral("translations: ") + translations +
      (loaded ? QStringLiteral(" loaded") : QStringLiteral(" not loaded")));
  say(QStringLiteral("cancel: ") + QCoreApplication::translate("QPlatformTheme", "Cancel"));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Velquist smoke"));
  // Fixed places: the test clicks the button's middle, (160, 90).
  auto* label = new QLabel(QStringLiteral("请选择要检测的文件夹"), &window);
  label->setGeometry(10, 10, 300, 40);
  auto* button = new QPushButton(QStringLiteral("选择文件夹"), &window);
  button->setGeometry(60, 60, 200, 60);
  QObject::connect(button, &QPushButton::clicked, &window, [&window] {
    const QString folder =
        QFileDialog::getExistingDirectory(&window, QStringLiteral("Select Folder"));
    say(QStringLiteral("folder: ") + folder);
    QApplication::quit();
  });
  window.setFixedSize(320, 140);
  window.show();
  say(QStringLiteral("font: ") + QFontInfo(label->font()).family());
  return QApplication::exec();
}
