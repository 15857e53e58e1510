// The layout containers under Wine: a skin whose files lie at the root of
// its archive, pages from other skin files in a tab layout (each built when
// first shown or looked up), a list built from
// an item file (add, remove, remove all, item at index, stacking), options,
// edits cut at their limit, lookup by name through child layouts, tag and
// user data.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JOVFrameWnd.h"
#include "JOVLayouts.h"
#include "JOVSkinManager.h"
#include "TempDir.h"
#include "ZipBuilder.h"

namespace {

using skinui::test::BuildZip;
using skinui::test::TempDir;

// The third page names missing.xml, which SetUp never puts in the archive, so that page is built
// empty.
constexpr char kMain[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ROOT><FONTS><FONT NAME="Arial" SIZE="12"/></FONTS>
<MAIN SIZE="400,300">
  <Pages TYPE="TabLayout" POSITION="1,20,1,1">
    <First TYPE="ChildLayout" FILE="first.xml"/>
    <Second TYPE="ChildLayout" FILE="second.xml"/>
    <Broken TYPE="ChildLayout" FILE="missing.xml"/>
  </Pages>
</MAIN></ROOT>)";
// The label at 10,70 with size 100 x 20 is the rectangle 10,70,110,90 that the tooltip test
// expects. The edit's MAXCOUNT of 5 is the limit the edit test checks.
constexpr char kFirst[] = R"(<Page TYPE="Container">
  <optAgree TYPE="option" SIZE="100,20" POSITION="10,10,0,0" TITLE="agree"/>
  <edtShort TYPE="textedit" SIZE="100,20" POSITION="10,40,0,0" MAXCOUNT="5"/>
  <lblNote TYPE="label" SIZE="100,20" POSITION="10,70,0,0" TITLE="note"/>
</Page>)";
// The tile layout is 200 wide with two columns, so each cell is 100 wide. This gives the second
// tile its left of 100.
constexpr char kSecond[] = R"(<Page TYPE="Container">
  <rows TYPE="List" POSITION="10,10,10,10" VSCROLL="TRUE"/>
  <tiles TYPE="TileLayout" COLUMNS="2" SIZE="200,100" POSITION="10,10,0,0"/>
</Page>)";
// Each row is 40 high, so list items stack at tops 0, 40, 80 and onward.
constexpr char kItem[] = R"(<Row TYPE="Container" SIZE="0,40">
  <lblName TYPE="label" SIZE="100,20" POSITION="5,5,0,0"/>
</Row>)";

// Handles only what is already queued and returns as soon as the queue is empty. It never waits
// for more messages.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The constructor sets the control factory before Create builds the children, so the layout TYPE
// names in the skin can be made. OnClick records every child click that reaches the frame.
class Frame : public CJOVFrameWnd {
public:
    Frame() { SetControlFactory(&skinui::LayoutControls()); }
    void OnCreate() override { CreateChildren(); }
    void OnClick(HWND child) override { clicks.push_back(child); }
    std::vector<HWND> clicks;
};

class LayoutWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive is a zip written under a .dll name into the temporary directory. That
        // directory is then set as the program directory the manager loads from.
        const std::filesystem::path archive = dir_.Path() / "Skin_Layout.dll";
        const auto bytes = BuildZip({{"main.xml", kMain},
                                     {"first.xml", kFirst},
                                     {"second.xml", kSecond},
                                     {"items/row.xml", kItem}});
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        manager_.SetProgramDirectory(dir_.WideWithSeparator());
        JOVSkinConfig config;  // skinDir empty: the files lie at the root
        config.skinFile = L"main.xml";
        config.source = SKIN_SOURCE_ARCHIVE_FILE;
        config.archiveFile = L"Skin_Layout.dll";
        ASSERT_TRUE(manager_.LoadSkin(config));
        ASSERT_NE(manager_.FindElement(L"ROOT/MAIN"), nullptr);
        // Checking FindElement first separates a missing element from a failed window creation. On
        // failure, the Win32 error code is printed.
        ASSERT_TRUE(frame_.Create(nullptr, manager_.FindElement(L"ROOT/MAIN"))) << ::GetLastError();
        ::ShowWindow(frame_.GetHWND(), SW_SHOWNA);
        // Handles the creation and show messages before any test looks at visibility.
        Pump();
    }
    void TearDown() override {
        if (frame_.GetHWND()) {
            ::DestroyWindow(frame_.GetHWND());
        }
        // Pumping after DestroyWindow handles the destruction messages while frame_ still exists.
        Pump();
    }

    // Unlike FindBuiltControl, this lookup can build a not-yet-built page whose file names the
    // control, as the build test shows.
    CJOVWnd* Find(const wchar_t* name) { return skinui::FindControl(&frame_, name); }

    // Members are destroyed in reverse order: frame_, then manager_, then the temporary directory
    // last.
    TempDir dir_;
    CJOVSkinManager manager_{::GetModuleHandleW(nullptr)};
    Frame frame_;
};

TEST_F(LayoutWindow, PagesFromOtherFilesShowOneAtATime) {
    auto* pages = dynamic_cast<CJOVTabLayout*>(Find(L"Pages"));
    ASSERT_NE(pages, nullptr);
    // The page for missing.xml still counts, which gives three pages.
    EXPECT_EQ(pages->GetCount(), 3);  // a missing file leaves an empty page
    EXPECT_EQ(pages->GetCurSel(), 0);
    // Controls of a page file are found by name through the child layout.
    CJOVWnd* option = Find(L"optAgree");
    CJOVWnd* rows = Find(L"rows");
    ASSERT_NE(option, nullptr);
    ASSERT_NE(rows, nullptr);
    // A page's own name finds the page, which is the tab layout's item 0.
    EXPECT_EQ(Find(L"First"), pages->GetItemAt(0));
    EXPECT_TRUE(::IsWindowVisible(option->GetHWND()));
    EXPECT_FALSE(::IsWindowVisible(rows->GetHWND()));
    EXPECT_TRUE(pages->SelectItem(1));
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_FALSE(::IsWindowVisible(option->GetHWND()));
    EXPECT_TRUE(::IsWindowVisible(rows->GetHWND()));
    // Indexes 3 and -1 lie outside the three pages. Both are refused and the selection stays at 1.
    EXPECT_FALSE(pages->SelectItem(3));
    EXPECT_FALSE(pages->SelectItem(-1));
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_EQ(Find(L"nothing"), nullptr);
}

// Counts each window through the int pointed to by the LPARAM. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CountWindow(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// EnumChildWindows visits all descendants, not only direct children, so nested page controls are
// counted too.
int DescendantWindows(HWND wnd) {
    int n = 0;
    ::EnumChildWindows(wnd, CountWindow, reinterpret_cast<LPARAM>(&n));
    return n;
}

TEST_F(LayoutWindow, PagesAreBuiltWhenFirstShownOrLookedUp) {
    // FindBuiltControl is used here so that looking up the tab layout builds no page.
    auto* pages = dynamic_cast<CJOVTabLayout*>(skinui::FindBuiltControl(&frame_, L"Pages"));
    ASSERT_NE(pages, nullptr);
    std::vector<int> built;
    // The handler records which page indexes get built. It also checks that each page is parented
    // to the tab layout.
    pages->SetBuiltHandler([&](int index, CJOVWnd* page) {
        built.push_back(index);
        EXPECT_EQ(page->GetParentWnd(), pages);
    });
    // At start: the tab layout, its first page and that page's three controls.
    EXPECT_EQ(DescendantWindows(frame_.GetHWND()), 5);
    EXPECT_TRUE(pages->IsItemBuilt(0));
    EXPECT_FALSE(pages->IsItemBuilt(1));
    EXPECT_EQ(skinui::FindBuiltControl(&frame_, L"rows"), nullptr);

    // A lookup builds the one page whose file names the control, hidden,
    // and the shown page stays.
    CJOVWnd* rows = Find(L"rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(built, std::vector<int>{1});
    EXPECT_EQ(rows->GetParentWnd(), pages->GetItemAt(1));
    EXPECT_FALSE(::IsWindowVisible(rows->GetHWND()));
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_TRUE(::IsWindowVisible(Find(L"optAgree")->GetHWND()));
    EXPECT_EQ(Find(L"rows"), rows);
    EXPECT_EQ(Find(L"nothing"), nullptr);
    // A failed lookup does not build the empty page, since its file names no control.
    EXPECT_FALSE(pages->IsItemBuilt(2));

    // Showing a page builds it once; its windows stay when another is shown.
    const int before = DescendantWindows(frame_.GetHWND());
    EXPECT_TRUE(pages->SelectItem(2));
    EXPECT_TRUE(pages->SelectItem(0));
    EXPECT_TRUE(pages->SelectItem(2));
    EXPECT_EQ(built, (std::vector<int>{1, 2}));
    // Page 1 was built by the lookup and page 0 at start, and selecting page 2 twice builds it
    // once. The only new window is the empty page.
    EXPECT_EQ(DescendantWindows(frame_.GetHWND()), before + 1);  // a missing file's empty page
    EXPECT_TRUE(::IsWindowVisible(pages->GetItemAt(2)->GetHWND()));
    EXPECT_FALSE(::IsWindowVisible(Find(L"optAgree")->GetHWND()));
    EXPECT_EQ(pages->GetItemAt(3), nullptr);
}

// A posted button-down and button-up pair inside the option toggles it. The first pair checks it
// and the second unchecks it.
TEST_F(LayoutWindow, OptionToggles_AnswersGetCheck_AndReachesTheTopWindow) {
    auto* option = dynamic_cast<CJOVOption*>(Find(L"optAgree"));
    ASSERT_NE(option, nullptr);
    const HWND wnd = option->GetHWND();
    EXPECT_EQ(::SendMessageW(wnd, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    for (int i = 0; i < 2; ++i) {
        ::PostMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ::PostMessageW(wnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Pump();
        EXPECT_EQ(::SendMessageW(wnd, BM_GETCHECK, 0, 0), i == 0 ? BST_CHECKED : BST_UNCHECKED);
    }
    // Through the child layout and the tab layout up to the frame.
    EXPECT_EQ(frame_.clicks, (std::vector<HWND>{wnd, wnd}));
    ::SendMessageW(wnd, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(option->GetCheck());
}

TEST_F(LayoutWindow, EditIsCutAtItsLimitHoweverTheTextArrives) {
    CJOVWnd* edit = Find(L"edtShort");
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit->GetHWND(), L"0123456789");
    // Ten characters set directly on the window are cut to the MAXCOUNT of 5.
    EXPECT_EQ(edit->GetText(), L"01234");
    EXPECT_EQ(::SendMessageW(edit->GetHWND(), EM_GETLIMITTEXT, 0, 0), 5);
    EXPECT_FALSE(::GetWindowLongW(edit->GetHWND(), GWL_STYLE) & ES_PASSWORD);
}

TEST_F(LayoutWindow, ListAddsRemovesAndStacksItemsFromAnItemFile) {
    auto* pages = dynamic_cast<CJOVTabLayout*>(Find(L"Pages"));
    // Showing the second page puts the list on screen.
    pages->SelectItem(1);
    auto* list = dynamic_cast<CJOVStackLayout*>(Find(L"rows"));
    ASSERT_NE(list, nullptr);
    std::vector<CJOVWnd*> items;
    for (int i = 0; i < 8; ++i) {
        // The item file is named with a backslash here and a forward slash in the tile test. Both
        // reach the archive entry items/row.xml.
        CJOVWnd* item = skinui::BuildFromFile(list, L"items\\row.xml");
        ASSERT_NE(item, nullptr);
        // The tag and user data stay with the item and are read back after another item is
        // removed.
        item->SetTag(static_cast<std::uintptr_t>(100 + i));
        item->SetUserData(L"row" + std::to_wstring(i));
        ASSERT_TRUE(list->Add(item));
        items.push_back(item);
    }
    EXPECT_EQ(skinui::BuildFromFile(list, L"none.xml"), nullptr);
    EXPECT_EQ(list->GetCount(), 8);
    // Maps the item's screen rectangle into the list's client coordinates. The two-point call
    // converts both corners.
    auto top = [&](int index) {
        RECT r{};
        ::GetWindowRect(list->GetItemAt(index)->GetHWND(), &r);
        ::MapWindowPoints(nullptr, list->GetHWND(), reinterpret_cast<POINT*>(&r), 2);
        return r.top;
    };
    EXPECT_EQ(top(0), 0);
    EXPECT_EQ(top(1), 40);
    // Each row is 40 high, so item 7 starts at 7 * 40 = 280.
    EXPECT_EQ(top(7), 280);
    // Taller than the view: a vertical scroll bar, no horizontal one.
    const LONG style = ::GetWindowLongW(list->GetHWND(), GWL_STYLE);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);

    // Removing the second item shifts the later ones down by one index, and they are laid out
    // again.
    EXPECT_TRUE(list->Remove(items[1]));
    EXPECT_EQ(list->GetCount(), 7);
    EXPECT_EQ(list->GetItemAt(1), items[2]);
    EXPECT_EQ(list->GetItemAt(1)->GetTag(), 102u);
    EXPECT_EQ(list->GetItemAt(1)->GetUserData(), L"row2");
    EXPECT_EQ(top(1), 40);  // moved up into the gap
    EXPECT_EQ(list->GetItemAt(7), nullptr);
    EXPECT_EQ(list->GetItemAt(-1), nullptr);
    EXPECT_FALSE(list->Remove(nullptr));
    // Removal is refused for null and for any window that is not one of the list's items.
    EXPECT_FALSE(list->Remove(Find(L"Pages")));  // not one of its items

    // A fixed height of 55 on item 0 moves item 1 to top 55 once Arrange runs.
    skinui::SetFixedHeight(list->GetItemAt(0), 55);
    list->Arrange();
    EXPECT_EQ(top(1), 55);

    list->RemoveAll();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetItemAt(0), nullptr);
    // With no items the content fits the view, so the vertical scroll bar goes away.
    EXPECT_FALSE(::GetWindowLongW(list->GetHWND(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(LayoutWindow, TilesFillRowsOfColumns) {
    auto* tiles = dynamic_cast<CJOVStackLayout*>(Find(L"tiles"));
    ASSERT_NE(tiles, nullptr);
    for (int i = 0; i < 3; ++i) {
        tiles->Add(skinui::BuildFromFile(tiles, L"items/row.xml"));
    }
    auto origin = [&](int index) {
        RECT r{};
        ::GetWindowRect(tiles->GetItemAt(index)->GetHWND(), &r);
        ::MapWindowPoints(nullptr, tiles->GetHWND(), reinterpret_cast<POINT*>(&r), 2);
        return std::make_pair(r.left, r.top);
    };
    // Two cells of 100 put item 1 at left 100. Item 2 wraps to the second row at the row height of
    // 40.
    EXPECT_EQ(origin(1), std::make_pair(100L, 0L));
    EXPECT_EQ(origin(2), std::make_pair(0L, 40L));
    // Changing the columns lays the tiles out again at once, so item 1 drops to the second row.
    tiles->SetColumns(1);
    EXPECT_EQ(origin(1), std::make_pair(0L, 40L));
}

TEST_F(LayoutWindow, LabelLookAndToolTipsChangeAtRunTime) {
    auto* label = dynamic_cast<CJOVLabel*>(Find(L"lblNote"));
    ASSERT_NE(label, nullptr);
    label->SetTextColor(0xFF123456);
    EXPECT_EQ(label->GetTextColor(), 0xFF123456u);
    // The background image name is stored as given, even for a file the skin does not have.
    label->SetBkImage(L"none.png");
    EXPECT_EQ(label->GetBkImage(), L"none.png");
    skinui::SetToolTip(label, L"first");
    // A second SetToolTip replaces the first text.
    skinui::SetToolTip(label, L"second");
    EXPECT_EQ(skinui::GetToolTip(label), L"second");
    skinui::SetVisible(label, false);
    EXPECT_FALSE(skinui::IsVisible(label));
    skinui::SetEnabled(label, false);
    EXPECT_FALSE(skinui::IsEnabled(label));
}

TEST_F(LayoutWindow, LabelToolTipIsItsPlaceInTheParentThatSeesThePointer) {
    // A label lets the pointer through to its page: the tooltip must watch
    // the page, over the label's rectangle, wherever the label goes.
    CJOVWnd* label = Find(L"lblNote");
    CJOVWnd* option = Find(L"optAgree");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(option, nullptr);
    skinui::SetToolTip(label, L"note");
    skinui::SetToolTip(label, L"note again");
    skinui::SetToolTip(option, L"agree");
    // The tooltip control is found through a window property of the frame.
    const auto tip = static_cast<HWND>(::GetPropW(frame_.GetHWND(), L"NorvixToolTip"));
    ASSERT_NE(tip, nullptr);
    // Enumerates every tool the tooltip control holds. cbSize is set before each TTM_ENUMTOOLSW
    // call.
    auto tools = [tip] {
        std::vector<TOOLINFOW> out;
        const auto count = static_cast<int>(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TOOLINFOW info{};
            info.cbSize = sizeof(info);
            ::SendMessageW(tip, TTM_ENUMTOOLSW, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&info));
            out.push_back(info);
        }
        return out;
    };
    auto rectOf = [](const TOOLINFOW& info) {
        return std::vector<LONG>{info.rect.left, info.rect.top, info.rect.right, info.rect.bottom};
    };
    auto list = tools();
    // Setting the label twice updates one tool, so the label and the option make two.
    ASSERT_EQ(list.size(), 2u);  // set twice, one tool
    // The label's tool is registered on its page's window, with the label's rectangle in page
    // coordinates: 10,70 to 10 + 100, 70 + 20.
    EXPECT_EQ(list[0].hwnd, label->GetParentWnd()->GetHWND());
    EXPECT_EQ(list[0].uFlags & TTF_IDISHWND, 0u);
    EXPECT_EQ(rectOf(list[0]), (std::vector<LONG>{10, 70, 110, 90}));
    // A control that takes the pointer itself is its own tool.
    EXPECT_EQ(list[1].uId, reinterpret_cast<UINT_PTR>(option->GetHWND()));
    EXPECT_NE(list[1].uFlags & TTF_IDISHWND, 0u);

    ::SetWindowPos(label->GetHWND(), nullptr, 30, 40, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(rectOf(tools()[0]), (std::vector<LONG>{30, 40, 130, 60}));
    EXPECT_EQ(skinui::GetToolTip(label), L"note again");
}

}  // namespace
