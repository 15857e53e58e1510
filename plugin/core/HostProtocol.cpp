/*
 * Builds the XML request strings sent to the host and reads its XML replies into UserStatus. Each
 * request is a root element holding Element pieces. Free text such as URLs, passwords and function
 * ids goes through EscapeXml, which first drops characters an XML document cannot hold. Replies
 * are parsed with CJOVXmlDoc, and numbers go through WToI. A notification is classified by its
 * function name against a fixed table, ignoring ASCII case.
 */
#include "HostProtocol.h"

#include <climits>

#include "JOVXmlDoc.h"
#include "SkinText.h"

namespace plugin {

namespace {

// Only ASCII A-Z are folded, so EqualsNoCase compares every other letter with its case.
wchar_t FoldCase(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Nothing is escaped here: name is a literal tag, and callers escape value themselves where it is
// free text. The reserve covers both tags plus the five bracket and slash characters.
std::wstring Element(std::wstring_view name, std::wstring_view value) {
    std::wstring out;
    out.reserve(name.size() * 2 + value.size() + 5);
    out.append(L"<").append(name).append(L">").append(value);
    out.append(L"</").append(name).append(L">");
    return out;
}

std::wstring Number(std::int64_t value) {
    return std::to_wstring(value);
}

std::wstring FastPara(std::wstring_view inner) {
    return L"<FASTPARA>" + std::wstring(inner) + L"</FASTPARA>";
}

}  // namespace

namespace {

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The value without the characters an XML document cannot hold: control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF
// and halves of surrogate pairs standing alone. A host's parser would
// refuse the whole request for one of them.
std::wstring XmlCharactersOnly(std::wstring_view value) {
    std::wstring out;
    out.reserve(value.size());
    // A valid surrogate pair is copied as a unit and i skips its low half. A lone high half
    // followed by 'a' is dropped, and the 'a' is kept.
    for (std::size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        if (IsHighSurrogate(c) && i + 1 < value.size() && IsLowSurrogate(value[i + 1])) {
            out.push_back(c);
            out.push_back(value[++i]);
            continue;
        }
        const bool control = c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r';
        if (control || c == 0xFFFE || c == 0xFFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::wstring EscapeXml(std::wstring_view raw) {
    // Characters are removed before escaping, so the entities added below are never touched by
    // that step.
    const std::wstring value = XmlCharactersOnly(raw);
    std::wstring out;
    out.reserve(value.size());
    for (wchar_t c : value) {
        switch (c) {
            case L'&':
                out.append(L"&amp;");
                break;
            case L'<':
                out.append(L"&lt;");
                break;
            case L'>':
                out.append(L"&gt;");
                break;
            case L'"':
                out.append(L"&quot;");
                break;
            default:
                out.push_back(c);
                break;
        }
    }
    return out;
}

std::wstring WrapCData(std::wstring_view raw) {
    const std::wstring clean = XmlCharactersOnly(raw);
    const std::wstring_view value = clean;
    // "]]>" would end the section early: end it after "]]" and open a new
    // one for ">".
    std::wstring out = L"<![CDATA[";
    std::size_t start = 0;
    // For "a]]>b", the first hit is at 1, so "a]]" is appended, then the close-and-reopen text,
    // and start becomes 3. The result is "<![CDATA[a]]]]><![CDATA[>b]]>".
    for (std::size_t hit = value.find(L"]]>"); hit != std::wstring_view::npos;
         hit = value.find(L"]]>", start)) {
        out.append(value.substr(start, hit + 2 - start));
        out.append(L"]]><![CDATA[");
        start = hit + 2;
    }
    out.append(value.substr(start));
    out.append(L"]]>");
    return out;
}

int WToI(std::wstring_view text) {
    return skinui::LeadingInt(text);
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    return true;
}

// An account counts as bound unless it is empty or exactly "0".
bool IsBoundAccount(std::wstring_view account) {
    return !account.empty() && account != L"0";
}

std::wstring BuildRequest(std::wstring_view function) {
    return L"<root>" + Element(L"function", function) + L"</root>";
}

// para goes in unescaped because it usually carries an already-built FASTPARA fragment. Plain text
// must be escaped by the caller, as SaveLanPwd does.
std::wstring BuildParaRequest(std::wstring_view function, std::wstring_view para) {
    return L"<root>" + Element(L"function", function) + Element(L"para", para) + L"</root>";
}

// Only the url is escaped; the function name is a literal from the request namespace.
std::wstring BuildUrlRequest(std::wstring_view function, std::wstring_view url) {
    return L"<root>" + Element(L"function", function) + Element(L"url", EscapeXml(url)) +
           L"</root>";
}

std::wstring BuildFunctionIdRequest(std::wstring_view function, std::wstring_view functionId) {
    return L"<root>" + Element(L"function", function) +
           Element(L"functionID", EscapeXml(functionId)) + L"</root>";
}

// A start request always sends STARTTIME and ENDTIME as 0. Only the rate, password and upload rate
// vary.
std::wstring BuildStartFastPara(std::int64_t rate, std::wstring_view dialPass,
                                std::int64_t upRate) {
    return FastPara(Element(L"FASTRATE", Number(rate)) + L"<STARTTIME>0</STARTTIME>" +
                    L"<ENDTIME>0</ENDTIME>" + Element(L"DIALPASS", EscapeXml(dialPass)) +
                    Element(L"FASTUPRATE", Number(upRate)));
}

std::wstring BuildStopFastPara() {
    return FastPara(L"<ENDTIME>0</ENDTIME><DIALPASS></DIALPASS>");
}

// Here the password is an empty CDATA section, while a stop request sends an empty DIALPASS
// element.
std::wstring BuildYuYueStopPara(std::int64_t minutes) {
    return FastPara(Element(L"ENDTIME", Number(minutes)) + Element(L"DIALPASS", WrapCData({})));
}

namespace request {
std::wstring GetNewFastStatu() {
    return BuildRequest(L"Fast_GetNewFastStatu");
}
std::wstring StartFast(std::int64_t rate, std::wstring_view dialPass, std::int64_t upRate) {
    return BuildParaRequest(L"Fast_StartFast", BuildStartFastPara(rate, dialPass, upRate));
}
std::wstring StopFast() {
    return BuildParaRequest(L"Fast_StopFast", BuildStopFastPara());
}
std::wstring YuYueStopFast(std::int64_t minutes) {
    return BuildParaRequest(L"Fast_YuYueStopFast", BuildYuYueStopPara(minutes));
}
std::wstring UnYuYueStopFast() {
    // Passing an empty para still emits "<para></para>", unlike BuildRequest, which has no para
    // element.
    return BuildParaRequest(L"Fast_UnYuYueStopFast", {});
}
std::wstring GetFastProduct() {
    return BuildRequest(L"Fast_GetFastProduct");
}
std::wstring GetProductInfo() {
    return BuildRequest(L"Fast_GetProductInfo");
}
std::wstring GetUserInfo() {
    return BuildRequest(L"JOV_GetUserInfo");
}
std::wstring GetUID() {
    return BuildRequest(L"JOV_GetUID");
}
std::wstring GetLan() {
    return BuildRequest(L"JOV_GetLan");
}
std::wstring GetLanType() {
    return BuildRequest(L"JOV_GetLanType");
}
std::wstring GetNetType() {
    return BuildParaRequest(L"JOV_GetNetType", {});
}
std::wstring CallLogin() {
    return BuildRequest(L"JOV_CallLogin");
}
std::wstring OpenLink(std::wstring_view url) {
    return BuildUrlRequest(L"JOV_OpenLink", url);
}
std::wstring GetLanPwd() {
    return BuildRequest(L"Client_GetLanPwd");
}
std::wstring SaveLanPwd(std::wstring_view password) {
    return BuildParaRequest(L"Client_SaveLanPwd", EscapeXml(password));
}
std::wstring DoFunction(std::wstring_view functionId) {
    return BuildFunctionIdRequest(L"DoFunction", functionId);
}
}  // namespace request

// Every status field is overwritten from the reply. login and maxTest are true only when their
// value reads as 1, and accountBound is derived from the new account.
void ReadStatusReply(std::wstring_view reply, UserStatus& user) {
    CJOVXmlDoc doc;
    doc.Load(reply);
    auto text = [&](const wchar_t* path) { return doc.GetValue(path); };
    auto number = [&](const wchar_t* path) { return WToI(doc.GetValue(path)); };
    user.login = number(L"/STATU/LOGIN") == 1;
    user.account = text(L"/STATU/ACCOUNT");
    user.accountBound = IsBoundAccount(user.account);
    user.lanType = number(L"/STATU/LANTYPE");
    user.dialStatu = number(L"/STATU/DIALSTATU");
    user.FastStatu = number(L"/STATU/FASTSTATU");
    user.requestStatu = number(L"/STATU/REQUESTSTATU");
    user.waitCount = number(L"/STATU/WAITCOUNT");
    user.fastRate = number(L"/STATU/FASTRATE");
    user.fastTime = number(L"/STATU/FASTTIME");
    user.lastFastTime = number(L"/STATU/LASTFASTTIME");
    user.startTime = text(L"/STATU/STARTTIME");
    user.stopTime = text(L"/STATU/STOPTIME");
    user.serverTime = text(L"/STATU/SERVERTIME");
    user.maxTest = number(L"/STATU/MAXTEST") == 1;
    user.errorMsg = text(L"/STATU/ERRORMSG");
}

// account is taken from /INFO/LAN, replacing what ReadStatusReply read from /STATU/ACCOUNT.
// accountBound keeps the value the last status reply gave it.
void ReadUserInfoReply(std::wstring_view reply, UserStatus& user) {
    CJOVXmlDoc doc;
    doc.Load(reply);
    auto number = [&](const wchar_t* path) { return WToI(doc.GetValue(path)); };
    user.uid = number(L"/INFO/UID");
    user.realRate = number(L"/INFO/REALRATE");
    user.realRateText = FormatRate(user.realRate);
    user.nickName = doc.GetValue(L"/INFO/NICKNAME");
    user.headImg = doc.GetValue(L"/INFO/HEADIMG");
    user.mark = number(L"/INFO/MARK");
    user.account = doc.GetValue(L"/INFO/LAN");
    user.markRank = number(L"/INFO/MARKRANK");
    user.level = number(L"/INFO/LEVEL");
    user.totalExperience = number(L"/INFO/TOTALEXPERIENCE");
    user.currentExperience = number(L"/INFO/CURRENTEXPERIENCE");
}

bool ReadProductReply(std::wstring_view reply, UserStatus& user) {
    // The list is cleared before parsing, so a reply that fails to load or whose status is not
    // "true" (in any case) leaves no products and returns false.
    user.products.clear();
    CJOVXmlDoc doc;
    if (!doc.Load(reply) || !EqualsNoCase(doc.GetValue(L"/root/status"), L"true")) {
        return false;
    }
    user.realRate = WToI(doc.GetValue(L"/root/RealRate"));
    user.realRateText = FormatRate(user.realRate);
    // One walk over the list, and no more products than a panel could show.
    const auto rows = doc.GetAttributes(L"/root/listTisuRate/tisuRate",
                                        {L"tisuRateDesc", L"effectiveTimes", L"limited",
                                         L"usedTimes", L"tisuUpRateDesc", L"productName"},
                                        kMaxProducts);
    // The columns of each row follow the order of the attribute names above, so row[0] is
    // tisuRateDesc and row[5] is productName.
    for (const auto& row : rows) {
        FastProduct product;
        product.rate = WToI(row[0]);
        product.rateText = FormatRate(product.rate);
        product.effectiveTimes = WToI(row[1]);
        product.effectiveText = FormatMinutes(product.effectiveTimes);
        product.limited = WToI(row[2]);
        product.usedTimes = WToI(row[3]);
        product.upRate = WToI(row[4]);
        product.upRateText = FormatRate(product.upRate);
        product.productName = row[5];
        user.products.push_back(std::move(product));
    }
    return true;
}

std::wstring NotificationName(std::wstring_view text) {
    CJOVXmlDoc doc;
    // Text that does not load as XML gives an empty name, which matches no table entry and so
    // classifies as Other.
    if (!doc.Load(text)) {
        return {};
    }
    return doc.GetValue(L"/root/function");
}

Notification ClassifyNotification(std::wstring_view text) {
    const std::wstring name = NotificationName(text);
    struct Entry {
        const wchar_t* name;
        Notification kind;
    };
    static const Entry kTable[] = {
        {L"Release", Notification::Release},
        {L"Resize", Notification::Resize},
        {L"JOVFast_RefreshFastStatu", Notification::RefreshFastStatu},
        {L"JOVFast_RefreshUserInfo", Notification::RefreshUserInfo},
        {L"JOV_OnLoginBack", Notification::LoginBack},
        {L"JOV_RefershUserFastProduct", Notification::RefreshProducts},
    };
    // The first matching entry wins, with ASCII case ignored, so "resize" also gives Resize.
    for (const auto& entry : kTable) {
        if (EqualsNoCase(name, entry.name)) {
            return entry.kind;
        }
    }
    return Notification::Other;
}

std::wstring FormatRate(std::int64_t bitsPerSecond) {
    // Integer division truncates. 1048575 gives "1023K", 1048576 gives "1M", and 3500000 gives
    // "3M". Negative values take the K branch.
    if (bitsPerSecond < 1048576) {
        return std::to_wstring(bitsPerSecond / 1024) + L"K";
    }
    return std::to_wstring(bitsPerSecond / 1024 / 1024) + L"M";
}

std::wstring FormatMinutes(int minutes) {
    // 45 gives "45分", 120 gives "2小时", and 135 gives "2小时15分".
    if (minutes < 60) {
        return std::to_wstring(minutes) + L"分";
    }
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest > 0) {
        return std::to_wstring(hours) + L"小时" + std::to_wstring(rest) + L"分";
    }
    return std::to_wstring(hours) + L"小时";
}

}  // namespace plugin
