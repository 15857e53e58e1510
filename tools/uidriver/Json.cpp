#include "Json.h"

namespace uidriver {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendCodePoint(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
        cp = kReplacement;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Calls `sink` with each code point of `text`, joining surrogate pairs when
// wchar_t is a UTF-16 unit.
template <typename Sink>
void ForEachCodePoint(std::wstring_view text, Sink sink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            c &= 0xFFFF;
            if (IsHighSurrogate(c) && i + 1 < text.size()) {
                const auto next = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (IsLowSurrogate(next)) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                    ++i;
                }
            }
        }
        sink(c);
    }
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](char32_t cp) { AppendCodePoint(out, cp); });
    return out;
}

std::string JsonString(std::wstring_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    ForEachCodePoint(text, [&out](char32_t cp) {
        switch (cp) {
            case U'"':
                out += "\\\"";
                break;
            case U'\\':
                out += "\\\\";
                break;
            case U'\b':
                out += "\\b";
                break;
            case U'\f':
                out += "\\f";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\t':
                out += "\\t";
                break;
            default:
                if (cp < 0x20) {
                    out += "\\u00";
                    out += kHex[cp >> 4];
                    out += kHex[cp & 0xF];
                } else {
                    AppendCodePoint(out, cp);
                }
        }
    });
    out += '"';
    return out;
}

std::string HexHandle(std::uint64_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), kHex[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

JsonObject& JsonObject::Text(std::string_view key, std::wstring_view value) {
    return Member(key, JsonString(value));
}

JsonObject& JsonObject::Handle(std::string_view key, std::uint64_t value) {
    return Member(key, '"' + HexHandle(value) + '"');
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    return Member(key, value ? "true" : "false");
}

JsonObject& JsonObject::Number(std::string_view key, std::int64_t value) {
    return Member(key, std::to_string(value));
}

JsonObject& JsonObject::Object(std::string_view key, const JsonObject& value) {
    return Member(key, value.Str());
}

std::string JsonObject::Str() const {
    return "{" + body_ + "}";
}

JsonObject& JsonObject::Member(std::string_view key, std::string_view rawValue) {
    if (!body_.empty()) {
        body_ += ',';
    }
    body_ += '"';
    body_ += key;
    body_ += "\":";
    body_ += rawValue;
    return *this;
}

}  // namespace uidriver
