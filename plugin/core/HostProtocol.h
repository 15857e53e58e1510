// The texts that cross the boundary with the host: the requests the plug-in
// sends through CallHost and the readers of the host's replies and
// notifications. Every value put into a request is escaped here, so a
// password or address holding "<", "&" or "]]>" cannot change the
// request's structure; texts without such characters come out byte for byte
// as the host expects them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "UserStatus.h"

namespace plugin {

// `value` with & < > " replaced by their entity references and the
// characters XML does not allow (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, lone surrogates) left out.
std::wstring EscapeXml(std::wstring_view value);
// "<![CDATA[" value "]]>", every "]]>" inside value split over two sections,
// the characters XML does not allow left out as by EscapeXml.
std::wstring WrapCData(std::wstring_view value);

// The host's number rule: leading white space skipped, an optional sign,
// decimal digits up to the first other character; 0 when there are none.
// Values beyond the 32-bit range are clamped.
int WToI(std::wstring_view text);
// Equal ignoring the case of ASCII letters.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
// An account text that names an account: non-empty and not "0".
bool IsBoundAccount(std::wstring_view account);

// "<root><function>" name "</function>" [parameter] "</root>".
std::wstring BuildRequest(std::wstring_view function);
std::wstring BuildParaRequest(std::wstring_view function, std::wstring_view para);  // para raw
std::wstring BuildUrlRequest(std::wstring_view function, std::wstring_view url);
std::wstring BuildFunctionIdRequest(std::wstring_view function, std::wstring_view functionId);

// The boost parameter blocks (the para of the three boost requests).
std::wstring BuildStartFastPara(std::int64_t rate, std::wstring_view dialPass, std::int64_t upRate);
std::wstring BuildStopFastPara();
std::wstring BuildYuYueStopPara(std::int64_t minutes);

// Complete requests, one per host function.
namespace request {
std::wstring GetNewFastStatu();
std::wstring StartFast(std::int64_t rate, std::wstring_view dialPass, std::int64_t upRate);
std::wstring StopFast();
std::wstring YuYueStopFast(std::int64_t minutes);
std::wstring UnYuYueStopFast();
std::wstring GetFastProduct();
std::wstring GetProductInfo();
std::wstring GetUserInfo();
std::wstring GetUID();
std::wstring GetLan();
std::wstring GetLanType();
std::wstring GetNetType();
std::wstring CallLogin();
std::wstring OpenLink(std::wstring_view url);
std::wstring GetLanPwd();
std::wstring SaveLanPwd(std::wstring_view password);
std::wstring DoFunction(std::wstring_view functionId);
}  // namespace request

// Reply readers. A reply that does not parse leaves every value empty or 0.
void ReadStatusReply(std::wstring_view reply, UserStatus& user);
void ReadUserInfoReply(std::wstring_view reply, UserStatus& user);
// The most products read from one product document; the rest are ignored.
inline constexpr std::size_t kMaxProducts = 64;
// False (and no products, rate unchanged) unless the reply parses and its
// "/root/status" is "true" ignoring case.
bool ReadProductReply(std::wstring_view reply, UserStatus& user);

// The notification a Dll_DoFunction text names ("/root/function").
enum class Notification {
    Release,
    Resize,
    RefreshFastStatu,
    RefreshUserInfo,
    LoginBack,
    RefreshProducts,
    Other,
};
std::wstring NotificationName(std::wstring_view text);
Notification ClassifyNotification(std::wstring_view text);

}  // namespace plugin
