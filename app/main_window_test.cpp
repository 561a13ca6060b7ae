// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/carried_images.h"
#include "app/main_window.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

// Both halves are taken after the subtraction, by int division. For 1920x1080 that is (1920 - 588)
// / 2 = 666 and (1080 - 543) / 2 = 537 / 2 = 268. On a screen smaller than the window the result
// is negative: 500x400 gives -88 / 2 = -44 and -143 / 2 = -71. Rounding down instead, as a right
// shift does, would give -72 there and -1 for the 587x542 case.
TEST(WindowPosition, CentresTheFrameTruncatingTowardZero) {
  struct Case {
    QSize screen;
    QPoint expected;
  } cases[] = {
      {{1920, 1080}, {666, 268}}, {{1366, 768}, {389, 112}},
      {{589, 544}, {0, 0}},  // differences of 1 lose their half pixel
      {{587, 542}, {0, 0}},  // differences of -1 too, toward zero
      {{500, 400}, {-44, -71}},
  };
  for (const Case& c : cases) EXPECT_EQ(windowPosition(c.screen), c.expected) << c.screen.width();
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, TitleSizePositionAndIcon) {
  EXPECT_EQ(root->windowTitle().toStdString(), "Velquist-by Marrowen");
  // setFixedSize sets the minimum and the maximum to the same size, so the three checks together
  // show that the window can't be resized.
  EXPECT_EQ(root->size(), QSize(588, 543));
  EXPECT_EQ(root->minimumSize(), QSize(588, 543));
  EXPECT_EQ(root->maximumSize(), QSize(588, 543));
  const QSize screen = root->screen()->geometry().size();
  // move() places a top-level window by its frame, so the frame's corner is compared, not that of
  // the client area.
  EXPECT_EQ(root->frameGeometry().topLeft(), windowPosition(screen));
  EXPECT_FALSE(root->windowIcon().isNull());
  // value(0) gives an invalid size when the icon has no sizes, so an empty icon fails the
  // comparison instead of reading past the list.
  EXPECT_EQ(root->windowIcon().availableSizes().value(0), QSize(32, 32));
}

// A control's place among the children of root is the order in which it was created, and the Tab
// order follows from it. The rows must therefore stay in the order of buildMainWindow, and any
// other child of root created among these controls shifts the indexes after it. A null text marks
// a control whose text is not compared.
TEST_F(MainWindowTest, ControlsInOrderAtTheirPlaces) {
  struct Control {
    const char* name;
    QRect rect;
    const char* text;
  } controls[] = {
      {"img", {1, 1, 584, 210}, ""},
      {"lab2", {8, 220, 73, 27}, "日志:"},
      {"sb", {562, 251, 18, 200}, nullptr},
      {"EditText2", {9, 251, 553, 200}, nullptr},
      {"Button1", {43, 472, 151, 37}, "点击检测"},
      {"Button2", {386, 472, 153, 38}, "前往论坛"},
      {"lab3", {218, 515, 177, 24}, "本工具仅供娱乐,博君一笑"},
  };
  const QObjectList children = root->children();
  int index = 0;
  for (const Control& c : controls) {
    auto* widget =
        root->findChild<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(widget->geometry(), c.rect) << c.name;
    EXPECT_EQ(children.indexOf(widget), index++) << c.name << " created out of order";
    if (auto* label = qobject_cast<QLabel*>(widget); label && c.text) {
      EXPECT_EQ(label->text().toStdString(), c.text);
      // The banner's row has an empty text and skips this check, as its label is centred, not
      // left-aligned.
      if (*c.text) {
        EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter) << c.name;
      }
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text().toStdString(), c.text);
    }
  }
  EXPECT_EQ(root->findChild<QScrollBar*>(QStringLiteral("sb"))->orientation(), Qt::Vertical);
}

TEST_F(MainWindowTest, BannerIsCroppedCentred) {
  auto* img = root->findChild<QLabel*>(QStringLiteral("img"));
  EXPECT_EQ(img->alignment(), Qt::AlignCenter);
  const QImage shown = img->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The part of the banner that stays visible: the image is 622x220 and its label 584x210, so
  // centring cuts (622 - 584) / 2 = 19 pixels from the left and (220 - 210) / 2 = 5 from the top.
  // Both images are brought to one pixel format because QImage's comparison is meant for the
  // picture, not for how grab() or the PNG reader stores it.
  const QImage expected = QImage(QStringLiteral("beijing.png"))
                              .copy(19, 5, 584, 210)
                              .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_TRUE(shown == expected);
}

TEST_F(MainWindowTest, WritesTheCarriedImagesUnchanged) {
  EXPECT_EQ(readBytes("tb.ico"), carriedImage("tb.ico").toStdString());
  EXPECT_EQ(readBytes("beijing.png"), carriedImage("beijing.png").toStdString());
}

TEST(CarriedImages, Formats) {
  const std::string ico = carriedImage("tb.ico").toStdString();
  // 22 bytes of directory (6 + 16), a 40-byte bitmap header, 32 * 32 * 4 = 4096 bytes of pixels
  // and 32 * 32 / 8 = 128 of mask. An ASSERT, because the reads below index into these bytes.
  ASSERT_EQ(ico.size(), 4286u);
  // The bytes are made unsigned first: where char is signed, a byte from 0x80 up would otherwise
  // spread its sign over the higher bits.
  auto le16 = [&](size_t at) { return uint8_t(ico[at]) | (uint8_t(ico[at + 1]) << 8); };
  auto le32 = [&](size_t at) { return le16(at) | (le16(at + 2) << 16); };
  EXPECT_EQ(le16(0), 0);
  EXPECT_EQ(le16(2), 1);  // icon
  EXPECT_EQ(le16(4), 1);  // one image
  EXPECT_EQ(uint8_t(ico[6]), 32);
  EXPECT_EQ(uint8_t(ico[7]), 32);
  EXPECT_EQ(le16(12), 32);  // bits per pixel
  // The image's length, 4286 - 22 = 4264; the next field is its offset, just after the directory.
  EXPECT_EQ(le32(14), 4264);
  EXPECT_EQ(le32(18), 22);
  EXPECT_EQ(le32(22), 40);  // bitmap header
  EXPECT_EQ(le32(26), 32);
  EXPECT_EQ(le32(30), 64);  // height of pixels and mask together
  EXPECT_EQ(le16(36), 32);
  EXPECT_EQ(22 + 40 + 4096 + 128, 4286);

  const std::string png = carriedImage("beijing.png").toStdString();
  // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of data
  // and 4 of checksum. Every offset read below lies within them.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // PNG stores its numbers with the highest byte first, unlike the icon above.
  auto be32 = [&](size_t at) {
    return (uint8_t(png[at]) << 24) | (uint8_t(png[at + 1]) << 16) | (uint8_t(png[at + 2]) << 8) |
           uint8_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 622);
  EXPECT_EQ(be32(20), 220);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // RGB
  EXPECT_EQ(png[28], 0);  // not interlaced
}

// Starting replaces existing files; a folder where they can't be written
// stops the program before the window shows.
TEST(Startup, ReplacesImagesAndFailsWhereItCannotWrite) {
  QTemporaryDir work;
  const std::string dir = work.path().toStdString();
  // Old contents that differ from the images, so that a start which left the files alone would be
  // noticed.
  writeBytes(dir + "/tb.ico", "old");
  writeBytes(dir + "/beijing.png", "old");
  const std::string binary = VELQUIST_BINARY;
  // The program runs until it is killed: it got past its start-up.
  int rc = std::system(
      ("cd '" + dir + "' && QT_QPA_PLATFORM=offscreen timeout 2 '" + binary + "' 2>/dev/null")
          .c_str());
  // timeout exits with 124 when it had to stop the command itself; a program that failed at
  // start-up would have ended earlier with its own status.
  EXPECT_EQ(WEXITSTATUS(rc), 124);
  EXPECT_EQ(readBytes(dir + "/tb.ico"), carriedImage("tb.ico").toStdString());
  EXPECT_EQ(readBytes(dir + "/beijing.png"), carriedImage("beijing.png").toStdString());

  // A working directory that no longer exists.
  const std::string err = dir + "/stderr.txt";
  // The shell removes the directory it stands in, so the program starts where a relative "tb.ico"
  // can't be created. Standard error goes to an absolute path outside that directory for the same
  // reason.
  rc = std::system(("mkdir '" + dir + "/gone' && cd '" + dir + "/gone' && rmdir ../gone && " +
                    "QT_QPA_PLATFORM=offscreen timeout 10 '" + binary + "' 2>'" + err + "'")
                       .c_str());
  EXPECT_NE(WEXITSTATUS(rc), 0);
  // 124 would mean that the program was still running after 10 seconds instead of ending with its
  // report.
  EXPECT_NE(WEXITSTATUS(rc), 124);
  std::string report = readBytes(err);
  // Qt may warn about its runtime folder; our report is one line of its own.
  EXPECT_NE(report.find("velquist: cannot start: write image: tb.ico:"), std::string::npos)
      << report;
}

}  // namespace

namespace {

using KeyboardTest = WindowTest;

QWidget* child(const char* name) {
  return root->findChild<QWidget*>(QString::fromLatin1(name));
}

// The keyboard starts on 点击检测: Space presses it, and types nothing into
// the pane.
TEST_F(KeyboardTest, TheKeyboardStartsOnTheDetectButton) {
  root->activateWindow();
  // No widget has the keyboard focus until the window is active, and the key clicks below are sent
  // to the focused widget.
  ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  ASSERT_EQ(QApplication::focusWidget(), Button1.data())
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                      : "no focus");
  const FolderDialogCanceller dialogs;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(dialogs.count(), 1);
  EXPECT_EQ(logText(), "");
}

// Tab and Shift+Tab go round the pane and the two buttons; the pane stays
// editable and gets no tab character; Space presses the focused button.
TEST_F(KeyboardTest, TabMovesTheFocusAndSpacePressesTheButton) {
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  EditText2->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), EditText2.data());
  // The labels and sb take no focus, so the round has three stops. It starts in the pane and ends
  // on Button1, which is where the backward round begins. Each key goes to whichever widget has
  // the focus by then, so the pane itself gets a Tab and a Backtab.
  const char* forward[] = {"Button1", "Button2", "EditText2", "Button1"};
  for (const char* name : forward) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child(name)) << "Tab to " << name;
  }
  const char* backward[] = {"EditText2", "Button2", "Button1"};
  for (const char* name : backward) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), child(name)) << "Shift+Tab to " << name;
  }
  EXPECT_EQ(EditText2->toPlainText().toStdString(), "");
  EXPECT_FALSE(EditText2->isReadOnly());
  EditText2->setFocus();
  // Typing still works, so the empty text above is not due to a pane that refuses input.
  QTest::keyClicks(EditText2, "ok");
  EXPECT_EQ(EditText2->toPlainText().toStdString(), "ok");

  auto* button2 = static_cast<QPushButton*>(child("Button2"));
  int pressed = 0;
  QObject::connect(button2, &QPushButton::pressed, [&] { ++pressed; });
  button2->setFocus();
  QTest::keyClick(button2, Qt::Key_Space);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(EditText2->toPlainText().toStdString(), "ok");
}

// Counts the pages the forum button asks to open, instead of a browser.
class OpenedPages : public QObject {
  Q_OBJECT
 public:
  // The handler holds for the whole process and for https only. The slot is called by its name, so
  // "open" must match the slot below; renaming just one of them still compiles.
  OpenedPages() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
  // Gives the scheme back, so that pages opened after this test are not sent here.
  ~OpenedPages() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
  int count = 0;
 public slots:
  void open(const QUrl&) { ++count; }
};

// Space, Enter and keypad Enter press the focused button: 点击检测 opens the
// folder dialog (cancelled here), 前往论坛 asks for the forum page.
TEST_F(KeyboardTest, SpaceEnterAndKeypadEnterPressTheFocusedButton) {
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  OpenedPages pages;
  const FolderDialogCanceller dialogs;
  struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier},
              {"Enter", Qt::Key_Return, Qt::NoModifier},
              {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    // The counts run on over the three keys, so each press is judged by its increase: one more for
    // the button pressed, none for the other.
    const int dialogsBefore = dialogs.count(), pagesBefore = pages.count;
    Button1->setFocus();
    QTest::keyClick(Button1, k.key, k.modifiers);
    EXPECT_EQ(dialogs.count(), dialogsBefore + 1) << "点击检测";
    EXPECT_EQ(pages.count, pagesBefore);
    QWidget* button2 = child("Button2");
    button2->setFocus();
    QTest::keyClick(button2, k.key, k.modifiers);
    EXPECT_EQ(pages.count, pagesBefore + 1) << "前往论坛";
    EXPECT_EQ(dialogs.count(), dialogsBefore + 1);
  }
  // Neither the keys nor the cancelled dialogs left anything in the log; an Enter that reached the
  // pane would have added a line.
  EXPECT_EQ(logText(), "");
}

// The window is a window to a screen reader (a plain widget reads as a
// filler), the banner has a name, and the frame offers no maximize.
TEST_F(KeyboardTest, WindowRoleBannerNameAndNoMaximize) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(root);
  ASSERT_NE(window, nullptr);
  // The role comes from the factory that buildMainWindow installs, which knows the main window by
  // comparing the object with root.
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "Velquist-by Marrowen");
  EXPECT_EQ(window->childCount(), root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
  QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(child("img"));
  ASSERT_NE(banner, nullptr);
  // A label that shows a pixmap has no text to be read as its name, so the name has to be set
  // explicitly.
  EXPECT_FALSE(banner->text(QAccessible::Name).isEmpty());
  const Qt::WindowFlags flags = root->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Window));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
}

TEST_F(KeyboardTest, AccessibleNames) {
  auto name = [](QObject* object) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
    // An object without an accessible interface yields a text that equals none of the expected
    // names, so the check fails instead of following a null pointer.
    return a ? a->text(QAccessible::Name).toStdString() : std::string("<none>");
  };
  EXPECT_EQ(name(EditText2), "日志:");
  EXPECT_EQ(static_cast<QLabel*>(child("lab2"))->buddy(), EditText2.data());
  EXPECT_EQ(name(child("sb")), "日志滚动条");
  EXPECT_EQ(name(root), "Velquist-by Marrowen");
  // The buttons are given no accessible name of their own; the one read here is their text.
  EXPECT_EQ(name(child("Button1")), "点击检测");
  EXPECT_EQ(name(child("Button2")), "前往论坛");
}

}  // namespace

#include "main_window_test.moc"
