// SPDX-License-Identifier: MIT
// The two matchers on strings of every kind, appending to the real log pane:
// each row of both tables, table order, strict UTF-8, the Thaana row, and
// appends that fail.
#include "dex/signature_matching.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "app/main_window.h"
#include "testing/expected_lines.h"
#include "testing/window_fixture.h"

namespace {

// Runs strings through both matchers and compares the text that this adds to the log.
// MatcherTest::matched notes the log's length, calls CheckProtect and then BytesToString, and
// returns what was appended since, so one test can check many strings in the same window. bytesOf
// only views its argument, which must outlive the span; a temporary lasts until the end of the
// call it is passed to. The last test deletes the window to make the appends fail, so it calls the
// matchers directly.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class MatcherTest : public WindowTest {
 protected:
  // What the two matchers append for one string, in the order the reader
  // calls them.
  std::string matched(const std::string& s) {
    const size_t before = logText().size();
    CheckProtect(bytesOf(s));
    BytesToString(bytesOf(s));
    return logText().substr(before);
  }
};

TEST(SignatureTables, TheNpRowIsTheThaanaLetterBetweenLnpAndSemicolon) {
  // Decoded by the toolkit, not by the program's own UTF-8 code.
  const std::string_view row = kAdSignatures[7].substring;
  // Six code points from seven bytes: U+0781 is the two bytes DE 81. The letter is given by
  // number, so a look-alike in the table would fail here. The index 7 ties this test to the row's
  // place in the table.
  EXPECT_EQ(QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size())).toStdU32String(),
            (std::u32string{U'L', U'n', U'p', U'/', char32_t{0x0781}, U';'}));
}

TEST_F(MatcherTest, TheThaanaLetterMatchesAndItsNeighboursDont) {
  const std::string np = "dex文件中发现np弹窗配置\n";
  auto withLetter = [](char32_t letter) {
    // The row sits between two other descriptors, so it has to be found in the middle of a string.
    return QString::fromStdU32String(U"Lcom/x;Lnp/" + std::u32string(1, letter) + U";Lcom/y;")
        .toStdString();
  };
  EXPECT_EQ(matched(withLetter(0x0781)), np);
  EXPECT_EQ(matched(withLetter(0x0780)), "");  // THAANA LETTER HAA, bytes DE 80
  EXPECT_EQ(matched(withLetter(0x0782)), "");
  EXPECT_EQ(matched(withLetter(0x01C1)), "");   // bytes C7 81: the same second byte
  EXPECT_EQ(matched("Lnp/\xDE;"), "");          // the letter cut: not UTF-8
  EXPECT_EQ(matched("Lnp/\xDE\x81\x81;"), "");  // followed by a stray byte
}

// Each substring alone must yield its own row's message and nothing from the other table. This
// also fails when a new row contains the substring of an earlier row with a different message,
// since the earlier one would win.
TEST_F(MatcherTest, EveryRowOfBothTables) {
  for (const SignatureRow& row : kProtectorSignatures) {
    EXPECT_EQ(matched(std::string(row.substring)),
              std::string(row.message) + "\n" + kUnpackReminderLine);
  }
  for (const SignatureRow& row : kAdSignatures) {
    EXPECT_EQ(matched(std::string(row.substring)), std::string(row.message) + "\n");
  }
}

TEST_F(MatcherTest, ARowFoundBeforeAppendsWhatItsStringWould) {
  for (const SignatureRow& row : kProtectorSignatures) {
    const std::string fromBytes = matched(std::string(row.substring));
    // Taken after matched(), which appends to the same log; otherwise its lines would be counted
    // as those of the direct append.
    const size_t before = logText().size();
    appendProtectorFinding(&row);
    EXPECT_EQ(logText().substr(before), fromBytes);
  }
  for (const SignatureRow& row : kAdSignatures) {
    const std::string fromBytes = matched(std::string(row.substring));
    const size_t before = logText().size();
    appendAdFinding(&row);
    EXPECT_EQ(logText().substr(before), fromBytes);
  }
  const size_t before = logText().size();
  appendProtectorFinding(nullptr);
  appendAdFinding(nullptr);
  EXPECT_EQ(logText().substr(before), "");
}

// Expected lines are written out, not read from the tables, so wording and choice of row are both
// checked. Order in the string doesn't matter: the protector line comes first because CheckProtect
// runs first, and within a table the earliest row wins even if its substring stands last. The
// ill-formed strings do contain a signature, yet one bad sequence anywhere silences the whole
// string.
TEST_F(MatcherTest, Cases) {
  struct Case {
    const char* what;
    std::string string;
    std::string lines;
  } cases[] = {
      {"array descriptor", "[Lcom/stub/StubApp;", "加固状态:360加固\n" + kUnpackReminderLine},
      {"rows 2 and 5: row 2 only", "Lcom/sagittarius/v6/StubApplication;Ls/h/e/l/l/A;",
       "加固状态:爱加密\n" + kUnpackReminderLine},
      {"protector then ad", "Lmutil/OnlineDialog;Lcom/stub/StubApp;",
       "加固状态:360加固\n" + kUnpackReminderLine + "dex文件中发现微云广告配置\n"},
      {"first ad row in table order", "Lcom/ysh/dialog;Armadillo;Lcom/cloudinject/feature/App;",
       "dex文件中发现云注入广告配置\n"},
      {"stub app in lower case is the ad row", "Lcom/stub/app;", "dex文件中发现版权类引流配置\n"},
      {"lower-case armadillo", "armadillo", ""},
      {"empty", "", ""},
      {"no signature", "Ljava/lang/Object;", ""},
      {"cut signature", "Lcom/stub/StubApp", ""},
      {"C0 80 in the string", std::string("Lcom/qyapp;\xC0\x80", 13), ""},
      {"CESU surrogate pair", "Lcom/qyapp;\xED\xA0\xBD\xED\xB8\x80", ""},
      {"lone surrogate", "\xED\xA0\x80Lcom/stub/StubApp;", ""},
      {"invalid byte", "Armadillo\xFF", ""},
      {"four-byte character beside it", "\xF0\x9F\x98\x80Lnp/\u0781;\xF0\x9F\x98\x80",
       "dex文件中发现np弹窗配置\n"},
      {"Thaana letter alone", "np/\u0781;", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(matched(c.string), c.lines) << c.what;
}

TEST_F(MatcherTest, AFailingAppendIsSwallowed) {
  delete root.data();
  // Stops the test if the widget pointer is still set, because the appends below might then
  // succeed and prove nothing.
  ASSERT_TRUE(EditText2.isNull());
  EXPECT_NO_THROW(CheckProtect(bytesOf("Lcom/stub/StubApp;")));
  EXPECT_NO_THROW(BytesToString(bytesOf("Lcom/qyapp;")));
  // Passing rows directly skips the search, so this checks that the append functions catch the
  // failure themselves.
  EXPECT_NO_THROW(appendProtectorFinding(&kProtectorSignatures[0]));
  EXPECT_NO_THROW(appendAdFinding(&kAdSignatures[4]));
}

}  // namespace
