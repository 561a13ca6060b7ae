// velquist: start-up and the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/log_pane.h"
#include "app/main_window.h"

int main(int argc, char** argv) {
  // A scratch file that hits the file-size limit fails its write instead of
  // killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  // The toolkit's own texts (the folder dialog's among them) in the user's
  // language; the program's own texts are the same in every language.
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&toolkitTexts);
  }
  try {
    buildMainWindow();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velquist: cannot start: %s\n", e.what());
    return 1;
  }
  root->show();
  const int status = app.exec();
  delete root.data();
  return status;
}
