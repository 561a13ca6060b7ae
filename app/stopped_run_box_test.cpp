// SPDX-License-Identifier: MIT
#include "app/stopped_run_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <set>

#include "app/main_window.h"
#include "scan/banner_line.h"
#include "scan/detection_run.h"
#include "testing/dex_writer.h"
#include "testing/expected_lines.h"
#include "testing/window_fixture.h"
#include "testing/zip_writer.h"

namespace {

using StoppedRunBoxTest = WindowTest;

const std::string kReport = "velquist: detection ended: ";
constexpr uint16_t kUtf8NameFlag = 0x800;  // the entry's name is UTF-8

QMessageBox* openBox() {
  return root ? root->findChild<QMessageBox*>() : nullptr;
}

// The reason on the run's standard-error line (the offscreen platform adds
// lines of its own).
std::string reasonOf(const std::string& err) {
  const size_t at = err.find(kReport);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no report in: " << err;
    return "<none>";
  }
  const size_t from = at + kReport.size();
  return err.substr(from, err.find('\n', from) - from);
}

// A name or message as the box shows it: set apart by U+2068 ... U+2069.
std::string isolated(const std::string& text) {
  return "\u2068" + text + "\u2069";
}

// The lines of the box from "原因：" on, for a message shown whole or
// shortened in the middle ("…" where words were left out).
void expectReasonLines(const std::string& shown, const std::string& plain,
                       const std::string& message) {
  const std::string head = "\n\n原因：" + plain + "。\n技术信息：\u2068";
  const size_t at = shown.find(head);
  ASSERT_NE(at, std::string::npos) << shown;
  std::string tail = shown.substr(at + head.size());
  ASSERT_GE(tail.size(), 3u);
  ASSERT_EQ(tail.substr(tail.size() - 3), "\u2069") << shown;
  tail.resize(tail.size() - 3);
  // Every piece between the ellipses stands in the message, in order.
  size_t from = 0;
  size_t pos = 0;
  const std::string ellipsis = "…";
  for (;;) {
    const size_t cut = tail.find(ellipsis, from);
    const std::string piece = tail.substr(from, cut == std::string::npos ? cut : cut - from);
    const size_t found = message.find(piece, pos);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' of " << shown;
    if (from == 0) {
      EXPECT_EQ(found, 0u) << shown;
    }
    pos = found + piece.size();
    if (cut == std::string::npos) break;
    from = cut + ellipsis.size();
  }
  EXPECT_EQ(pos, message.size()) << shown;
}

// The names of the archives under a banner line of the log.
std::set<std::string> bannered(const std::string& log, const std::set<std::string>& archives) {
  std::set<std::string> seen;
  for (const std::string& name : archives) {
    if (log.find(bannerLine(name.substr(0, name.size() - 4))) != std::string::npos)
      seen.insert(name);
  }
  return seen;
}

// A failed run leaves the pane as it was at the failure and opens one box
// over the window: where the run stopped, and the reason of the
// standard-error line.
TEST_F(StoppedRunBoxTest, SaysWhereTheRunStoppedAndWhy) {
  std::string truncatedDex = buildDex({"La;"}).bytes;
  truncatedDex.resize(60);  // ends inside its header
  ZipFixtureEntry badCrc("classes.dex", buildDex({"La;"}).bytes);
  badCrc.crc32 = 0x12345678;
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
    std::string log;
    std::string where;  // the lines before the reason
    std::string plain;  // the reason in plain words
  } cases[] = {
      {"an apk beside its zip",
       [](const TempDir& d) {
         writeBytes(d.file("X.apk"), "apk");
         writeBytes(d.file("X.zip"), "zip");
       },
       "",
       "检测在把 " + isolated("X.apk") + " 改名为 " + isolated("X.zip") +
           " 时停止，没有检测任何压缩包。\n本次检测没有改名任何文件。",
       "文件名已被占用"},
      {"a dex that ends early",
       [&](const TempDir& d) {
         writeBytes(d.file("shop.apk"), buildZip({{"classes.dex", truncatedDex}}));
       },
       bannerLine("shop") + kCleanArchiveLines,
       "检测在压缩包 " + isolated("shop.zip") + " 处停止。\n它是文件夹中唯一的压缩包。",
       "压缩包中的数据已损坏"},
      {"an entry whose CRC is wrong",
       [&](const TempDir& d) { writeBytes(d.file("crc.zip"), buildZip({badCrc})); },
       bannerLine("crc"),
       "检测在压缩包 " + isolated("crc.zip") + " 处停止。\n它是文件夹中唯一的压缩包。",
       "压缩包中的数据已损坏"},
      {"a file that is no archive",
       [](const TempDir& d) { writeBytes(d.file("text.zip"), "just text"); }, bannerLine("text"),
       "检测在压缩包 " + isolated("text.zip") + " 处停止。\n它是文件夹中唯一的压缩包。",
       "这个文件不是 ZIP 压缩包"},
      {"a folder named like an archive",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("目录.zip")); },
       bannerLine("目录"),
       "检测在压缩包 " + isolated("目录.zip") + " 处停止。\n它是文件夹中唯一的压缩包。",
       "这是一个文件夹，不是压缩包"},
      {"a folder that is not there", [](const TempDir& d) { std::filesystem::remove(d.path()); },
       "", "检测在读取文件夹时停止，没有检测任何压缩包。\n本次检测没有改名任何文件。",
       "文件或文件夹已不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    c.make(folder);
    EditText2->clear();
    const std::string err = runDetectionOn(folder.path());
    EXPECT_EQ(logText(), c.log);
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(root->findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->parentWidget(), root.data());
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->windowTitle().toStdString(), "检测已停止");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const std::string shown = box->text().toStdString();
    EXPECT_EQ(shown.substr(0, c.where.size()), c.where) << shown;
    expectReasonLines(shown, c.plain, reasonOf(err));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return openBox() == nullptr; }, 2000)) << "the box stays";
  }
}

// Names are the user's, or those an archive's author chose for its entries:
// the box shows them as plain text, each set apart, with control and
// direction characters escaped and bytes that are not UTF-8 as U+FFFD; the
// report on standard error stays one line.
TEST_F(StoppedRunBoxTest, NamesAreShownAsTheyAreWhateverTheyHold) {
  const std::string broken = "not an archive";
  struct Case {
    const char* what;
    std::string file;    // an archive that is not one, named so
    std::string entry;   // or, when not empty, a damaged entry of good.zip
    std::string shown;   // how the name appears in the box
    std::string report;  // and in the report
  } cases[] = {
      {"markup", "<font color=#efefef>evil.zip", "", "<font color=#efefef>evil.zip",
       "<font color=#efefef>evil.zip"},
      {"an entity", "a&lt;b.zip", "", "a&lt;b.zip", "a&lt;b.zip"},
      {"a right-to-left override", "\u202Egnp.zip", "", "\\u202Egnp.zip", "\\u202Egnp.zip"},
      {"a line break and a tab", "two\nlines\t.zip", "", "two\\nlines\\t.zip",
       "two\\nlines\\t.zip"},
      {"an escape character", "esc\x1b[31m.zip", "", "esc\\x1B[31m.zip", "esc\\x1B[31m.zip"},
      {"bytes that are not UTF-8", "bad\xff\xfe.zip", "", "bad\uFFFD\uFFFD.zip", "bad\xff\xfe.zip"},
      {"an isolate closed inside the name", "x\u2069\u202Ey.zip", "", "x\\u2069\\u202Ey.zip",
       "x\\u2069\\u202Ey.zip"},
      {"an entry named with markup and a line break", "", "<b>x</b>\n\u202E.dex", "",
       "<b>x</b>\\n\\u202E.dex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    if (c.entry.empty()) {
      writeBytes(folder.file(c.file), broken);
    } else {
      ZipFixtureEntry entry(c.entry, buildDex({"La;"}).bytes, 8, kUtf8NameFlag);
      entry.crc32 = 1;
      writeBytes(folder.file("good.zip"), buildZip({entry}));
    }
    const std::string err = runDetectionOn(folder.path());
    const size_t reportAt = err.find(kReport);
    ASSERT_NE(reportAt, std::string::npos) << err;
    const std::string report = err.substr(reportAt, err.find('\n', reportAt) - reportAt);
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
    EXPECT_EQ(err.find(kReport, reportAt + 1), std::string::npos) << "a second report: " << err;
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    const QString text = box->text();
    if (!c.shown.empty()) {
      EXPECT_NE(text.toStdString().find("检测在压缩包 " + isolated(c.shown) + " 处停止。"),
                std::string::npos)
          << text.toStdString();
    }
    // No character of a name breaks a line or turns the text around it:
    // the only direction characters are the box's own isolates, in pairs.
    int open = 0;
    int lines = 1;
    for (const QChar ch : text) {
      const char16_t u = ch.unicode();
      if (u == 0x2068) ++open;
      if (u == 0x2069) --open;
      EXPECT_GE(open, 0);
      EXPECT_LE(open, 1);
      EXPECT_FALSE((u >= 0x202A && u <= 0x202E) || u == 0x2066 || u == 0x2067 || u == 0x2028 ||
                   u == 0x2029 || (u < 0x20 && u != '\n') || (u >= 0x7F && u <= 0x9F))
          << "U+" << std::hex << static_cast<int>(u);
      if (u == '\n') ++lines;
    }
    EXPECT_EQ(open, 0);
    EXPECT_LE(lines, 8) << text.toStdString();
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return openBox() == nullptr; }, 2000));
  }
}

// However long the names, the box fits on the screen, its button too; the
// whole message is on standard error.
TEST_F(StoppedRunBoxTest, FitsOnTheScreenWhateverTheNames) {
  std::string longName;
  for (int i = 0; i < 1500; ++i) longName += "line " + std::to_string(i) + "\n";
  longName += ".dex";
  ZipFixtureEntry entry(longName, buildDex({"La;"}).bytes);
  entry.crc32 = 1;
  const std::string wide(250, 'w');
  writeBytes(scanDir.file(wide + ".zip"), buildZip({entry}));
  const std::string err = detect();
  EXPECT_NE(err.find("line 1499\\n.dex"), std::string::npos) << err.substr(0, 200);
  QMessageBox* box = openBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
  const QRect screen = box->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(box->frameGeometry()))
      << box->frameGeometry().width() << "x" << box->frameGeometry().height();
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
  EXPECT_LE(box->height(), screen.height() / 2);
  ok->click();
}

// The scratch files that could not be removed are named in the box with the
// reason of each, after the technical message; beyond five, counted.
TEST_F(StoppedRunBoxTest, NamesTheScratchFilesThatCouldNotBeRemoved) {
  RunStage stage;
  stage.kind = RunStage::Archive;
  stage.name = "a.zip";
  stage.archives = {"a.zip"};
  for (const size_t count : {size_t{1}, size_t{5}, size_t{7}}) {
    SCOPED_TRACE(count);
    StopCause cause;
    cause.kind = FailureKind::NoPermission;
    cause.message = "delete scratch dex file: /s/1aaaaa.dex: Operation not permitted";
    std::string expected = "\n\n以下临时文件无法删除，请手动删除：";
    for (size_t i = 1; i <= count; ++i) {
      const std::string path = "/s/" + std::to_string(i) + "aaaaa.dex";
      const FailureKind kind = i == 2 ? FailureKind::DiskError : FailureKind::NoPermission;
      cause.unremoved.push_back({path, kind, "reason"});
      if (i > 5) continue;
      expected += "\n" + isolated(path) +
                  (i == 2 ? "（读写磁盘时出错）" : "（没有权限（或磁盘是只读的））");
    }
    if (count > 5) expected += "\n另有 2 个，见标准错误输出。";
    const std::string text = stoppedRunText(stage, cause);
    const std::string message = "技术信息：" + isolated(cause.message);
    ASSERT_NE(text.find(message), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find(message) + message.size()), expected);
  }
  // Without them, nothing of the kind.
  StopCause without;
  without.message = "m";
  const std::string plain = stoppedRunText(stage, without);
  EXPECT_EQ(plain.find("临时文件"), std::string::npos) << plain;
}

// A rename that clashes says which entries this run had renamed before it.
TEST_F(StoppedRunBoxTest, AClashSaysWhatWasRenamedBeforeIt) {
  for (int many : {0, 1}) {
    SCOPED_TRACE(many ? "many renamed" : "a few renamed");
    TempDir folder;
    const int others = many ? 12 : 3;
    for (int i = 0; i < others; ++i) writeBytes(folder.file("b" + std::to_string(i) + ".apk"), "x");
    writeBytes(folder.file("a.apk"), "apk");
    writeBytes(folder.file("a.zip"), "zip");
    runDetectionOn(folder.path());
    // Those listed before a.apk are renamed now.
    std::vector<std::string> renamed;
    for (const auto& [name, bytes] : folderContents(folder.path())) {
      if (name != "a.zip" && name.ends_with(".zip"))
        renamed.push_back(name.substr(0, name.size() - 4));
    }
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    const std::string text = box->text().toStdString();
    const std::string head = "检测在把 " + isolated("a.apk") + " 改名为 " + isolated("a.zip") +
                             " 时停止，没有检测任何压缩包。\n";
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    std::string said;
    if (renamed.empty()) {
      said = "本次检测没有改名任何文件。";
    } else {
      said = "本次检测已把 " + std::to_string(renamed.size()) + " 项 .apk 改名为 .zip";
      if (renamed.size() <= 5) {
        said += "：";
        for (const std::string& root : renamed) {
          EXPECT_NE(text.find("\n" + isolated(root + ".apk") + " → " + isolated(root + ".zip")),
                    std::string::npos)
              << root << " in " << text;
        }
      } else {
        said += "。";
        EXPECT_EQ(text.find(" → "), std::string::npos) << text;
      }
    }
    EXPECT_EQ(text.substr(head.size(), said.size()), said) << text;
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return openBox() == nullptr; }, 2000));
  }
}

// A run that stops at an archive says how many of the folder's archives
// were inspected and which were not: those that have no banner line.
TEST_F(StoppedRunBoxTest, SaysWhichArchivesWereNotInspected) {
  const std::string good = buildZip({{"classes.dex", buildDex({"La;"}).bytes}});
  for (int others : {0, 4, 9}) {
    SCOPED_TRACE(others);
    TempDir folder;
    std::set<std::string> archives = {"broken.zip"};
    writeBytes(folder.file("broken.zip"), "not an archive");
    for (int i = 0; i < others; ++i) {
      const std::string name = "app" + std::to_string(i) + ".zip";
      writeBytes(folder.file(name), good);
      archives.insert(name);
    }
    EditText2->clear();
    runDetectionOn(folder.path());
    const std::set<std::string> inspected = bannered(logText(), archives);
    ASSERT_TRUE(inspected.count("broken.zip"));
    const size_t before = inspected.size() - 1;
    const size_t after = archives.size() - inspected.size();
    QMessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    const std::string text = box->text().toStdString();
    if (archives.size() == 1) {
      EXPECT_NE(text.find("\n它是文件夹中唯一的压缩包。"), std::string::npos) << text;
    } else {
      const std::string counts = "\n它是文件夹中 " + std::to_string(archives.size()) +
                                 " 个压缩包的第 " + std::to_string(before + 1) + " 个：";
      EXPECT_NE(text.find(counts), std::string::npos) << text;
      if (after == 0) {
        EXPECT_NE(text.find("在它之后没有压缩包。"), std::string::npos) << text;
      } else {
        const std::string left = "在它之后的 " + std::to_string(after) + " 个没有检测";
        EXPECT_NE(text.find(left), std::string::npos) << text;
      }
      for (const std::string& name : archives) {
        const bool listed = text.find("\n" + isolated(name)) != std::string::npos;
        EXPECT_EQ(listed, !inspected.count(name) && after <= 5) << name << " in " << text;
      }
      if (after > 5) {
        EXPECT_NE(text.find("日志中没有标题行的压缩包都没有检测"), std::string::npos) << text;
      }
    }
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return openBox() == nullptr; }, 2000));
  }
}

TEST_F(StoppedRunBoxTest, NoBoxAfterACompletedRun) {
  writeBytes(scanDir.file("one.apk"), buildZip({{"classes.dex", buildDex({"La;"}).bytes}}));
  EXPECT_EQ(detect(), "");
  EXPECT_EQ(logText(), bannerLine("one") + kCleanArchiveLines);
  QCoreApplication::processEvents();
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The window closed during the run: the run ends at its next append, and
// nothing opens (there is nothing left to open it over).
TEST_F(StoppedRunBoxTest, NoBoxWhenTheWindowWasClosed) {
  writeBytes(scanDir.file("one.zip"), buildZip({{"classes.dex", buildDex({"La;"}).bytes}}));
  writeBytes(scanDir.file("two.zip"), buildZip({{"classes.dex", buildDex({"Lb;"}).bytes}}));
  QMetaObject::invokeMethod(root, "close", Qt::QueuedConnection);
  const std::string err = detect();
  EXPECT_NE(err.find("the window has been closed"), std::string::npos) << err;
  EXPECT_TRUE(root.isNull());
  QCoreApplication::processEvents();
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(StoppedRunBoxTest, NoBoxAfterACancelledDialog) {
  writeBytes(scanDir.file("X.apk"), "apk");
  writeBytes(scanDir.file("X.zip"), "zip");  // would fail, if the run started
  const FolderDialogCanceller dialogs;
  ::testing::internal::CaptureStderr();
  Button1->click();
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("velquist:"), std::string::npos);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.count(), 1);
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(logText(), "");
}

// The run started by the button: the box is open over the window after the
// clean-up, with the busy state already gone; the user reads it and closes
// it with the keyboard.
TEST_F(StoppedRunBoxTest, OpenOverTheIdleWindowUntilTheUserClosesIt) {
  writeBytes(scanDir.file("broken.zip"), "not an archive");
  writeBytes(scanDir.file("123456.dex"), "mine");
  bool chosen = false;
  std::string seenText;
  bool busyWhileOpen = true;
  QTimer driver;
  driver.setInterval(0);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !chosen) {
      chosen = true;
      dialog->setDirectory(QString::fromStdString(scanDir.path()));
      QMetaObject::invokeMethod(dialog, "accept");
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seenText = box->text().toStdString();
      busyWhileOpen = QApplication::overrideCursor() != nullptr || !Button1->isEnabled();
      QTest::keyClick(box, Qt::Key_Return);
    }
  });
  driver.start();
  ::testing::internal::CaptureStderr();
  Button1->click();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !seenText.empty() && openBox() == nullptr; }, 5000));
  driver.stop();
  EXPECT_EQ(seenText.substr(0, seenText.find("\n\n")),
            "检测在压缩包 " + isolated("broken.zip") + " 处停止。\n它是文件夹中唯一的压缩包。");
  expectReasonLines(seenText, "这个文件不是 ZIP 压缩包", reasonOf(err));
  EXPECT_FALSE(busyWhileOpen);
  EXPECT_EQ(openBox(), nullptr);
  EXPECT_EQ(logText(), bannerLine("broken"));
  EXPECT_EQ(folderContents(scanDir.path()).size(), 2u);  // broken.zip, 123456.dex
}

}  // namespace
