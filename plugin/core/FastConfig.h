// The plug-in's switches and addresses under "ROOT/APPCONFIG" of its skin,
// read once at start-up. Absent elements give the defaults noted here.
#pragma once

#include <string>
#include <vector>

#include "FeedConfig.h"

class CJOVSkinElement;

namespace plugin {

struct FastConfig {
    std::wstring region;                      // Fast_Region VALUE
    bool isLogin = false;                     // FAST_ISLOGIN VALUE is "true"
    bool isVip = false;                       // FAST_ISVIP
    bool useYuYue = false;                    // FAST_Use_YuYue
    bool speedIsLogin = false;                // SPEED_ISLOGIN
    bool speedIsVip = false;                  // SPEED_ISVIP
    bool hasExcludedTypes = false;            // Fast_USERTYPE_NOTFAST exists
    std::vector<std::wstring> excludedTypes;  // its USERTYPE children's VALUE
    std::wstring excludedTypeMessage;         // its MSG
    int maxFastRate = 0;                      // Fast_MaxFastRate VALUE, megabits
    bool limitFastTime = false;               // FAST_Limit_FastTime VALUE
    std::wstring limitMessage;                // its ERROR_MSG
    std::wstring ipCheckUrl;                  // FAST_IpCheck_Url VALUE
    std::wstring ipCheckErrorMessage;         // its ERROR_MSG
    int loadingStep = 5000;                   // FAST_Loading_Setep VALUE, ms
    bool hasLanExpireUrl = false;             // FAST_GetLanExpire_Url exists
    std::wstring lanExpireUrl;                // its VALUE
    bool showMarkRank = false;                // Fast_SHOWMARKRAND VALUE is "1"
    FeedConfig feeds;                         // content and advertisements
};

// Reads the configuration below `root` (the skin's ROOT element; null gives
// the defaults).
FastConfig ReadFastConfig(const CJOVSkinElement* root);

// The element "ROOT/APPCONFIG/<name>" below the document root (null when
// absent), and its VALUE ("" when absent).
const CJOVSkinElement* AppConfigElement(const CJOVSkinElement* root, const wchar_t* name);
std::wstring AppConfigValue(const CJOVSkinElement* root, const wchar_t* name);

}  // namespace plugin
