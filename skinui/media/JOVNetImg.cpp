/*
 * A skin control that downloads a list of pictures on a worker job and shows them one at a time,
 * cross-fading between them and rotating on a timer. SetList parses the list, starts a job stamped
 * with a new generation and shows the loading picture. The registered finish message carries a
 * generation in wParam, and OnFinish accepts the downloaded bodies only when that generation
 * matches, decoding each address once. ShowPicture settles the old picture and fades in the new
 * one. Hovering pauses rotation and selects a picture from its switch button, and a click notifies
 * the parent with the current link.
 */
#include "media/JOVNetImg.h"

#include <gdiplus.h>

#include <algorithm>
#include <map>
#include <optional>

#include "document/JOVSkinElement.h"
#include "window/JOVDraw.h"
#include "window/JOVWndSkin.h"

using namespace skinui;

namespace {

// Places the picture with PlacePicture, then draws it through a colour matrix that scales only
// alpha by opacity. With no picture, or an opacity of zero or less, nothing is drawn.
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
// CJOVNetImg

struct CJOVNetImg::Picture {
    // The image reads its frames from the stream: declared so that the image
    // goes first.
    StreamPtr stream;
    std::unique_ptr<Gdiplus::Image> image;

    // Null when the bytes do not decode. A still picture becomes a plain
    // ARGB bitmap; an animated one keeps its stream.
    static std::shared_ptr<Picture> Decode(const std::vector<unsigned char>& bytes) {
        // The stream wraps the downloaded bytes. A stream failure, a decode failure or a zero
        // width or height gives null.
        auto picture = std::make_shared<Picture>();
        picture->stream = StreamOver(bytes);
        if (!picture->stream) {
            return nullptr;
        }
        auto image = std::make_unique<Gdiplus::Image>(picture->stream.Get());
        if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 ||
            image->GetHeight() == 0) {
            return nullptr;
        }
        // An animated picture keeps the image that reads from the stream, because its later frames
        // are read from that stream.
        if (ImageFrameCount(*image) >= 2) {
            picture->image = std::move(image);
            return picture;
        }
        // A still picture is copied into an ARGB bitmap so that the decoder image and the stream
        // can be released.
        std::unique_ptr<Gdiplus::Bitmap> still = CopyToArgb(*image);
        if (!still) {
            return nullptr;
        }
        // The image is released before the stream it reads from.
        image.reset();
        picture->stream.Reset();
        picture->image = std::move(still);
        return picture;
    }
};

CJOVNetImg::CJOVNetImg() = default;

CJOVNetImg::~CJOVNetImg() {
    StopWorker();
}

UINT CJOVNetImg::FinishMessage() {
    // Registered once, on first call. HandleMessage also checks for 0 in case registration failed.
    static const UINT message = ::RegisterWindowMessageW(L"WM_NETIMG_FINISH");
    return message;
}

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
    // A BGCOUNT below 1 becomes 1.
    bgCount_ = std::max(1, element->GetInt(L"BGCOUNT", 1));
    titleLook_.Read(*element, DT_LEFT);
    switchImage_ = element->GetString(L"SwitchImg");
    switchTime_ = element->GetInt(L"SwitchTime", kNetImgDefaultSwitchMs);
    // A switch time below 1 ms falls back to the default.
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

// Returns to the loading picture at full opacity. The fade is cancelled and incoming_ is cleared,
// so Draw shows only settled_. Without a LoadImg attribute, settled_ holds null and draws nothing.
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

// Cancels any running job and rotation, then starts a new one. The generation is incremented for
// each list, so a finish message from an earlier job fails the check in OnFinish.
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
    // The job carries the finish message, its generation, the target window and the parsed
    // entries; job_ holds it until OnFinish or StopWorker.
    auto job = std::make_shared<CJOVNetImgJob>();
    job->finishMessage = FinishMessage();
    job->generation = ++generation_;
    job->target = hwnd_;
    job->entries = ReadPictureList(xml);
    job_ = job;
    job->Start();
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CJOVNetImg::SetPicture(const std::wstring& address, const std::wstring& link) {
    // A single picture is sent as a one-entry list. buttonsOn_ is cleared after SetList has set
    // it, so when OnFinish runs later it places no buttons.
    SetList(BuildPictureList({{address, link}}));
    buttonsOn_ = false;
}

void CJOVNetImg::StopWorker() {
    // Moving job_ out first leaves job_ null, so OnFinish ignores anything the stopped job still
    // delivers.
    if (const std::shared_ptr<CJOVNetImgJob> job = std::move(job_)) {
        job->Stop();
    }
}

void CJOVNetImg::OnFinish(WPARAM generation) {
    if (!job_ || job_->generation != generation) {
        return;  // a cancelled list
    }
    // When there are no bodies to hand over, the job is kept and this message is ignored.
    std::optional<std::map<std::wstring, std::vector<unsigned char>>> handed = job_->TakeBodies();
    if (!handed) {
        return;
    }
    std::map<std::wstring, std::vector<unsigned char>> bodies = std::move(*handed);
    const std::vector<NetImgEntry> entries = std::move(job_->entries);
    // The entries are moved out before StopWorker drops job_.
    StopWorker();  // it has handed over: it is leaving
    loading_ = false;
    StopRotation();
    settled_.Clear();
    incoming_.Clear();
    // Any fade of the loading picture is cut short so the new list starts with no timer running.
    if (fading_) {
        ::KillTimer(hwnd_, kNetImgFadeTimer);
        fading_ = false;
    }
    // Decoded once per address: entries of the same address share it.
    std::map<std::wstring, std::shared_ptr<Picture>> decoded;
    // Empty bodies and bytes that do not decode are dropped. Their entries are left out of
    // displayed_, so every index refers to a picture that is shown.
    for (auto& [address, bytes] : bodies) {
        if (!bytes.empty()) {
            if (auto picture = Picture::Decode(bytes)) {
                decoded.emplace(address, std::move(picture));
            }
        }
    }
    displayed_.clear();
    // Entries keep their list order. Entries with the same address share one Picture, which
    // SharesPicture detects.
    for (const NetImgEntry& e : entries) {
        const auto found = decoded.find(e.img);
        if (found != decoded.end()) {
            displayed_.push_back({e.img, e.link, found->second});
        }
    }
    currentIndex_ = 0;
    PlaceButtons();
    // Picture 0 fades in over the now-empty settled_.
    ShowPicture(0);
    StartRotation();
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void CJOVNetImg::PlaceButtons() {
    buttonRects_.clear();
    // No buttons are placed without buttons enabled, pictures or a switch image. Otherwise their
    // rectangles come from SwitchButtonRects, given the picture count, the button image size and
    // the client size.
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

void CJOVNetImg::StartRotation() {
    // Rotation runs only with two or more pictures and never while a list is loading.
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

void CJOVNetImg::ShowPicture(int index) {
    // Example: with current 0 and index 1, picture 0 moves to settled_ and picture 1 enters
    // incoming_ at alpha 0 with the fade timer running. When incoming_ already holds the target
    // picture, no new fade starts, but the window is still repainted.
    if (index < 0 || index >= static_cast<int>(displayed_.size())) {
        return;
    }
    const int count = static_cast<int>(displayed_.size());
    if (currentIndex_ >= 0 && currentIndex_ < count && currentIndex_ != index) {
        // An interrupted fade settles on the picture that was current.
        const auto& current = displayed_[static_cast<std::size_t>(currentIndex_)].picture;
        // SetImage returns false when settled_ already holds that picture, so its animation is not
        // restarted.
        if (settled_.SetImage(current->image.get(), current)) {
            settled_.Start(hwnd_);
        }
    }
    currentIndex_ = index;
    const auto& next = displayed_[static_cast<std::size_t>(index)].picture;
    if (incoming_.GetImage() != next->image.get()) {
        incoming_.SetImage(next->image.get(), next);
        incoming_.Start(hwnd_);
        alpha_ = 0;
        ::SetTimer(hwnd_, kNetImgFadeTimer, kNetImgFadeIntervalMs, nullptr);
        fading_ = true;
    }
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

std::wstring CJOVNetImg::GetLink(int index) const {
    // Out-of-range indexes give an empty string.
    return index >= 0 && index < GetPictureCount()
               ? displayed_[static_cast<std::size_t>(index)].link
               : std::wstring();
}

std::wstring CJOVNetImg::GetAddress(int index) const {
    return index >= 0 && index < GetPictureCount() ? displayed_[static_cast<std::size_t>(index)].img
                                                   : std::wstring();
}

// Compares the Picture pointers, so the result is true only when both indexes are valid and were
// decoded from the same address.
bool CJOVNetImg::SharesPicture(int index, int other) const {
    const int n = GetPictureCount();
    return index >= 0 && other >= 0 && index < n && other < n &&
           displayed_[static_cast<std::size_t>(index)].picture ==
               displayed_[static_cast<std::size_t>(other)].picture;
}

void CJOVNetImg::Draw(HDC target) {
    // Paints into the memory DC supplied by DrawOverParent: the background colour and skin grid,
    // then settled_ at SettledOpacity, then incoming_ on top while alpha_ is below 255, then the
    // switch buttons and the title. The background image is loaded on first paint.
    DrawOverParent(target, [this](HDC mem, const RECT& clientRect) {
        if (!background_.image && !background_.file.empty()) {
            background_.image = SkinImage(background_.file);
        }
        if (background_.color) {
            FillColor(mem, clientRect, background_.color);
        }
        DrawImageGrid(mem, background_.image, FrameForState(stateIndex_, bgCount_), bgCount_,
                      clientRect, background_.grid);
        const SkinRect client = ToSkinRect(clientRect);
        // With Stretch, pictures are placed in the area given by NetImgSize and NetImgPos;
        // otherwise they use the whole client.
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
                // The button image has two frames, and the current picture's button uses frame 1.
                const int frame = static_cast<int>(j) == currentIndex_ ? 1 : 0;
                DrawImageGrid(mem, buttons, frame, 2, ToRect(buttonRects_[j]), SkinQuad{});
            }
        }
        titleLook_.Draw(mem, clientRect, title_, stateIndex_, kTitleLineFormat);
    });
}

LRESULT CJOVNetImg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        // WS_CAPTION is removed on creation, so the control never shows a title bar.
        LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
        ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
    }
    // Creation and painting go through HandleDrawnControl; when it reports the message as handled,
    // its result is returned.
    if (LRESULT result = 0; HandleDrawnControl(
            msg, wParam, lParam, [this] { OnCreate(); }, [this](HDC dc) { Draw(dc); }, &result)) {
        return result;
    }
    // The msg != 0 test keeps a failed registration, which leaves the finish message at 0, from
    // matching.
    if (msg == FinishMessage() && msg != 0) {
        OnFinish(wParam);
        return 0;
    }
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            width_ = LOWORD(lParam);
            height_ = HIWORD(lParam);
            // Buttons are re-placed only when some already exist, since their positions depend on
            // the client size.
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
                // AdvanceFade gives the next alpha. When the fade finishes, incoming_ is handed to
                // settled_ together with its frame timer.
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
            // TrackHoverOnce fires once per entry, and WM_MOUSELEAVE re-arms trackArmed_. On entry
            // the cursor becomes a hand, rotation pauses and the hover state is drawn.
            if (TrackHoverOnce(trackArmed_)) {
                savedCursor_ = ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                StopRotation();
                hover_ = true;
                UpdateState();
                ::InvalidateRect(hwnd_, nullptr, FALSE);
            }
            // Hovering over a switch button selects its picture without a click.
            if (buttonsOn_ && !loading_) {
                const int j = HitSwitchButton(buttonRects_, static_cast<short>(LOWORD(lParam)),
                                              static_cast<short>(HIWORD(lParam)));
                if (j >= 0 && j != currentIndex_) {
                    ShowPicture(j);
                }
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            hover_ = false;
            UpdateState();
            trackArmed_ = true;
            if (savedCursor_) {
                ::SetCursor(savedCursor_);
            }
            // Leaving restarts rotation, still subject to the picture-count and loading checks in
            // StartRotation.
            StartRotation();
            ::InvalidateRect(hwnd_, nullptr, FALSE);
            return 0;
        case WM_SETCURSOR:
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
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
                // The pointer refers to the local link, so it is valid only during the synchronous
                // SendMessage.
                notify.link = link.c_str();
                ::SendMessageW(parent, WM_NOTIFY, notify.hdr.idFrom,
                               reinterpret_cast<LPARAM>(&notify));
            }
            return 0;
        }
        case WM_DESTROY:
            // All timers and the worker are stopped before the window goes, because the timers
            // belong to hwnd_ and the job targets it.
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
