/*
 * Shows a rotating set of pictures fetched over HTTP and cross-fades between them. SetList, or
 * SetPicture for a single picture, cancels any running download and shows the loading picture. It
 * then starts a worker thread whose Job downloads each distinct address with WinHTTP, stores the
 * bodies under the job's lock and posts the registered finish message tagged with the job's
 * generation. OnFinish accepts only the current generation, decodes each body once, keeps the
 * entries that decoded and starts rotation. Two CJOVImage holders, settled_ and incoming_, are
 * blended by alpha_ during a fade, and each animates with a timer whose id is its own address.
 */
#include "JOVNetImg.h"

#include <gdiplus.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>

#include "JOVDraw.h"
#include "JOVSkinElement.h"
#include "JOVWndSkin.h"

using namespace skinui;

namespace {

// A picture that keeps trickling in is given up after this long.
constexpr DWORD kPictureDeadlineMs = 30000;
// Used for all four WinHTTP timeouts of each session: resolve, connect, send and receive.
constexpr int kWinHttpTimeoutMs = 10000;

// Holders alive on this thread: a timer message that arrives after its
// holder went is ignored.
std::set<const CJOVImage*>& LiveHolders() {
    // Holders are added in the constructor and removed in the destructor. TimerProc looks its
    // timer id up here before treating it as a pointer.
    static std::set<const CJOVImage*> holders;
    return holders;
}

// Counts frames along the first frame dimension the image reports. An image that reports no
// dimensions counts as one frame.
UINT FrameCountOf(Gdiplus::Image& image) {
    const UINT dimensions = image.GetFrameDimensionsCount();
    if (dimensions == 0) {
        return 1;
    }
    std::vector<GUID> ids(dimensions);
    image.GetFrameDimensionsList(ids.data(), dimensions);
    return image.GetFrameCount(&ids[0]);
}

// Returns the raw first value of the frame delay property, which SetImage converts with
// FrameDelayMs. It returns 0 when the property is absent, has no value bytes or cannot be read.
// Because only this first value is used, every frame of an animation is timed by frame 0's delay.
UINT FirstFrameDelay(Gdiplus::Image& image) {
    const UINT size = image.GetPropertyItemSize(PropertyTagFrameDelay);
    if (size <= sizeof(Gdiplus::PropertyItem)) {
        return 0;
    }
    std::vector<unsigned char> buffer(size);
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (image.GetPropertyItem(PropertyTagFrameDelay, size, item) != Gdiplus::Ok ||
        item->length < sizeof(UINT)) {
        return 0;
    }
    return *static_cast<const UINT*>(item->value);
}

// Draws the image where PlacePicture puts it, with its alpha scaled by opacity through a colour
// matrix. For example, opacity 0.5 turns a fully opaque pixel into one at half alpha. Nothing is
// drawn for a null image or an opacity of 0 or less.
void DrawWithOpacity(Gdiplus::Graphics& g, Gdiplus::Image* image, float opacity,
                     const SkinRect& client, bool stretch, const SkinRect& area) {
    if (!image || opacity <= 0.0f) {
        return;
    }
    const PicturePlacement p =
        PlacePicture(static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()),
                     client, stretch, area);
    Gdiplus::ColorMatrix matrix = {{{1, 0, 0, 0, 0},
                                    {0, 1, 0, 0, 0},
                                    {0, 0, 1, 0, 0},
                                    {0, 0, 0, opacity, 0},
                                    {0, 0, 0, 0, 1}}};
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    const Gdiplus::Rect dest(p.dest.left, p.dest.top, p.dest.Width(), p.dest.Height());
    g.DrawImage(image, dest, p.source.left, p.source.top, p.source.Width(), p.source.Height(),
                Gdiplus::UnitPixel, &attributes);
}

}  // namespace

// ---------------------------------------------------------------------------
// CJOVImage

CJOVImage::CJOVImage() {
    LiveHolders().insert(this);
}

CJOVImage::~CJOVImage() {
    Stop();
    // The timer is killed before the holder leaves the live set. A timer message that is already
    // queued then finds the holder gone and is ignored.
    LiveHolders().erase(this);
}

// Setting the same image again returns false and changes nothing, so a running animation keeps its
// timer and frame. keep holds whatever owns the image, a Picture here, alive for as long as this
// holder shows it. The new image starts stopped, and Start must follow for it to be drawn and
// animated.
bool CJOVImage::SetImage(Gdiplus::Image* image, std::shared_ptr<const void> keep) {
    if (image == image_) {
        return false;
    }
    Stop();
    image_ = image;
    keep_ = std::move(keep);
    frame_ = 0;
    frames_ = image ? FrameCountOf(*image) : 0;
    delay_ = image ? FrameDelayMs(FirstFrameDelay(*image)) : 0;
    return true;
}

// frame_ is set to -1 so that the immediate Tick advances to frame 0 and repaints. With 3 frames
// the order is then 0, 1, 2, 0 and so on. A still image (frames_ < 2) gets one repaint and no
// timer.
void CJOVImage::Start(HWND wnd) {
    wnd_ = wnd;
    frame_ = -1;
    Tick();
    if (frames_ >= 2) {
        StartTimer();
    }
}

void CJOVImage::StartTimer() {
    if (!wnd_ || frames_ < 2) {
        return;
    }
    // The holder's address is the timer id, so several holders can run timers on one window.
    // timerWnd_ is set only on success, so Stop kills only a timer that exists.
    if (::SetTimer(wnd_, reinterpret_cast<UINT_PTR>(this), delay_, &CJOVImage::TimerProc)) {
        timerWnd_ = wnd_;
    }
}

void CJOVImage::Stop() {
    if (timerWnd_) {
        ::KillTimer(timerWnd_, reinterpret_cast<UINT_PTR>(this));
        timerWnd_ = nullptr;
    }
}

void CJOVImage::Clear() {
    Stop();
    image_ = nullptr;
    keep_.reset();
    frame_ = 0;
    frames_ = 0;
    delay_ = 0;
}

// Moves the image, its owner, the frame position and the window from other, and leaves other
// cleared. The timer is restarted under this holder's own id, and only when other's timer was
// running, because each timer id is its holder's address.
void CJOVImage::TakeOver(CJOVImage& other) {
    if (&other == this) {
        return;
    }
    Stop();
    const bool running = other.IsTimerRunning();
    other.Stop();
    image_ = other.image_;
    keep_ = std::move(other.keep_);
    frame_ = other.frame_;
    frames_ = other.frames_;
    delay_ = other.delay_;
    wnd_ = other.wnd_;
    other.Clear();
    if (running) {
        StartTimer();
    }
}

// id is a holder's address. It is dereferenced only after it is found among the live holders.
void CALLBACK CJOVImage::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    auto* holder = reinterpret_cast<CJOVImage*>(id);
    if (LiveHolders().count(holder) != 0) {
        holder->Tick();
    }
}

// A still or empty image stops any timer and resets to frame 0. It still invalidates the window,
// so Start's first Tick always repaints.
void CJOVImage::Tick() {
    if (frames_ < 2) {
        Stop();
        frame_ = 0;
        if (wnd_) {
            ::InvalidateRect(wnd_, nullptr, FALSE);
        }
        return;
    }
    // Wraps at the frame count: with 4 frames, frame 3 is followed by frame 0.
    frame_ = frame_ + 1 >= static_cast<int>(frames_) ? 0 : frame_ + 1;
    if (image_) {
        const GUID time = Gdiplus::FrameDimensionTime;
        image_->SelectActiveFrame(&time, static_cast<UINT>(frame_));
    }
    if (wnd_) {
        ::InvalidateRect(wnd_, nullptr, FALSE);
    }
}

// ---------------------------------------------------------------------------
// CJOVNetImg

struct CJOVNetImg::Picture {
    // The image reads its frames from the stream: declared so that the image
    // goes first.
    StreamPtr stream;
    std::unique_ptr<Gdiplus::Image> image;

    // Null when the bytes do not decode. A still picture becomes a plain
    // ARGB bitmap; an animated one keeps its stream.
    static std::shared_ptr<Picture> Decode(const std::vector<unsigned char>& bytes) {
        // Shared ownership lets entries of the same address, and the holders' keep pointers, all
        // keep one decoded picture alive.
        auto picture = std::make_shared<Picture>();
        picture->stream = StreamOver(bytes);
        if (!picture->stream) {
            return nullptr;
        }
        auto image = std::make_unique<Gdiplus::Image>(picture->stream.get());
        if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 ||
            image->GetHeight() == 0) {
            return nullptr;
        }
        // An animated picture keeps the image built over the stream, so that its later frames can
        // still be read from it.
        if (FrameCountOf(*image) >= 2) {
            picture->image = std::move(image);
            return picture;
        }
        // A still picture is copied into an ARGB bitmap, and then the decoder image and the stream
        // are released. The image is reset before the stream because it reads from it, the same
        // reason as the member order.
        std::unique_ptr<Gdiplus::Bitmap> still = CopyToArgb(*image);
        if (!still) {
            return nullptr;
        }
        image.reset();
        picture->stream.reset();
        picture->image = std::move(still);
        return picture;
    }
};

CJOVNetImg::CJOVNetImg() = default;

// Cancels any worker so that it hands nothing over to this destroyed object.
CJOVNetImg::~CJOVNetImg() {
    StopWorker();
}

// The message is registered once, on the first call. Registering the same name always yields the
// same id, so the worker posting it and HandleMessage comparing against it agree.
UINT CJOVNetImg::FinishMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"WM_NETIMG_FINISH");
    return message;
}

// Builds the style from scratch instead of extending the base style: child and clip-siblings, plus
// the visible and disabled flags.
DWORD CJOVNetImg::GetStyle() {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (visible_) style |= WS_VISIBLE;
    if (disabled_) style |= WS_DISABLED;
    return style;
}

void CJOVNetImg::ParseAttributes(const CJOVSkinElement* element) {
    CJOVWnd::ParseAttributes(element);
    if (!element) {
        return;
    }
    background_.Read(*element);
    // There is always at least one background frame, so a BGCOUNT of 0 or less still draws with
    // one.
    bgCount_ = std::max(1, element->GetInt(L"BGCOUNT", 1));
    titleLook_.Read(*element, DT_LEFT);
    switchImage_ = element->GetString(L"SwitchImg");
    switchTime_ = element->GetInt(L"SwitchTime", kNetImgDefaultSwitchMs);
    // A SwitchTime below 1 ms falls back to the default rotation interval.
    if (switchTime_ < 1) {
        switchTime_ = kNetImgDefaultSwitchMs;
    }
    loadingImage_ = element->GetString(L"LoadImg");
    pictureMargins_ = element->GetQuad(L"NetImgPos");
    pictureSize_ = element->GetPair(L"NetImgSize");
    stretch_ = element->GetBool(L"Stretch");
}

void CJOVNetImg::OnCreate() {
    ShowLoadingImage();
}

// Puts the loading picture, or nothing when LoadImg is empty, fully opaque into settled_. It also
// drops any incoming picture and ends a running fade. alpha_ 255 means that Draw paints settled_
// alone.
void CJOVNetImg::ShowLoadingImage() {
    settled_.Stop();
    settled_.SetImage(loadingImage_.empty() ? nullptr : SkinImage(loadingImage_));
    settled_.Start(hwnd_);
    alpha_ = 255;
    incoming_.Clear();
    if (fading_ && hwnd_) {
        ::KillTimer(hwnd_, kNetImgFadeTimer);
    }
    fading_ = false;
}

// Shared through shared_ptr by the UI thread and the worker, so either one may outlive the other.
// generation ties a finish message to this job. bodies stays nullopt until the worker hands its
// downloads over.
struct CJOVNetImg::Job {
    WPARAM generation = 0;
    HWND target = nullptr;
    std::vector<NetImgEntry> entries;
    std::atomic<bool> cancel{false};
    HANDLE thread = nullptr;  // the UI thread's
    // Guards what the worker hands over and its open WinHTTP handles.
    CJOVCriticalLocker lock;
    std::optional<std::map<std::wstring, std::vector<unsigned char>>> bodies;
    HINTERNET handles[3] = {};  // session, connection, request

    void Run();
    std::optional<std::vector<unsigned char>> Download(const std::wstring& address);
    // Records a newly opened WinHTTP handle in its slot, under the lock. If cancel is already set,
    // the handle is closed at once and false tells the caller to stop. This way CloseHandles on
    // the UI thread never misses a handle the worker is still using.
    bool Adopt(HINTERNET handle, int slot) {
        CJOVAutoLock guard(lock);
        if (cancel) {
            ::WinHttpCloseHandle(handle);
            return false;
        }
        handles[slot] = handle;
        return true;
    }
    // Closing the request makes a blocked WinHTTP call of the worker fail.
    void CloseHandles() {
        CJOVAutoLock guard(lock);
        // Closes from the request down to the session, so each child handle is closed before its
        // parent.
        for (int slot = 2; slot >= 0; --slot) {
            if (handles[slot]) {
                ::WinHttpCloseHandle(handles[slot]);
                handles[slot] = nullptr;
            }
        }
    }
};

namespace {

// How long the UI thread waits for a cancelled worker. Closing its request
// ends a blocked call at once on Windows; where it does not (Wine keeps a
// read waiting until its timeout), the worker is let go: it owns its job and
// a reference to this module, and ends by itself within the WinHTTP timeouts.
constexpr DWORD kWorkerStopWaitMs = 1000;

}  // namespace

struct CJOVNetImg::ThreadStart {
    std::shared_ptr<Job> job;
    HMODULE module;
};

// Takes ownership of the start block and runs the job. It then releases the module reference taken
// in SetList as it exits, so the running code stays loaded even when the UI thread has stopped
// waiting. Exceptions are swallowed so that the module is still freed.
DWORD WINAPI CJOVNetImg::ThreadMain(void* param) {
    HMODULE module = nullptr;
    try {
        std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(param));
        module = start->module;
        start->job->Run();
    } catch (...) {
        // Nothing is handed over; the control stays on its loading picture.
    }
    ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

// Downloads each distinct address in entry order and stores a failed download as an empty body,
// which OnFinish skips. cancel is checked between downloads and again under the lock just before
// the handover, so a job cancelled by then never publishes its bodies or posts.
void CJOVNetImg::Job::Run() {
    std::map<std::wstring, std::vector<unsigned char>> fetched;
    for (const NetImgEntry& e : entries) {
        if (cancel) {
            return;
        }
        if (fetched.count(e.img) != 0) {
            continue;  // one download per address
        }
        auto body = Download(e.img);
        fetched.emplace(e.img, body ? std::move(*body) : std::vector<unsigned char>());
    }
    {
        CJOVAutoLock guard(lock);
        if (cancel) {
            return;
        }
        bodies = std::move(fetched);
    }
    // target is null when SetList ran before the window existed. In that case no finish message is
    // posted.
    if (target) {
        ::PostMessageW(target, FinishMessage(), generation, 0);
    }
}

// Cancels the previous worker, shows the loading picture and drops the old entries and buttons. It
// then hands a job with the next generation to a new thread and returns at once. The pictures
// arrive later through OnFinish.
void CJOVNetImg::SetList(const std::wstring& xml) {
    StopWorker();
    StopRotation();
    buttonsOn_ = true;
    ShowLoadingImage();
    // Nothing of the old list stays reachable while the new one loads.
    displayed_.clear();
    buttonRects_.clear();
    currentIndex_ = 0;
    loading_ = true;
    auto job = std::make_shared<Job>();
    job->generation = ++generation_;
    job->target = hwnd_;
    job->entries = ReadPictureList(xml);
    job_ = job;
    // The module that contains ThreadMain gets an extra reference here. The thread itself releases
    // it through FreeLibraryAndExitThread.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<const wchar_t*>(&CJOVNetImg::ThreadMain), &module);
    auto start = std::make_unique<ThreadStart>(ThreadStart{job, module});
    job->thread = ::CreateThread(nullptr, 0, &CJOVNetImg::ThreadMain, start.get(), 0, nullptr);
    if (job->thread) {
        start.release();  // the thread's now
    } else {
        // Without a thread, the job is completed on the spot. The module reference is returned,
        // bodies becomes an empty map and a finish message is still posted, so OnFinish ends the
        // loading with nothing to show.
        if (module) {
            ::FreeLibrary(module);
        }
        job->bodies.emplace();  // an empty rotation
        if (hwnd_) {
            ::PostMessageW(hwnd_, FinishMessage(), job->generation, 0);
        }
    }
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

// SetList sets buttonsOn_, so it is cleared afterwards; a single picture shows no switch buttons.
void CJOVNetImg::SetPicture(const std::wstring& address, const std::wstring& link) {
    SetList(BuildPictureList({{address, link}}));
    buttonsOn_ = false;
}

// Detaches the current job, marks it cancelled and closes its WinHTTP handles so a blocked call
// fails. It then waits up to kWorkerStopWaitMs for the thread. The thread handle is closed either
// way; a thread that is still running keeps its own job reference.
void CJOVNetImg::StopWorker() {
    const std::shared_ptr<Job> job = std::move(job_);
    if (!job) {
        return;
    }
    job->cancel = true;
    job->CloseHandles();
    if (job->thread) {
        ::WaitForSingleObject(job->thread, kWorkerStopWaitMs);
        ::CloseHandle(job->thread);
        job->thread = nullptr;
    }
}

// Fetches one address with a GET request and returns its body. It returns nullopt when the scheme
// is not http or https, the request fails, is cancelled or runs past the deadline, or
// AcceptPictureBody rejects the status and size.
std::optional<std::vector<unsigned char>> CJOVNetImg::Job::Download(const std::wstring& address) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // Lengths of -1 make WinHttpCrackUrl return pointers into address instead of copying the
    // parts.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (address.size() > 4096 ||
        !::WinHttpCrackUrl(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0) {
        return std::nullopt;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The path and its query are joined: a path /a.png with the query ?x=1 requests /a.png?x=1. An
    // address with no path requests /.
    std::wstring path(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
    if (parts.lpszExtraInfo) {
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    }
    if (path.empty()) {
        path = L"/";
    }

    std::optional<std::vector<unsigned char>> outcome;
    // Each handle is adopted into the job right after it opens, so that StopWorker can close it. A
    // refused adoption means the job was cancelled.
    HINTERNET session = ::WinHttpOpen(L"AAA", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session || !Adopt(session, 0)) {
        return std::nullopt;
    }
    ::WinHttpSetTimeouts(session, kWinHttpTimeoutMs, kWinHttpTimeoutMs, kWinHttpTimeoutMs,
                         kWinHttpTimeoutMs);
    HINTERNET connection = ::WinHttpConnect(session, host.c_str(), parts.nPort, 0);
    HINTERNET request = nullptr;
    if (connection && Adopt(connection, 1)) {
        DWORD flags = WINHTTP_FLAG_REFRESH;
        if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
            flags |= WINHTTP_FLAG_SECURE;
        }
        request = ::WinHttpOpenRequest(connection, L"GET", path.c_str(), L"HTTP/1.1",
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
        if (request && !Adopt(request, 2)) {
            request = nullptr;
        }
    }
    if (request &&
        ::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                             0, 0) &&
        ::WinHttpReceiveResponse(request, nullptr)) {
        // If the status query fails, status stays 0, which skips the read loop.
        DWORD status = 0, size = sizeof(status);
        ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                              WINHTTP_NO_HEADER_INDEX);
        std::optional<std::uint64_t> declared;
        wchar_t lengthText[32] = {};
        DWORD lengthSize = sizeof(lengthText);
        // Content-Length is parsed by hand, using its leading digits only and stopping once the
        // value reaches 2^40. So "1234" gives 1234, and a header with no leading digit gives no
        // declared length.
        if (::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH,
                                  WINHTTP_HEADER_NAME_BY_INDEX, lengthText, &lengthSize,
                                  WINHTTP_NO_HEADER_INDEX)) {
            std::uint64_t n = 0;
            bool digits = false;
            for (const wchar_t* p = lengthText; *p >= L'0' && *p <= L'9' && n < (1ull << 40); ++p) {
                n = n * 10 + static_cast<std::uint64_t>(*p - L'0');
                digits = true;
            }
            if (digits) {
                declared = n;
            }
        }
        std::vector<unsigned char> body;
        // A declared length above the limit rejects the body before any of it is read.
        bool overLimit = declared && *declared > kNetImgMaxPictureBytes;
        bool failed = false;
        // GetTickCount differences are unsigned, so the deadline check still holds across its
        // wraparound.
        const DWORD start = ::GetTickCount();
        while (status == 200 && !overLimit && !cancel) {
            if (::GetTickCount() - start > kPictureDeadlineMs) {
                failed = true;
                break;
            }
            DWORD available = 0;
            if (!::WinHttpQueryDataAvailable(request, &available)) {
                failed = true;
                break;
            }
            // Each read asks for the available count clamped to 1024..65536 bytes: 100 available
            // asks for 1024, and 200000 available asks for 65536.
            const DWORD want = std::clamp<DWORD>(available, 1024, 65536);
            const std::size_t at = body.size();
            // The buffer never grows past the limit plus one byte. A body of exactly the limit
            // therefore fits, and one more byte marks it as over the limit.
            if (at + want > kNetImgMaxPictureBytes + 1) {
                body.resize(kNetImgMaxPictureBytes + 1);
            } else {
                body.resize(at + want);
            }
            DWORD read = 0;
            if (!::WinHttpReadData(request, body.data() + at, static_cast<DWORD>(body.size() - at),
                                   &read)) {
                body.resize(at);
                failed = true;
                break;
            }
            // Shrinks the buffer to the bytes actually read. A read of 0 means the body is
            // complete.
            body.resize(at + read);
            if (read == 0) {
                break;
            }
            if (body.size() > kNetImgMaxPictureBytes) {
                overLimit = true;
            }
        }
        if (!failed && !cancel && AcceptPictureBody(status, declared, body.size(), overLimit)) {
            outcome = std::move(body);
        }
    }
    // Handles are closed on every path that adopted them, failures included.
    CloseHandles();
    return outcome;
}

// Runs on the UI thread for the worker's finish message. A message from a cancelled job carries a
// stale generation and is ignored, and so is one that arrives before the bodies are published.
void CJOVNetImg::OnFinish(WPARAM generation) {
    if (!job_ || job_->generation != generation) {
        return;  // a cancelled list
    }
    std::map<std::wstring, std::vector<unsigned char>> bodies;
    {
        CJOVAutoLock guard(job_->lock);
        if (!job_->bodies) {
            return;
        }
        bodies = std::move(*job_->bodies);
    }
    // The entries are moved out before StopWorker drops the last reference the control holds to
    // the job.
    const std::vector<NetImgEntry> entries = std::move(job_->entries);
    StopWorker();  // it has handed over: it is leaving
    loading_ = false;
    StopRotation();
    settled_.Clear();
    incoming_.Clear();
    if (fading_) {
        ::KillTimer(hwnd_, kNetImgFadeTimer);
        fading_ = false;
    }
    // Decoded once per address: entries of the same address share it.
    std::map<std::wstring, std::shared_ptr<Picture>> decoded;
    for (auto& [address, bytes] : bodies) {
        if (!bytes.empty()) {
            if (auto picture = Picture::Decode(bytes)) {
                decoded.emplace(address, std::move(picture));
            }
        }
    }
    displayed_.clear();
    // Entries keep their list order and duplicates, but those whose address failed to download or
    // decode are dropped. The indices of displayed_ can therefore differ from those of the list.
    for (const NetImgEntry& e : entries) {
        const auto found = decoded.find(e.img);
        if (found != decoded.end()) {
            displayed_.push_back({e.img, e.link, found->second});
        }
    }
    // Starting at 0 with settled_ cleared makes ShowPicture fade the first picture in over
    // nothing.
    currentIndex_ = 0;
    PlaceButtons();
    ShowPicture(0);
    StartRotation();
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// Lays out one switch button per displayed picture with SwitchButtonRects, from the SwitchImg
// picture's size and the client size. There are none when buttons are off, nothing is displayed or
// the skin names no switch image.
void CJOVNetImg::PlaceButtons() {
    buttonRects_.clear();
    if (!buttonsOn_ || displayed_.empty() || switchImage_.empty()) {
        return;
    }
    Gdiplus::Image* image = SkinImage(switchImage_);
    if (!image) {
        return;
    }
    const RECT client = ClientRect();
    for (const SkinRect& r :
         SwitchButtonRects(static_cast<int>(displayed_.size()), static_cast<int>(image->GetWidth()),
                           static_cast<int>(image->GetHeight()), client.right, client.bottom)) {
        buttonRects_.push_back(r);
    }
}

// Rotation runs only with two or more pictures and no list loading. rotating_ records that it is
// running.
void CJOVNetImg::StartRotation() {
    if (hwnd_ && displayed_.size() > 1 && !loading_) {
        ::SetTimer(hwnd_, kNetImgRotateTimer, static_cast<UINT>(switchTime_), nullptr);
        rotating_ = true;
    }
}

void CJOVNetImg::StopRotation() {
    if (hwnd_) {
        ::KillTimer(hwnd_, kNetImgRotateTimer);
    }
    rotating_ = false;
}

// Starts a fade to picture index. If another picture was current, it first becomes the settled
// one, so a fade cut short by the next switch continues from that picture. Nothing restarts when
// index already shows as the incoming picture, and that includes another entry sharing the same
// decoded picture.
void CJOVNetImg::ShowPicture(int index) {
    if (index < 0 || index >= static_cast<int>(displayed_.size())) {
        return;
    }
    const int count = static_cast<int>(displayed_.size());
    if (currentIndex_ >= 0 && currentIndex_ < count && currentIndex_ != index) {
        // An interrupted fade settles on the picture that was current.
        const auto& current = displayed_[static_cast<std::size_t>(currentIndex_)].picture;
        if (settled_.SetImage(current->image.get(), current)) {
            settled_.Start(hwnd_);
        }
    }
    currentIndex_ = index;
    const auto& next = displayed_[static_cast<std::size_t>(index)].picture;
    if (incoming_.GetImage() != next->image.get()) {
        incoming_.SetImage(next->image.get(), next);
        incoming_.Start(hwnd_);
        // At alpha_ 0 only settled_ shows. The fade timer raises alpha_ with AdvanceFade until the
        // fade finishes, and then incoming_ is handed over to settled_.
        alpha_ = 0;
        ::SetTimer(hwnd_, kNetImgFadeTimer, kNetImgFadeIntervalMs, nullptr);
        fading_ = true;
    }
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

std::wstring CJOVNetImg::GetLink(int index) const {
    return index >= 0 && index < GetPictureCount()
               ? displayed_[static_cast<std::size_t>(index)].link
               : std::wstring();
}

std::wstring CJOVNetImg::GetAddress(int index) const {
    return index >= 0 && index < GetPictureCount() ? displayed_[static_cast<std::size_t>(index)].img
                                                   : std::wstring();
}

// True when two in-range indices show the same decoded picture, as entries of a repeated address
// do.
bool CJOVNetImg::SharesPicture(int index, int other) const {
    const int n = GetPictureCount();
    return index >= 0 && other >= 0 && index < n && other < n &&
           displayed_[static_cast<std::size_t>(index)].picture ==
               displayed_[static_cast<std::size_t>(other)].picture;
}

// Into the memory DC from DrawOverParent it paints the background frame for the current state,
// then settled_ and incoming_ blended by alpha_. The switch buttons follow, using frame 1 of 2 for
// the current picture, and the title goes last.
void CJOVNetImg::Draw(HDC target) {
    DrawOverParent(target, [this](HDC mem, const RECT& clientRect) {
        // The background picture is looked up on the first paint that needs it.
        if (!background_.image && !background_.file.empty()) {
            background_.image = SkinImage(background_.file);
        }
        if (background_.color) {
            FillColor(mem, clientRect, background_.color);
        }
        DrawImageGrid(mem, background_.image, FrameForState(stateIndex_, bgCount_), bgCount_,
                      clientRect, background_.grid);
        const SkinRect client = ToSkinRect(clientRect);
        // With Stretch set, pictures go into the area that NetImgSize and NetImgPos give.
        // Otherwise they fill the whole client area.
        const SkinRect area = stretch_ ? LayoutRect(client, pictureSize_, pictureMargins_) : client;
        {
            Gdiplus::Graphics g(mem);
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
            DrawWithOpacity(g, settled_.GetImage(), SettledOpacity(alpha_), client, stretch_, area);
            if (alpha_ < 255) {
                DrawWithOpacity(g, incoming_.GetImage(), IncomingOpacity(alpha_), client, stretch_,
                                area);
            }
        }
        if (buttonsOn_ && !switchImage_.empty() && !displayed_.empty() && !loading_) {
            Gdiplus::Image* buttons = SkinImage(switchImage_);
            for (std::size_t j = 0; j < buttonRects_.size(); ++j) {
                const int frame = static_cast<int>(j) == currentIndex_ ? 1 : 0;
                DrawImageGrid(mem, buttons, frame, 2, ToRect(buttonRects_[j]), SkinQuad{});
            }
        }
        titleLook_.Draw(mem, clientRect, title_, stateIndex_, kTitleLineFormat);
    });
}

LRESULT CJOVNetImg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The registered message id is not a constant, so it is checked before the switch. msg != 0
    // matters because a failed registration yields 0.
    if (msg == FinishMessage() && msg != 0) {
        OnFinish(wParam);
        return 0;
    }
    switch (msg) {
        case WM_CREATE: {
            // WS_CAPTION is removed before the base class handles the creation.
            LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
            ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
            const LRESULT result = CallBase(msg, wParam, lParam);
            OnCreate();
            return result;
        }
        case WM_PAINT:
            PaintWith([this](HDC dc) { Draw(dc); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            if (!buttonRects_.empty()) {
                PlaceButtons();
            }
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            break;
        case WM_TIMER:
            if (wParam == kNetImgRotateTimer) {
                ShowPicture(NextPictureIndex(currentIndex_, GetPictureCount()));
                return 0;
            }
            if (wParam == kNetImgFadeTimer) {
                // Each fade tick raises alpha_. When the fade finishes, its timer stops and the
                // incoming picture becomes the settled one.
                const FadeStep step = AdvanceFade(alpha_);
                alpha_ = step.alpha;
                if (step.finished) {
                    ::KillTimer(hwnd_, kNetImgFadeTimer);
                    fading_ = false;
                    settled_.TakeOver(incoming_);
                }
                ::InvalidateRect(hwnd_, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_MOUSEMOVE: {
            // On the first move of each visit, it requests hover and leave notifications, shows
            // the hand cursor, pauses rotation and switches to the hover look. trackArmed_ keeps
            // this to once until the next leave.
            if (trackArmed_) {
                TRACKMOUSEEVENT track{sizeof(track), TME_HOVER | TME_LEAVE, hwnd_, 1};
                ::TrackMouseEvent(&track);
                trackArmed_ = false;
                savedCursor_ = ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                StopRotation();
                hover_ = true;
                UpdateState();
                ::InvalidateRect(hwnd_, nullptr, FALSE);
            }
            // Hovering a switch button other than the current one switches to that button's
            // picture.
            if (buttonsOn_ && !loading_) {
                const int j = HitSwitchButton(buttonRects_, static_cast<short>(LOWORD(lParam)),
                                              static_cast<short>(HIWORD(lParam)));
                if (j >= 0 && j != currentIndex_) {
                    ShowPicture(j);
                }
            }
            return 0;
        }
        // Leaving re-arms the tracking, restores the saved cursor and resumes rotation.
        case WM_MOUSELEAVE:
            hover_ = false;
            UpdateState();
            trackArmed_ = true;
            if (savedCursor_) {
                ::SetCursor(savedCursor_);
            }
            StartRotation();
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        // A release inside the client area sends WM_NOTIFY with code 0 to the parent, carrying the
        // current index, the count and the link. link points into a local string that is valid
        // only during the SendMessageW.
        case WM_LBUTTONUP: {
            const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const RECT client = ClientRect();
            const HWND parent = ::GetParent(hwnd_);
            if (::PtInRect(&client, pt) && parent && !displayed_.empty() && !loading_) {
                const std::wstring link = GetLink(currentIndex_);
                JOVNetImgNotify notify{};
                notify.hdr.hwndFrom = hwnd_;
                notify.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd_));
                notify.hdr.code = 0;
                notify.index = currentIndex_;
                notify.count = GetPictureCount();
                notify.link = link.c_str();
                ::SendMessageW(parent, WM_NOTIFY, notify.hdr.idFrom,
                               reinterpret_cast<LPARAM>(&notify));
            }
            return 0;
        }
        // Stops both animation timers, the rotation, the fade and the worker before the window
        // goes. Clearing displayed_ releases the pictures.
        case WM_DESTROY:
            settled_.Stop();
            incoming_.Stop();
            StopRotation();
            ::KillTimer(hwnd_, kNetImgFadeTimer);
            fading_ = false;
            StopWorker();
            displayed_.clear();
            break;
        default:
            break;
    }
    return CJOVWnd::HandleMessage(msg, wParam, lParam);
}
