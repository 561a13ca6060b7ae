// SPDX-License-Identifier: MIT
// The asset marker table: archive entry names that give away an ad or
// traffic-diversion configuration, tested in this order.
#pragma once

struct AssetMarker {
  const char* entryName;
  const char* message;
};

inline constexpr AssetMarker kAssetMarkers[] = {
    {"assets/cloudinject", "Assets文件夹中发现云注入广告配置"},
    {"assets/data_cracker.xml", "Assets文件夹中发现哈士奇广告配置"},
    {"assets/index/show_notice.png", "Assets文件夹中发现版权类广告配置"},
    // Its companion "assets/act" never changes the outcome: "assets/url" decides.
    {"assets/url", "Assets文件夹中发现版权侠广告配置"},
};

inline constexpr const char* kNoAssetMarker = "Assets文件下未发现引流配置";
