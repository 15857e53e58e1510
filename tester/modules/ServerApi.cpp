/*
 * Supplies the parts of the server protocol that all modules share. It builds command URLs and
 * form bodies, where fields are appended one by one and every value is encoded through
 * AppendFormValue's per-byte table. It also reads XML replies: ParseReplyDocument finds the root
 * element, GetChildText extracts a trimmed child text, and the lenient number readers and
 * ResultCodeFromText interpret that text.
 */
#include "modules/ServerApi.h"

#include <utf8.h>

#include <cstring>
#include <cwctype>
#include <iterator>

namespace tester {

std::wstring CommandUrl(const std::wstring& servletUrl, const wchar_t* command) {
    return servletUrl + L"?do=" + command;
}

void AppendFormField(std::wstring& body, const std::wstring& name, const std::wstring& text) {
    AppendFormFieldUtf8(body, name, WideToUtf8(text));
}

void AppendFormFieldUtf8(std::wstring& body, const std::wstring& name, std::string_view utf8) {
    // The separator goes only between fields, so the first field opens the body with nothing
    // before it.
    if (!body.empty()) {
        body += L'&';
    }
    body += name;
    body += L'=';
    AppendFormValue(body, utf8);
}

std::wstring EncodeFormValue(const std::wstring& text) {
    std::wstring out;
    AppendFormValue(out, WideToUtf8(text));
    return out;
}

void AppendFormValue(std::wstring& out, std::string_view utf8) {
    // Each byte's encoding, looked up: a result document runs to megabytes.
    struct Table {
        wchar_t text[256][3];
        unsigned char length[256];
    };
    // The table is built once, on the first call; since C++11, initialising a static local is
    // thread-safe.
    static const Table table = [] {
        static const char kHex[] = "0123456789ABCDEF";
        Table t{};
        for (int c = 0; c < 256; ++c) {
            bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
            // A blank becomes "+", so "a b" encodes as "a+b"; "&" (byte 0x26) takes the other
            // branch and becomes "%26".
            if (kept || c == ' ') {
                t.text[c][0] = c == ' ' ? L'+' : static_cast<wchar_t>(c);
                t.length[c] = 1;
            } else {
                t.text[c][0] = L'%';
                t.text[c][1] = static_cast<wchar_t>(kHex[c >> 4]);
                t.text[c][2] = static_cast<wchar_t>(kHex[c & 0x0F]);
                t.length[c] = 3;
            }
        }
        return t;
    }();
    // The first pass adds up the output length so that the string is resized only once; the second
    // pass writes in place.
    std::size_t length = 0;
    for (unsigned char c : utf8) {
        length += table.length[c];
    }
    std::size_t at = out.size();
    out.resize(at + length);
    wchar_t* to = out.data() + at;
    for (unsigned char c : utf8) {
        const wchar_t* from = table.text[c];
        to[0] = from[0];
        // A one-character entry copies only its first character, and the write position then moves
        // on by the entry's length.
        if (table.length[c] == 3) {
            to[1] = from[1];
            to[2] = from[2];
        }
        to += table.length[c];
    }
}

void AppendFormNumber(std::wstring& body, const std::wstring& name, int number) {
    AppendFormField(body, name, std::to_wstring(number));
}

bool ParseReplyDocument(const char* text, pugi::xml_document& doc, pugi::xml_node& root) {
    // root is reset first, so it is empty on every failure path.
    root = pugi::xml_node();
    if (!text) {
        return false;
    }
    // The length comes from strlen, so the text must end with a null, and anything after an
    // embedded null is ignored.
    pugi::xml_parse_result parsed =
        doc.load_buffer(text, std::strlen(text), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        return false;
    }
    root = doc.document_element();
    return static_cast<bool>(root);
}

std::wstring GetChildText(const pugi::xml_node& root, const char* name) {
    // A missing child gives an empty text rather than a null pointer, so the view is always valid.
    std::string_view text = root.child(name).text().get();
    constexpr std::string_view kXmlSpace = " \t\r\n";
    std::size_t first = text.find_first_not_of(kXmlSpace);
    if (first == std::string_view::npos) {
        return std::wstring();
    }
    std::size_t last = text.find_last_not_of(kXmlSpace);
    // For " 12\n", first is 1 and last is 2, which gives "12".
    return Utf8ToWide(text.substr(first, last - first + 1));
}

namespace {

template <typename Unsigned>
Unsigned ReadNumber(const std::wstring& text, bool allowHex, bool* negative) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<std::wint_t>(text[i]))) {
        ++i;
    }
    *negative = false;
    // Only one sign is taken, so "--5" is negative with no digits and reads as 0.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        *negative = text[i] == L'-';
        ++i;
    }
    Unsigned value = 0;
    // "0x" followed by no digits reads as 0; a lone "0" does not meet this test and is read as
    // decimal 0.
    if (allowHex && i + 1 < text.size() && text[i] == L'0' &&
        (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        for (i += 2; i < text.size(); ++i) {
            wchar_t c = text[i];
            unsigned digit;
            if (c >= L'0' && c <= L'9') {
                digit = static_cast<unsigned>(c - L'0');
            } else if (c >= L'a' && c <= L'f') {
                digit = static_cast<unsigned>(c - L'a' + 10);
            } else if (c >= L'A' && c <= L'F') {
                digit = static_cast<unsigned>(c - L'A' + 10);
            } else {
                break;
            }
            // The arithmetic is unsigned, so overflow wraps, which is defined behaviour.
            value = static_cast<Unsigned>(value * 16 + digit);
        }
    } else {
        for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
            value = static_cast<Unsigned>(value * 10 + static_cast<unsigned>(text[i] - L'0'));
        }
    }
    return value;
}

}  // namespace

int ParseIntLenient(const std::wstring& text) {
    bool negative = false;
    std::uint32_t value = ReadNumber<std::uint32_t>(text, true, &negative);
    if (negative) {
        // "-5" reads as 5, and 0u - 5 gives 0xFFFFFFFB, which converts to -5 as an int.
        value = 0u - value;
    }
    return static_cast<int>(value);
}

std::int64_t ParseDecimal64(const std::wstring& text) {
    bool negative = false;
    std::uint64_t value = ReadNumber<std::uint64_t>(text, false, &negative);
    if (negative) {
        // 0u is promoted to 64 bits here, so the negation wraps in 64 bits.
        value = 0u - value;
    }
    return static_cast<std::int64_t>(value);
}

int GetChildInt(const pugi::xml_node& root, const char* name) {
    return ParseIntLenient(GetChildText(root, name));
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
    std::size_t i = 0;
    // The loop stops at the end of either string; success needs equal lengths, so "OK" does not
    // match "OK_GuestUser".
    for (; i < a.size() && b[i]; ++i) {
        if (std::towlower(static_cast<std::wint_t>(a[i])) !=
            std::towlower(static_cast<std::wint_t>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && !b[i];
}

int ResultCodeFromText(const std::wstring& text) {
    static const struct {
        const wchar_t* text;
        int code;
    } kCodes[] = {
        {L"OK", 1},           {L"OK_GuestUser", 2},     {L"Err_AuthFail", 3},
        {L"Err_NoRecord", 4}, {L"Err_RegionIsNull", 5}, {L"Err_SystemIsBusy", 6},
    };
    for (const auto& entry : kCodes) {
        if (EqualsNoCase(text, entry.text)) {
            return entry.code;
        }
    }
    // 7 lies outside the codes 1 to 6 in the table, so callers can tell an unknown text from every
    // listed result.
    return 7;
}

}  // namespace tester
