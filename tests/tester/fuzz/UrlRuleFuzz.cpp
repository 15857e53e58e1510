// The web-address rule of the user's own sites: any text is answered, never
// accepted beyond its length limit, and on short texts the answer is the one
// a backtracking ECMAScript engine gives for the same pattern (the linear
// matcher must not change what the rule means).
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include "Utf8.h"
#include "modules/DefaultWebsites.h"
#include "ui/WindowRules.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// The address rule as written in DefaultWebsites.cpp.
constexpr wchar_t kUrlPattern[] =
    L"^((https|http|ftp|rtsp|mms)?://)?(([0-9a-z_!~*\\'().&=+$%-]+: )?[0-9a-z_!~*\\'().&=+$%-]+@)?"
    L"(([0-9]{1,3}\\.){3}[0-9]{1,3}|([0-9a-z_!~*\\'()-]+\\.)*([0-9a-z][0-9a-z-]{0,61})?[0-9a-z]"
    L"\\.[a-z]{2,6})(:[0-9]{1,4})?((/?)|(/[0-9a-z_!~*\\'().;?:@&=+$,%#-]+)+/?)$";

// A backtracking engine takes exponential time on some texts: compare only
// where it answers at once.
constexpr std::size_t kCompareLength = 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        norvix::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const bool valid = IsValidUrl(text);
    Check(!valid || (!text.empty() && text.size() <= kMaxUrlLength));
    if (text.size() <= kCompareLength) {
        static const std::wregex reference(kUrlPattern, std::regex::ECMAScript);
        Check(valid == std::regex_match(text, reference));
    }
    // The window's decision on the same text typed into the edit box.
    CDefaultWebsites sites;
    const tester::WebsiteAdd add = tester::DecideWebsiteAdd(text, &sites);
    Check((add == tester::WebsiteAdd::Add) == valid);
    if (valid) {
        sites.AddUserWebsite(text);
        Check(tester::DecideWebsiteAdd(text, &sites) == tester::WebsiteAdd::RefuseDuplicate);
    }
    return 0;
}
