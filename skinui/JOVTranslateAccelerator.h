// A message pre-filter. The application's message loop and modal loops offer
// every message to the skin manager's filters in list order; the first that
// returns non-zero consumes it, otherwise it is translated and dispatched.
#pragma once

#include <windows.h>

class IJOVTranslateAccelerator {
public:
    virtual LRESULT PreTranslateMessage(MSG* msg) = 0;

protected:
    ~IJOVTranslateAccelerator() = default;
};
