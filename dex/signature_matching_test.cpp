// SPDX-License-Identifier: MIT
#include "dex/signature_matching.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "testing/window_fixture.h"

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

const std::string kReminder = "请先脱壳再使用本工具\n";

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

TEST(SignatureTables, ThaanaRowHoldsItsExactBytes) {
  EXPECT_EQ(kAdSignatures[7].substring, std::string_view("\x4C\x6E\x70\x2F\xDE\x81\x3B"));
  EXPECT_EQ(std::size(kProtectorSignatures), 7u);
  EXPECT_EQ(std::size(kAdSignatures), 8u);
}

TEST_F(MatcherTest, EveryRowOfBothTables) {
  for (const SignatureRow& row : kProtectorSignatures) {
    EXPECT_EQ(matched(std::string(row.substring)), std::string(row.message) + "\n" + kReminder);
  }
  for (const SignatureRow& row : kAdSignatures) {
    EXPECT_EQ(matched(std::string(row.substring)), std::string(row.message) + "\n");
  }
}

TEST_F(MatcherTest, ARowFoundBeforeAppendsWhatItsStringWould) {
  for (const SignatureRow& row : kProtectorSignatures) {
    const std::string fromBytes = matched(std::string(row.substring));
    const size_t before = logText().size();
    CheckProtect(&row);
    EXPECT_EQ(logText().substr(before), fromBytes);
  }
  for (const SignatureRow& row : kAdSignatures) {
    const std::string fromBytes = matched(std::string(row.substring));
    const size_t before = logText().size();
    BytesToString(&row);
    EXPECT_EQ(logText().substr(before), fromBytes);
  }
  const size_t before = logText().size();
  CheckProtect(static_cast<const SignatureRow*>(nullptr));
  BytesToString(static_cast<const SignatureRow*>(nullptr));
  EXPECT_EQ(logText().substr(before), "");
}

TEST_F(MatcherTest, Cases) {
  struct Case {
    const char* what;
    std::string string;
    std::string lines;
  } cases[] = {
      {"array descriptor", "[Lcom/stub/StubApp;", "加固状态:360加固\n" + kReminder},
      {"rows 2 and 5: row 2 only", "Lcom/sagittarius/v6/StubApplication;Ls/h/e/l/l/A;",
       "加固状态:爱加密\n" + kReminder},
      {"protector then ad", "Lmutil/OnlineDialog;Lcom/stub/StubApp;",
       "加固状态:360加固\n" + kReminder + "dex文件中发现微云广告配置\n"},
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

TEST(SignatureFilter, FindsEverySignatureAnywhereAndNothingElse) {
  std::vector<std::string_view> all;
  for (const SignatureRow& row : kProtectorSignatures) all.push_back(row.substring);
  for (const SignatureRow& row : kAdSignatures) all.push_back(row.substring);
  for (std::string_view sig : all) {
    const std::string s(sig);
    EXPECT_TRUE(mayHoldSignature(bytesOf(s))) << s;
    EXPECT_TRUE(mayHoldSignature(bytesOf("xx" + s + "yy"))) << s;
    EXPECT_TRUE(mayHoldSignature(bytesOf("LLLL" + s))) << s;
    EXPECT_FALSE(mayHoldSignature(bytesOf(s.substr(0, s.size() - 1)))) << s;
    EXPECT_FALSE(mayHoldSignature(bytesOf(s.substr(1)))) << s;
  }
  EXPECT_FALSE(mayHoldSignature(bytesOf("Lcom/google/android/Stub;Landroid/app/Activity;")));
}

TEST_F(MatcherTest, AFailingAppendIsSwallowed) {
  delete root.data();
  ASSERT_TRUE(EditText2.isNull());
  EXPECT_NO_THROW(CheckProtect(bytesOf("Lcom/stub/StubApp;")));
  EXPECT_NO_THROW(BytesToString(bytesOf("Lcom/qyapp;")));
  EXPECT_NO_THROW(CheckProtect(&kProtectorSignatures[0]));
  EXPECT_NO_THROW(BytesToString(&kAdSignatures[4]));
}

}  // namespace
