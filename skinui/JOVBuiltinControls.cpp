/*
 * Builds the engine's built-in control types into one fixed factory and wraps it in a process-wide
 * factory that starts empty and falls back to it. Both are function-local statics, made on the
 * first call.
 */
#include "JOVBuiltinControls.h"

#include "JOVBrowserWnd.h"
#include "JOVButton.h"
#include "JOVEdit.h"
#include "JOVGif.h"
#include "JOVListControls.h"
#include "JOVPane.h"
#include "JOVProgressBar.h"
#include "JOVStatic.h"

namespace skinui {

namespace {

// Each registration maps a case-insensitive TYPE name to a creator that news up that control
// class.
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
    // Registrations made here are searched before the built-in ones, so an application's class
    // under a built-in name replaces it.
    static CJOVControlFactory factory(&BuiltinControls());
    return factory;
}

}  // namespace skinui
