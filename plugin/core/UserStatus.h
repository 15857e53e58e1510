// The current user's account and boost record, filled from the host's
// replies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plugin {

struct FastProduct {
    std::wstring rateText;
    std::int64_t rate = 0;  // boosted down rate, bits per second
    int usedTimes = 0;
    int effectiveTimes = 0;  // minutes
    std::wstring effectiveText;
    int limited = 0;
    std::int64_t upRate = 0;
    std::wstring upRateText;
    std::wstring productName;
};

struct UserStatus {
    int uid = 0;
    bool login = false;
    bool accountBound = false;
    std::wstring account;
    int lanType = 0;
    int dialStatu = 0;
    int FastStatu = 0;
    int requestStatu = 0;
    int waitCount = 0;
    int fastRate = 0;
    int fastTime = 0;
    int lastFastTime = 0;
    std::wstring startTime, stopTime, serverTime;
    bool maxTest = false;
    std::wstring errorMsg;
    std::int64_t realRate = 0;
    std::wstring realRateText;
    std::wstring nickName, headImg;
    int mark = 0, markRank = 0, level = 0, totalExperience = 0, currentExperience = 0;
    std::vector<FastProduct> products;
    int selectedProduct = -1;

    // The selected product, or null when the index is not a valid one.
    const FastProduct* SelectedProduct() const {
        if (selectedProduct < 0 || selectedProduct >= static_cast<int>(products.size())) {
            return nullptr;
        }
        return &products[static_cast<std::size_t>(selectedProduct)];
    }
};

// n < 1048576 -> n / 1024 "K", else n / 1048576 "M" (rounding toward zero).
std::wstring FormatRate(std::int64_t bitsPerSecond);
// "分", "小时", "小时" + "分".
std::wstring FormatMinutes(int minutes);

}  // namespace plugin
