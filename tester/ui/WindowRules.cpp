/*
 * Turns test results and list states into the window's texts, percentages and reference-picture
 * positions, and decides whether a typed website may be added. Most functions are stateless and
 * depend only on their arguments, and several texts carry <f> and <c> tags for the controls that
 * show them. ListRefreshGate alone keeps state: Announce lets one refresh be queued until Refresh
 * runs, and Refresh tells whether the rows differ from the ones last shown.
 */
#include "ui/WindowRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "modules/DefaultWebsites.h"
#include "modules/ModServerBusy.h"

namespace tester {

namespace {

wchar_t FoldAscii(wchar_t c) {
    // Only A to Z are folded; every other character compares unchanged.
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Letter case ignored for ASCII letters, which is all these names contain.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    // Sizes are compared first, so std::equal never reads past b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return FoldAscii(x) == FoldAscii(y); });
}

// Narrow printf output (digits, signs, points only) widened.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace

std::wstring LicenseResourceUrl(const std::wstring& exePath) {
    return L"res://" + exePath + L"/" + std::to_wstring(kLicenseResourceId);
}

std::wstring BroadbandText(std::int64_t bandwidth) {
    // Negatives count as 0 and the division truncates, e.g. 104857600 gives 100M and 1.5 × 1048576
    // gives 1M.
    return std::to_wstring(std::max<std::int64_t>(0, bandwidth) / 1024 / 1024) + L"M";
}

std::wstring LanTypeText(bool lan) {
    return lan ? L"路由器上网" : L"电脑直连上网";
}

std::wstring PreparingTitle() {
    return L"正在准备测速环境...";
}

std::wstring InitialInstantSpeed() {
    return L"即时速度: 0 KB";
}

std::wstring TestFinishedTitle() {
    return L"测速完成，正在统计信息...";
}

std::wstring LatencyTitle(int percent) {
    // Clamped first, so progress outside 0..100 still shows a valid percent; exactly 100 switches
    // to the finished title.
    percent = std::clamp(percent, 0, 100);
    if (percent == 100) {
        return L"网络延时及网络稳定性测试完成，正在统计信息...";
    }
    return L"正在测试网络延时及网络稳定性..." + std::to_wstring(percent) + L"%";
}

int DownloadProgressPercent(std::int64_t done, std::int64_t total) {
    // No known total or no progress both give 0.
    if (total <= 0 || done <= 0) {
        return 0;
    }
    if (done >= total) {
        return 100;
    }
    // Totals too large for done × 100 are scaled down together first; the
    // result stays below 100 while done < total.
    while (total > INT64_MAX / 100) {
        done >>= 1;
        total >>= 1;
    }
    // Capped at 99, so only done ≥ total reports 100; e.g. done 999 of 1000 gives 99.
    return std::min(99, static_cast<int>(done * 100 / total));
}

std::wstring DownloadTitle(int percent) {
    return L"正在测速..." + std::to_wstring(percent) + L"%";
}

std::wstring InstantSpeedLabel(std::int64_t bytesPerSecond) {
    return L"即时速度: " + std::to_wstring(std::max<std::int64_t>(0, bytesPerSecond) >> 10) +
           L" KB/秒";
}

double BandwidthEstimate(std::int64_t averageKBps) {
    const double nine = static_cast<double>(0.9f);
    // e.g. averageKBps 1000 gives (1000 − 0.9) / 0.9 × 8 / 1024 ≈ 8.67.
    return (static_cast<double>(averageKBps) - nine) / nine * 8 / 1024;
}

ReferenceScale MapReferenceScale(double bandwidth) {
    const wchar_t* const k20 = L"ResultReference20.png";
    const wchar_t* const k50 = L"ResultReference50.png";
    const wchar_t* const k100 = L"ResultReference100.png";
    // e.g. an estimate of 8.67 scales to about 8878, the k looked up in the rows below.
    const double scaled = bandwidth * 1024;
    // Bounded before any conversion to an integer: a huge or non-finite
    // estimate must not reach a cast whose result is undefined.
    if (!(scaled > 0)) {
        return {k20, 1};
    }
    // Every scaled value from 102464 up pins the bar to kResultBarMax.
    if (scaled >= 102464) {
        return {k100, kResultBarMax};
    }
    const auto k = static_cast<std::int64_t>(scaled);
    struct Row {
        std::int64_t last;  // the row holds k up to this value
        std::int64_t base;  // k at the row's start
        double span;        // k per 49 pixels (25 in the first row)
        double pixels;
        double offset;
        const wchar_t* picture;
    };
    // The first row whose last covers k is used and the position is linear within it; e.g. k 8878
    // falls in the row ending 10239: (8878 − 8192) / 2048 × 49 + 276.5 ≈ 292.9, truncated to 292.
    static const Row rows[] = {
        {511, 0, 512, 25, 1, k20},
        {1023, 512, 512, 49, 26.5, k20},
        {2047, 1024, 1024, 49, 75.5, k20},
        {4095, 2048, 2048, 49, 126.5, k20},
        {6143, 4096, 2048, 49, 176.5, k20},
        {8191, 6144, 2048, 49, 226.5, k20},
        {10239, 8192, 2048, 49, 276.5, k20},
        {16383, 10240, 6144, 49, 326.5, k20},
        {20480, 16384, 4096, 49, 377.5, k20},
        {51200, 20480, 30720, 49, 377.5, k50},
        {102463, 51200, 51200, 49, 377.5, k100},
    };
    for (const Row& row : rows) {
        if (k <= row.last) {
            double position =
                static_cast<double>(k - row.base) / row.span * row.pixels + row.offset;
            return {row.picture, static_cast<int>(position)};
        }
    }
    return {k100, kResultBarMax};
}

std::wstring ReferenceScaleLogLine(const ReferenceScale& scale, double bandwidth) {
    char number[400];
    // One decimal, e.g. 8.672 prints 8.7.
    std::snprintf(number, sizeof number, "%.1f", bandwidth);
    return std::wstring(L"img=") + scale.picture + L" bandWidth=" + Widen(number) + L" dPos=" +
           std::to_wstring(scale.position) + L"\r\n";
}

std::wstring ResultTitleText(std::int64_t averageKBps, std::int64_t peakKBps) {
    return L"<f 5><c #565f66>本次测速平均速度是 <c #fc6703>" + std::to_wstring(averageKBps) +
           L"KB/秒</c>，峰值是 <c #fc6703>" + std::to_wstring(peakKBps) + L"KB/秒</c>。</c></f>";
}

std::wstring ResultConclusionText(std::int64_t bandwidth) {
    return L"<f 0><c #395265>您的当前带宽是 <c #fc6703>" + BroadbandText(bandwidth) +
           L"</c>。 </c></f>";
}

std::wstring SpeedTableText(std::int64_t averageKBps) {
    return L"本次测速结果：" + std::to_wstring(averageKBps) + L"KB/秒。";
}

std::optional<std::int64_t> ParseTestOverride(std::string_view bytes) {
    // Zero-filled and one char longer than the most bytes copied, so the text always ends in a
    // terminator.
    char text[kTestOverrideBytes + 1] = {};
    const std::size_t n = std::min(bytes.size(), kTestOverrideBytes);
    std::copy_n(bytes.data(), n, text);
    text[n] = '\0';
    // Empty input or a leading NUL gives no override; other text without leading digits parses to
    // 0.
    if (text[0] == '\0') {
        return std::nullopt;
    }
    long long value = std::strtoll(text, nullptr, 10);
    // Values beyond int are clamped, e.g. 5000000000 becomes 2147483647.
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

std::optional<std::int64_t> ReadTestOverride(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    char buffer[kTestOverrideBytes];
    // At most kTestOverrideBytes are read; gcount gives how many arrived, so a shorter file is
    // parsed as it is.
    file.read(buffer, sizeof buffer);
    return ParseTestOverride(std::string_view(buffer, static_cast<std::size_t>(file.gcount())));
}

std::wstring BusySkinText() {
    return L"测速服务器烦忙, 等待30秒后再试";
}

std::wstring BusyLabelText(BusyPhase phase, int remaining) {
    switch (phase) {
        case BusyPhase::Started:
            return BusyStartText();
        case BusyPhase::Ticking:
            // A negative remaining count shows as 0.
            return BusyCountdownText(std::max(0, remaining));
        case BusyPhase::NoCountdown:
            break;
    }
    // NoCountdown, and any value outside the enum, falls through to the skin's fixed text.
    return BusySkinText();
}

std::wstring DeviceCountText(std::size_t count) {
    // Zero gets its own sentence instead of a count of 0.
    if (count == 0) {
        return L"<f 4>没有发现未知设备。</f>";
    }
    return L"<f 4>您当前线路有<c #fc6703>" + std::to_wstring(count) +
           L"台</c>未知设备,请断开它们的网络连接,否则可能影响测速结果。</f>";
}

std::wstring DeviceTooltipText(std::size_t count) {
    return count == 0 ? L"通过未知设备检测，可帮助用户发现当前线路下是否有不认识的设备连接网络。"
                      : L"如果您不认识这些未知设备，则可能被他人蹭网，建议修改无线密码。";
}

std::wstring DeviceDisplayName(const std::wstring& name, const std::wstring& address,
                               const std::wstring& localAddress) {
    // The name check comes first, so a device named bogon at the local address still shows the
    // unknown-name text.
    if (EqualsNoCase(name, L"bogon")) {
        return L"未知设备名";
    }
    if (EqualsNoCase(address, localAddress)) {
        return L"本机";
    }
    return name;
}

bool IsListedProgram(const std::wstring& name) {
    static const wchar_t* const hidden[] = {
        L"System",      L"winlogon.exe",  L"lsass.exe",       L"svchost.exe",
        L"wininit.exe", L"explorer.exe",  L"services.exe",    L"Tarvo.exe",
        L"Tarvo_d.exe", L"TarvoTest.exe", L"TarvoTest_d.exe",
    };
    // An empty name is never listed.
    if (name.empty()) {
        return false;
    }
    // A match with any hidden name, with ASCII case ignored, hides the program.
    return std::none_of(std::begin(hidden), std::end(hidden),
                        [&](const wchar_t* h) { return EqualsNoCase(name, h); });
}

std::wstring ProgramCountText(std::size_t count) {
    if (count == 0) {
        return L"<f 4>目前没有程序访问网络。</f>";
    }
    return L"<f 4>当前共有<c #fc6703>" + std::to_wstring(count) +
           L"个</c>程序访问网络，他们可能影响测速结果，建议关闭。</f>";
}

std::wstring ProgramTooltipText(std::size_t count) {
    return count == 0 ? L"通过程序访问检测，可帮助用户检测是否有影响测速结果的程序正在访问网络。"
                      : L"若保持其运行，将很可能造成测速结果偏差。";
}

bool TimingTimeOffScale(int ms) {
    // Only times above 20000 ms are off the scale; exactly 20000 still shows.
    return ms > 20000;
}

std::wstring TimingTimeText(int ms) {
    // e.g. 1234 ms prints 1.23 with the seconds suffix; negative and off-scale times show dashes.
    if (ms < 0 || TimingTimeOffScale(ms)) {
        return L"----";
    }
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(ms) / 1000);
    return Widen(number) + L"秒";
}

WebsiteAdd DecideWebsiteAdd(const std::wstring& text, const CDefaultWebsites* sites) {
    // Empty text is ignored before validation, so no message is shown.
    if (text.empty()) {
        return WebsiteAdd::Nothing;
    }
    if (!IsValidUrl(text)) {
        return WebsiteAdd::RefuseInvalid;
    }
    // Without a site list, a valid URL is neither added nor refused.
    if (!sites) {
        return WebsiteAdd::Nothing;
    }
    switch (sites->CheckUserWebsite(text)) {
        case UserSiteCheck::InvalidUrl:
            return WebsiteAdd::RefuseInvalid;
        case UserSiteCheck::Duplicate:
            return WebsiteAdd::RefuseDuplicate;
        case UserSiteCheck::ListFull:
            return WebsiteAdd::RefuseFull;
        case UserSiteCheck::Accepted:
            break;
    }
    return WebsiteAdd::Add;
}

WindowMessage WebsiteAddMessage(WebsiteAdd decision) {
    switch (decision) {
        case WebsiteAdd::RefuseInvalid:
            return {L"不是正确的网址格式", L"网址格式错误"};
        case WebsiteAdd::RefuseDuplicate:
            return {L"此网址已经存在, 不需要添加", L"网址已经存在"};
        case WebsiteAdd::RefuseFull:
            return {L"最多只能添加4个自定义网址", L"网址数量达到最大限"};
        case WebsiteAdd::Nothing:
        case WebsiteAdd::Add:
            break;
    }
    // Nothing and Add carry empty texts, as neither shows a message.
    return {L"", L""};
}

bool ListRefreshGate::Announce() {
    // A second announcement while one is queued returns false, so the caller queues at most one
    // refresh.
    if (pending_) {
        return false;
    }
    pending_ = true;
    return true;
}

bool ListRefreshGate::Refresh(const std::vector<std::wstring>& rows) {
    // Cleared first, so the next announcement can queue even when this refresh rebuilds nothing.
    pending_ = false;
    // Once a rebuild has set shown_, rows equal to the stored ones skip the rebuild.
    if (shown_ && rows == rows_) {
        return false;
    }
    shown_ = true;
    rows_ = rows;
    // rebuilds_ counts only the rebuilds actually done.
    ++rebuilds_;
    return true;
}

}  // namespace tester
