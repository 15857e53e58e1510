/*
 * Registers the plug-in's pane classes on the control factory, so that each named skin element is
 * built as its own C++ pane. Most names go through the Pane template, whose factory function
 * builds the class and hands it the shared context. The bottom strip of the left column and its
 * two inner parts go through StripKindOf instead: the strip element's ADTYPE decides which of two
 * strip classes one skin name becomes, and the inner NETIMG and PANE_SHOWAD names are built only
 * when the parent strip is of the matching kind. The registered lambdas keep the context's
 * address, so the context must outlive the factory and every build made through it.
 */
#include "PaneClasses.h"

#include <memory>

#include "AdPanes.h"
#include "ContentPanes.h"
#include "JOVControlFactory.h"
#include "JOVNetImg.h"
#include "JOVSkinElement.h"
#include "LoadingPane.h"
#include "PageStrip.h"
#include "PanesFasted.h"
#include "PanesLeft.h"
#include "PanesRight.h"

namespace {

// None stands for an element this code does not build as a strip, whether it is not the strip
// element at all or its ADTYPE is unknown.
enum class StripKind { None, Rotator, Pages };

// The strip at the bottom of the left column is chosen by its ADTYPE (1
// when absent); another ADTYPE leaves the element to its TYPE.
StripKind StripKindOf(const CJOVSkinElement* element) {
    // A null element is checked here because CreateStripPart passes the element's parent. A null
    // parent, or any other name, gives None.
    if (!element || element->GetName() != L"PANE_LEFT_BOOTOM") {
        return StripKind::None;
    }
    std::wstring type = element->GetString(L"ADTYPE");
    // For example, ADTYPE absent or empty becomes "1" and gives Rotator, "2" gives Pages, and "3"
    // gives None.
    if (type.empty()) {
        type = L"1";
    }
    if (type == L"1") {
        return StripKind::Rotator;
    }
    return type == L"2" ? StripKind::Pages : StripKind::None;
}

// Each strip kind maps to one pane class. For None the function returns null, so the factory does
// not build the element here.
std::unique_ptr<CJOVWnd> CreateStrip(const CJOVSkinElement& element,
                                     const plugin::PaneContext& context) {
    switch (StripKindOf(&element)) {
        case StripKind::Rotator:
            return std::make_unique<CPane_ScrollAD>(context);
        case StripKind::Pages:
            return std::make_unique<CPane_ScrollAD_SHHZ>(context);
        case StripKind::None:
            break;
    }
    return nullptr;
}

// The rotator strip's picture and the page strip's show pane are theirs
// alone: elsewhere those names are left to their TYPE.
std::unique_ptr<CJOVWnd> CreateStripPart(const CJOVSkinElement& element,
                                         const plugin::PaneContext& context) {
    // The kind comes from the parent strip, not from the part itself. A NETIMG inside an ADTYPE
    // "2" strip therefore returns null, and so does a PANE_SHOWAD inside a rotator strip.
    const StripKind strip = StripKindOf(element.GetParent());
    if (strip == StripKind::Rotator && element.GetName() == L"NETIMG") {
        return std::make_unique<CJOVNetImg>();
    }
    if (strip == StripKind::Pages && element.GetName() == L"PANE_SHOWAD") {
        return std::make_unique<CPane_ScrollAD_SHHZ_ShowAD>(context);
    }
    return nullptr;
}

// Elements named `name` make a T, handed the context.
template <class T>
void Pane(CJOVControlFactory& factory, const plugin::PaneContext& context, const wchar_t* name) {
    // The lambda captures the context's address rather than the context, because PaneContext
    // cannot be copied. Every pane built later refers to that one object.
    const plugin::PaneContext* shared = &context;
    factory.RegisterName(name, [shared](const CJOVSkinElement&) -> std::unique_ptr<CJOVWnd> {
        return std::make_unique<T>(*shared);
    });
}

}  // namespace

void RegisterPaneClasses(CJOVControlFactory& factory, const plugin::PaneContext& context) {
    const plugin::PaneContext* shared = &context;
    // The generic "child" registration builds a plain CPluginPane. The named registrations below
    // give specific classes to particular element names.
    factory.Register(L"child", [shared] { return std::make_unique<CPluginPane>(*shared); });
    // The frame's two columns.
    Pane<CPane_Left>(factory, context, L"PANE_LEFT");
    Pane<CPane_Rigth>(factory, context, L"PANE_RIGHT");
    // The speed-up column.
    Pane<CPane_Left_Top>(factory, context, L"PANE_LEFT_TOP");
    Pane<CPane_Fast>(factory, context, L"PANE_LEFT_TOP_FAST");
    Pane<CPane_Fast_NoAuth>(factory, context, L"PANE_LEFT_TOP_FAST_NOAUTH");
    Pane<CPane_Fast_Fasted>(factory, context, L"PANE_LEFT_TOP_FAST_FASTED");
    Pane<CPane_Fast_NotFast>(factory, context, L"PANE_LEFT_TOP_FAST_NOTFAST");
    Pane<CPane_Fast_Loading>(factory, context, L"PANE_LEFT_TOP_FAST_LOADING");
    Pane<CPane_FastSpeed_Btn>(factory, context, L"PANE_FastSpeed_Btn");
    Pane<CPane_Fast_NotFast_CQ>(factory, context, L"PANE_LEFT_TOP_FAST_NOTFAST_CQ");
    Pane<CPane_Fast_NotFast_TJ>(factory, context, L"PANE_LEFT_TOP_FAST_NOTFAST_TJ");
    Pane<CPane_Fast_NotFast_SC>(factory, context, L"PANE_LEFT_TOP_FAST_NOTFAST_SC");
    Pane<CPane_Fast_NotFast_YN>(factory, context, L"PANE_LEFT_TOP_FAST_NOTFAST_YN");
    Pane<CPane_Fast_NotFast_NMG>(factory, context, L"PANE_LEFT_TOP_FAST_NOTFAST_NMG");
    Pane<CPane_Fast_NotFast_CQ_KDXF>(factory, context, L"PANE_KDXF");
    Pane<CPane_Fast_NotFast_ProductInfo>(factory, context, L"PANE_ProductInfo");
    Pane<CPane_Fast_Fasted_YuYue>(factory, context, L"PANE_LEFT_TOP_FAST_FASTED_YUYUE");
    Pane<CPane_Fast_Fasted_NoYuYue>(factory, context, L"PANE_LEFT_TOP_FAST_FASTED_NOYUYUE");
    Pane<CPane_Fast_Fasted_NoTime>(factory, context, L"PANE_LEFT_TOP_FAST_FASTED_NOTIME");
    Pane<CPane_Fast_Fasted_NoYuYue_YuYueArea>(factory, context, L"PANE_YUYUE_AREA");
    Pane<CPane_Fast_Fasted_YuYue_DoYuYue>(factory, context, L"PANE_YUYUE");
    // The hour and minute steppers share one class. Each takes its start value, range and length
    // limit from its own element's attributes when it is created.
    Pane<CNumericStepper>(factory, context, L"NumericStepper_Hour");
    Pane<CNumericStepper>(factory, context, L"NumericStepper_Minute");
    // The question button is built without the context, because its constructor takes no argument.
    factory.RegisterName(L"BUTTON_QUESTION", [](const CJOVSkinElement&) {
        return std::unique_ptr<CJOVWnd>(std::make_unique<CButtonXFQuestion>());
    });
    // The account column.
    Pane<CPane_Right_NoLogin>(factory, context, L"PANE_RIGHT_NOLOGIN");
    Pane<CPane_Right_Logined>(factory, context, L"PANE_RIGHT_LOGINED");
    Pane<CPane_Right_Logined_Vip>(factory, context, L"PANE_RIGHT_LOGINED_VIP");
    Pane<CPane_Right_Logined_NoVip>(factory, context, L"PANE_RIGHT_LOGINED_NOTVIP");
    Pane<CPane_OpenSystem>(factory, context, L"FAST_SYSTEMBOX_DLG");
    factory.RegisterName(L"BUTTON_MSG", [](const CJOVSkinElement&) {
        return std::unique_ptr<CJOVWnd>(std::make_unique<CButtonMsg>());
    });
    // BUTTON_MARK is handed the shared context, unlike BUTTON_MSG above, which is built without
    // it.
    factory.RegisterName(L"BUTTON_MARK", [shared](const CJOVSkinElement&) {
        return std::unique_ptr<CJOVWnd>(std::make_unique<CButtonMark>(*shared));
    });
    // Content and advertising.
    Pane<CPane_Right_JCHD>(factory, context, L"PANE_RIGHT_JCHD");
    Pane<CPane_Right_AdText>(factory, context, L"PANE_RIGHT_TEXT");
    Pane<CPane_Fast_Fasted_ZXArea>(factory, context, L"PANE_FAST_ZXAREA");
    Pane<CPane_TxtAD>(factory, context, L"PANE_LEFT_TOP_AD");
    Pane<CPane_Right_NorvixService>(factory, context, L"PANE_RIGHT_SERVICE");
    // The three text ad slots share one builder, CreateTextAdSlot, and each call gets the same
    // context.
    for (const wchar_t* slot : {L"AD_ITEM1", L"AD_ITEM2", L"AD_ITEM3"}) {
        factory.RegisterName(
            slot, [shared](const CJOVSkinElement&) { return CreateTextAdSlot(*shared); });
    }
    // A single registration serves both strip kinds; CreateStrip chooses between them by the
    // element's ADTYPE.
    factory.RegisterName(L"PANE_LEFT_BOOTOM", [shared](const CJOVSkinElement& element) {
        return CreateStrip(element, *shared);
    });
    // Both inner part names share CreateStripPart. That function checks the parent strip's kind,
    // so the same name elsewhere returns null.
    for (const wchar_t* part : {L"NETIMG", L"PANE_SHOWAD"}) {
        factory.RegisterName(part, [shared](const CJOVSkinElement& element) {
            return CreateStripPart(element, *shared);
        });
    }
}
