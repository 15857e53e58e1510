// Rules of the tester's main window that need no Windows call: the pages and
// message numbers, the texts and numbers its labels and bars show, which
// programs and devices it lists and how it names them, whether a typed web
// site may be added, and the "test.txt" override of the result page. CMainWnd
// and the list items only put these values into controls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDefaultWebsites;

namespace tester {

// ---- Pages, messages, timers ------------------------------------------------

// The pages of ContentLayout, by index.
enum Page : int {
    kPageWait = 0,
    kPageUserInfo = 1,
    kPageLanMode = 2,
    kPageDslMode = 3,
    kPageTesting = 4,
    kPageResult = 5,
    kPageLicense = 6,
    kPageProgramList = 7,
    kPageNetworkList = 8,
    kPageFaq = 9,
    kPageSpeedTable = 10,
    kPageOutOfRange = 11,
    kPageNetworkError = 12,
    kPageServerBusy = 13,
    kPageWebsites = 14,
    kPageWebsiteTiming = 15,
    kPageInputAccount = 16,
};
constexpr int kPageCount = 17;

// The page change the window posts itself (WM_USER + 0x1000), WPARAM = page.
constexpr unsigned kShowPageMessage = 0x1400;
// The one-second timer of the server-busy countdown.
constexpr unsigned kBusyTimerId = 0x1001;
constexpr unsigned kBusyTimerMs = 1000;
// The HTML resource holding the service-terms page, and its link format
// ("res://" + the program's full path + "/" + the id).
constexpr int kLicenseResourceId = 103;
std::wstring LicenseResourceUrl(const std::wstring& exePath);

// Longest text the two edit boxes (edtWebsite, txtInputAccount) accept,
// typed or pasted; the website check reads no further either.
constexpr std::size_t kMaxEditText = 2048;

// ---- Identification page -------------------------------------------------------

// The account's bandwidth (bytes per second) as "%lldM": divided by 1024
// twice in 64 bits, so 2147483648 reads "2048M"; a negative value reads "0M".
std::wstring BroadbandText(std::int64_t bandwidth);
// "路由器上网" for a LAN connection, else (failed query too) "电脑直连上网".
std::wstring LanTypeText(bool lan);

// ---- Testing page ----------------------------------------------------------------

// Title and speed text the testing page starts with.
std::wstring PreparingTitle();       // "正在准备测速环境..."
std::wstring InitialInstantSpeed();  // "即时速度: 0 KB"
std::wstring TestFinishedTitle();    // "测速完成，正在统计信息..."

// Latency test title for percentage d: "正在测试网络延时及网络稳定性...%d%%",
// or the completion text once d reaches 100. d is kept within 0..100.
std::wstring LatencyTitle(int percent);
// Download progress: done × 100 ÷ total in 64 bits, 0 when the planned total
// is 0 or below, kept within 0..100.
int DownloadProgressPercent(std::int64_t done, std::int64_t total);
// "正在测速...%d%%".
std::wstring DownloadTitle(int percent);
// "即时速度: %d KB/秒" of the current rate (bytes per second) ÷ 1024; a
// negative rate reads 0.
std::wstring InstantSpeedLabel(std::int64_t bytesPerSecond);

// ---- Result page -----------------------------------------------------------------

// Where the result bar (0..450) ends and which scale picture lies under it.
struct ReferenceScale {
    const wchar_t* picture;  // "ResultReference20.png", "...50.png" or "...100.png"
    int position;            // 0..450
};
constexpr int kResultBarMax = 450;

// The bandwidth estimate (Mbit/s) the scale is read with:
// (avg − 0.9) ÷ 0.9 × 8 ÷ 1024, 0.9 being the single-precision constant.
double BandwidthEstimate(std::int64_t averageKBps);
// Maps a bandwidth (Mbit/s) onto the scale. k = bandwidth × 1024 is bounded
// while still a double: at or below 0 (and NaN) it is 0, position 1 and the
// 20 picture; 102464 and above give position 450 and the 100 picture; in
// between the piecewise table with the ticks of the three pictures (16M and
// 20M at 377.5 and 426.5 on the 20 picture; the 50 and 100 pictures relabel
// those two ticks 20M/50M and 50M/100M). The position is truncated.
ReferenceScale MapReferenceScale(double bandwidth);
// The log line of a mapping: "img=%s bandWidth=%.01f dPos=%d\r\n".
std::wstring ReferenceScaleLogLine(const ReferenceScale& scale, double bandwidth);

// lblTestResultTitle, markup on.
std::wstring ResultTitleText(std::int64_t averageKBps, std::int64_t peakKBps);
// lblSpeedTestResultConclusion: the account's bandwidth as BroadbandText.
std::wstring ResultConclusionText(std::int64_t bandwidth);
// lblSpeedTableText: "本次测速结果：%dKB/秒。".
std::wstring SpeedTableText(std::int64_t averageKBps);

// The test hook of the result page: the first kTestOverrideBytes bytes at
// most of a file "test.txt", copied into a terminated buffer, read like
// strtol in base 10 (leading white space and a sign allowed, 0 without
// digits, kept within the int range). No value for empty text (the page
// keeps the measured average).
constexpr std::size_t kTestOverrideBytes = 32;
std::optional<std::int64_t> ParseTestOverride(std::string_view bytes);
// The same for the file at path; no value when it cannot be opened. Reads
// kTestOverrideBytes bytes at most, whatever the file's size.
std::optional<std::int64_t> ReadTestOverride(const std::filesystem::path& path);

// ---- Server-busy page ------------------------------------------------------------

// lblBusyText: the skin's own text when the page is reached without a
// countdown (a refused result), the start text when a wait begins, and the
// countdown text (ModServerBusy.h) on each tick.
enum class BusyPhase { NoCountdown, Started, Ticking };
std::wstring BusyLabelText(BusyPhase phase, int remaining);
std::wstring BusySkinText();  // "测速服务器烦忙, 等待30秒后再试"

// ---- Device and program lists ------------------------------------------------------

// lblDeviceCount, lblDeviceTooltip; the device list button is enabled when
// count > 0.
std::wstring DeviceCountText(std::size_t count);
std::wstring DeviceTooltipText(std::size_t count);
// The name a device list item shows: "未知设备名" for the reverse name "bogon"
// (any letter case), "本机" when the address is the tester's own (any letter
// case), else the name as it came (possibly empty).
std::wstring DeviceDisplayName(const std::wstring& name, const std::wstring& address,
                               const std::wstring& localAddress);

// Whether the program list shows a program: a non-empty name that is none of
// the system's and the client's own programs (any letter case).
bool IsListedProgram(const std::wstring& name);
// lblSpeedCountLAN/DSL and lblLanProgramTooltip/lblDslProgramTooltip; the
// program list buttons are enabled when count > 0.
std::wstring ProgramCountText(std::size_t count);
std::wstring ProgramTooltipText(std::size_t count);

// ---- Website pages ---------------------------------------------------------------------

// The time a timing item shows: "%.02f秒" of ms ÷ 1000 up to 20000 ms,
// "----" above (and for a negative time, which no measurement gives).
std::wstring TimingTimeText(int ms);
// True when the item's bar is filled for a time above 20000 ms.
bool TimingTimeOffScale(int ms);
// A level colour made opaque (alpha byte 0xFF).
constexpr std::uint32_t OpaqueColor(std::uint32_t rgb) {
    return rgb | 0xFF000000u;
}

// What btnAddWebSite does with the text of edtWebsite, in the window's order:
// nothing for an empty text; refuse an invalid URL; nothing without the
// website module; refuse a URL already listed (compared exactly) or a fifth
// user site; else add.
enum class WebsiteAdd { Nothing, RefuseInvalid, RefuseDuplicate, RefuseFull, Add };
WebsiteAdd DecideWebsiteAdd(const std::wstring& text, const CDefaultWebsites* sites);
// The message box of a refusal (text and caption); empty strings otherwise.
struct WindowMessage {
    const wchar_t* text;
    const wchar_t* caption;
};
WindowMessage WebsiteAddMessage(WebsiteAdd decision);

// When the device and program lists are rebuilt. The scan posts one message
// per device found, and each message may read a list that already holds
// every device of the burst: the window asks for one refresh while none is
// pending (the rest of the burst only marks it wanted), and the refresh
// rebuilds the list only when its rows differ from those shown. The first
// refresh always rebuilds, so an empty list shows its "none found" texts.
class ListRefreshGate {
public:
    // A change was announced: true when the caller must queue the refresh,
    // false when one is already queued.
    bool Announce();
    // The queued refresh runs with the rows the list would now show: true
    // when the list must be rebuilt (the rows are then remembered as shown).
    bool Refresh(const std::vector<std::wstring>& rows);
    // The queued refresh found nothing to read: the next news queues again.
    void Cancel() { pending_ = false; }
    bool Pending() const { return pending_; }
    int Rebuilds() const { return rebuilds_; }

private:
    bool pending_ = false;
    bool shown_ = false;
    std::vector<std::wstring> rows_;
    int rebuilds_ = 0;
};

}  // namespace tester
