// UTF-8 <-> wide text, shared by every program and library (portable).
#pragma once

#include <string>
#include <string_view>

namespace norvix {

// UTF-8 bytes to wide text; invalid sequences become U+FFFD.
std::wstring Utf8ToWide(std::string_view bytes);
// Wide text to UTF-8; unpaired surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

}  // namespace norvix
