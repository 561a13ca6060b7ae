// SPDX-License-Identifier: MIT
// The two signature tables, each tested in this order. Substrings are UTF-8
// and compared by code points; the first matching row of a table decides.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

struct SignatureRow {
  std::string_view substring;
  const char* message;
};

// Type descriptors of hardening (packer) products.
inline constexpr SignatureRow kProtectorSignatures[] = {
    {"Lcom/stub/StubApp;", "加固状态:360加固"},
    {"Ls/h/e/l/l/A;", "加固状态:爱加密"},
    {"Lcom/wrapper/proxyapplication/WrapperProxyApplication;", "加固状态:腾讯御安全"},
    {"Lcom/SecShell/SecShell/H;", "加固状态:梆梆加固"},
    {"Lcom/sagittarius/v6/StubApplication;", "加固状态:百度加固"},
    {"Lcom/mx/dA/dpa;", "加固状态:蛮犀加固"},
    {"Lcom/netease/nis/wrapper/MyApplication;", "加固状态:网易加固"},
};

// Follows every protector finding.
inline constexpr const char* kUnpackReminder = "请先脱壳再使用本工具";

// Signatures of ad, pop-up and traffic-diversion components.
inline constexpr SignatureRow kAdSignatures[] = {
    {"Lmutil/OnlineDialog;", "dex文件中发现微云广告配置"},
    {"Lcom/cloudinject/feature/App;", "dex文件中发现云注入广告配置"},
    {"Lcom/The/internet/update/TipsOnlineDialog;", "dex文件中发现未知网络弹窗"},
    {"Lcom/stub/app;", "dex文件中发现版权类引流配置"},
    {"Lcom/qyapp;", "dex文件中发现本地弹窗配置"},
    {"Lcom/ysh/dialog;", "dex文件中发现本地弹窗配置"},
    {"Armadillo", "dex文件中发现arm弹窗配置"},
    // "Lnp/" THAANA LETTER SHAVIYANI (U+0781) ";" = bytes 4C 6E 70 2F DE 81 3B.
    {"Lnp/\u0781;", "dex文件中发现np弹窗配置"},
};

// Calls visit(row, protector, number) for every row of both tables, the
// protector table first: `protector` tells the table, `number` is the row's
// 0-based place in it.
template <typename Visit>
constexpr void forEachSignatureRow(Visit visit) {
  for (size_t r = 0; r < std::size(kProtectorSignatures); ++r)
    visit(kProtectorSignatures[r], true, r);
  for (size_t r = 0; r < std::size(kAdSignatures); ++r) visit(kAdSignatures[r], false, r);
}
