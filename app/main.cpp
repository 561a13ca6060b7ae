// SPDX-License-Identifier: MIT
// velquist: start-up and the event loop.
#include <QAccessible>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/session_end.h"
#include "base/process_startup.h"
#include "base/standard_error.h"

namespace {

// The toolkit's messages while the application object is made. A fatal one
// there means that no window system could be reached: it becomes the
// program's one-line report. The others are shown once that has worked.
std::vector<std::string> heldMessages;

// The one line that says no display could be opened: why (on one line), or
// that DISPLAY is not set, whatever else was found.
std::string noDisplayReport(std::string why) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') why = "DISPLAY is not set";
  std::replace(why.begin(), why.end(), '\n', ' ');
  return "velquist: cannot start: no display could be opened (" + why + ")\n";
}
// The report, made before it may be needed: the signal handler below can
// only write bytes that are ready.
std::string report;

// Once the display has answered, what the start-up guard says instead: the
// toolkit's accessibility bridge waits on the session bus without end when
// the bus takes the connection but never answers (a stopped bus).
std::string noSessionBusReport() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return std::string("velquist: cannot start: the session bus does not answer") +
         (bus != nullptr ? std::string(" (DBUS_SESSION_BUS_ADDRESS=") + bus + ")" : "") + "\n";
}
std::string busReport;
volatile std::sig_atomic_t displayAnswered = 0;

[[noreturn]] void noDisplay() {
  endAtOnce(displayAnswered ? busReport : report, 1);
}

// The toolkit gave up: its first word about the platform (which names the
// display or the platform plugin it could not use) on the one line.
[[noreturn]] void toolkitGaveUp(const QString& fatal) {
  std::string why = fatal.section(QLatin1Char('\n'), 0, 0).toStdString();
  const auto platform =
      std::find_if(heldMessages.begin(), heldMessages.end(),
                   [](const std::string& m) { return m.rfind("qt.qpa", 0) == 0; });
  if (platform != heldMessages.end()) why = *platform;
  report = noDisplayReport(why);
  noDisplay();
}

void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) toolkitGaveUp(text);
  heldMessages.push_back(qFormatLogMessage(type, context, text).toStdString());
}

// A window system or a session bus that takes the connection but never
// answers would keep the program waiting for ever; making the application
// object and starting its accessibility bridge take well under a second
// otherwise, and a slow session bus a few seconds.
constexpr unsigned kSecondsToReachTheDisplay = 20;

}  // namespace

int main(int argc, char** argv) {
  // Before anything opens a file: a closed standard error would otherwise
  // become the display's connection, and the first report would go there.
  openStandardStreams();
  // A scratch file that hits the file-size limit fails its write, and a
  // report to a pipe that nobody reads fails, instead of ending the program.
  makeWriteFailuresErrors();
  const char* display = std::getenv("DISPLAY");
  report = noDisplayReport(std::string("the display ") + (display != nullptr ? display : "") +
                           " does not answer");
  busReport = noSessionBusReport();
  const QtMessageHandler toolkitHandler = qInstallMessageHandler(startupMessage);
  armStartupDeadline(kSecondsToReachTheDisplay, noDisplay);
  // Docks and task bars match the window to the desktop entry of this id.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.velquist.velquist"));
  QApplication app(argc, argv);
  displayAnswered = 1;
  // The accessibility bridge connects to the session bus when it is first
  // asked for; asked now, that happens under the guard.
  QAccessible::isActive();
  disarmStartupDeadline();
  qInstallMessageHandler(toolkitHandler);
  for (const std::string& message : heldMessages) writeStandardError(message + "\n");
  heldMessages.clear();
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
    writeStandardError(std::string("velquist: cannot start: ") + e.what() + "\n");
    return 1;
  }
  // Log-off, shut-down and restart close the window as the user would.
  watchSessionEnd();
  root->show();
  const int status = app.exec();
  delete root.data();
  return status;
}
