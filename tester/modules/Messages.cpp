/*
 * Each getter registers its message name once, keeps the number in a function-local static and
 * returns it; the array at the end makes both registrations happen during static initialisation.
 */
#include "modules/Messages.h"

namespace tester {

UINT EventResponserDispathMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"EventResponserDispathMsg");
    return message;
}

UINT MessageTestHttpTimeMsg() {
    static const UINT message = ::RegisterWindowMessageW(L"MessageTestHttpTime");
    return message;
}

namespace {
[[maybe_unused]] const UINT g_registered[] = {
    EventResponserDispathMsg(),
    MessageTestHttpTimeMsg(),
};
}  // namespace

}  // namespace tester
