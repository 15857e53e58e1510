/*
 * Turns the skin's ROOT/APPCONFIG elements into one FastConfig value: AppConfigElement finds each
 * element by path, AppConfigValue reads its VALUE, and the flags compare that text with "true"
 * ignoring case. ReadFastConfig fills the fields in a single pass and ends by reading the feed
 * settings from the same root.
 */
#include "FastConfig.h"

#include "HostProtocol.h"
#include "JOVSkinElement.h"

namespace plugin {

const CJOVSkinElement* AppConfigElement(const CJOVSkinElement* root, const wchar_t* name) {
    // A null root yields null, so every lookup in ReadFastConfig falls back to its default.
    return root ? root->FindPath(std::wstring(L"ROOT/APPCONFIG/") + name) : nullptr;
}

std::wstring AppConfigValue(const CJOVSkinElement* root, const wchar_t* name) {
    const CJOVSkinElement* element = AppConfigElement(root, name);
    return element ? element->GetString(L"VALUE") : std::wstring();
}

namespace {

constexpr auto Find = AppConfigElement;
constexpr auto Value = AppConfigValue;

// Any VALUE other than "true" in some case, including a missing element, reads false.
bool IsTrue(const CJOVSkinElement* root, const wchar_t* name) {
    return EqualsNoCase(Value(root, name), L"true");
}

}  // namespace

FastConfig ReadFastConfig(const CJOVSkinElement* root) {
    FastConfig config;
    config.region = Value(root, L"Fast_Region");
    config.isLogin = IsTrue(root, L"FAST_ISLOGIN");
    config.isVip = IsTrue(root, L"FAST_ISVIP");
    config.useYuYue = IsTrue(root, L"FAST_Use_YuYue");
    config.speedIsLogin = IsTrue(root, L"SPEED_ISLOGIN");
    config.speedIsVip = IsTrue(root, L"SPEED_ISVIP");
    if (const CJOVSkinElement* types = Find(root, L"Fast_USERTYPE_NOTFAST")) {
        // Set even when the element has no USERTYPE children; RequestStart then queries the user
        // type but nothing matches.
        config.hasExcludedTypes = true;
        config.excludedTypeMessage = types->GetString(L"MSG");
        for (const CJOVSkinElement* type = types->FirstChild(L"USERTYPE"); type;
             type = type->NextSibling(L"USERTYPE")) {
            config.excludedTypes.push_back(type->GetString(L"VALUE"));
        }
    }
    config.maxFastRate = WToI(Value(root, L"Fast_MaxFastRate"));
    if (const CJOVSkinElement* limit = Find(root, L"FAST_Limit_FastTime")) {
        config.limitFastTime = EqualsNoCase(limit->GetString(L"VALUE"), L"true");
        config.limitMessage = limit->GetString(L"ERROR_MSG", L"提速失败，您的提速时间已用完！");
    }
    if (const CJOVSkinElement* check = Find(root, L"FAST_IpCheck_Url")) {
        config.ipCheckUrl = check->GetString(L"VALUE");
        config.ipCheckErrorMessage =
            check->GetString(L"ERROR_MSG", L"当前登录账号与上网账号不一致");
    } else {
        // Without the element the same text as the ERROR_MSG fallback is used, so an account-check
        // failure always has a message.
        config.ipCheckErrorMessage = L"当前登录账号与上网账号不一致";
    }
    if (const CJOVSkinElement* step = Find(root, L"FAST_Loading_Setep")) {
        // A zero or negative interval would make the step timer fire without pause.
        const int value = step->GetInt(L"VALUE", 5000);
        config.loadingStep = value > 0 ? value : 5000;
    }
    if (const CJOVSkinElement* expire = Find(root, L"FAST_GetLanExpire_Url")) {
        config.hasLanExpireUrl = true;
        config.lanExpireUrl = expire->GetString(L"VALUE");
    }
    // Unlike the other flags this one is on only for the text "1".
    config.showMarkRank = EqualsNoCase(Value(root, L"Fast_SHOWMARKRAND"), L"1");
    config.feeds = ReadFeedConfig(root);
    return config;
}

}  // namespace plugin
