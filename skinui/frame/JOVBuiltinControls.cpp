/*
 * Maps the engine's skin type names to the control classes that build them, in a fixed builtin
 * table and in a default factory built on top of it.
 */
#include "frame/JOVBuiltinControls.h"

#include "controls/JOVButton.h"
#include "controls/JOVEdit.h"
#include "controls/JOVListControls.h"
#include "controls/JOVPane.h"
#include "controls/JOVProgressBar.h"
#include "controls/JOVStatic.h"
#include "media/JOVBrowserWnd.h"
#include "media/JOVFlashWnd.h"
#include "media/JOVGif.h"

namespace skinui {

namespace {

class CBuiltinControls : public CJOVControlFactory {
public:
    CBuiltinControls() {
        Register<CJOVStatic>(L"static");
        Register<CJOVButton>(L"button");
        Register<CJOVPane>(L"child");
        Register<CJOVEdit>(L"edit");
        Register<CJOVComboBox>(L"combobox");
        Register<CJOVGif>(L"STATICGIF");
        Register<CJOVListView>(L"LISTVIEW");
        Register<CJOVProgressBar>(L"PROGRESS");
        Register<CJOVBrowserWnd>(L"HTMLVIEW");
        Register<CJOVFlashWnd>(L"FLASHVIEW");
    }
};

}  // namespace

const CJOVControlFactory& BuiltinControls() {
    static const CBuiltinControls builtin;
    return builtin;
}

CJOVControlFactory& DefaultControlFactory() {
    // Calling BuiltinControls() here finishes constructing its static first, so that static is
    // destroyed after this factory, which points to it.
    static CJOVControlFactory factory(&BuiltinControls());
    return factory;
}

}  // namespace skinui
