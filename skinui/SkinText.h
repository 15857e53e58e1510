// Text helpers shared by the skin engine's portable parts: case folding as the
// skin and archive rules use it, the skin's number and value syntax, and UTF-8
// decoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Utf8.h"

namespace skinui {

// Case is folded for ASCII letters only: skin names, attribute names and
// archive entry keys are compared this way on every system alike.
wchar_t FoldCase(wchar_t c);
std::wstring ToLowerAscii(std::wstring_view text);
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);

// Every non-overlapping occurrence of `from`, left to right, replaced by `to`.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);

// The leading decimal integer: optional white space and sign, then digits up
// to the first other character; 0 without digits. Out-of-range values
// saturate at the int limits.
int LeadingInt(std::wstring_view text);

using norvix::Utf8ToWide;
using norvix::WideToUtf8;

}  // namespace skinui
