// Small JSON writer for uidriver's output. Portable: no Windows headers, so it
// can be unit-tested on any host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace uidriver {

// Converts UTF-16 (Windows) or UTF-32 (elsewhere) text to UTF-8. Unpaired
// surrogates, which window texts can legitimately contain, become U+FFFD.
std::string ToUtf8(std::wstring_view text);

// A quoted JSON string literal holding `text`.
std::string JsonString(std::wstring_view text);

// "0x" followed by lowercase hex digits, the form in which uidriver prints
// and accepts window handles.
std::string HexHandle(std::uint64_t value);

// Builds one JSON object, keeping members in insertion order. The member
// adders have distinct names on purpose: an overload set taking bool and
// std::wstring_view would silently send string literals to the bool one.
class JsonObject {
public:
    JsonObject& Text(std::string_view key, std::wstring_view value);
    JsonObject& Handle(std::string_view key, std::uint64_t value);  // as HexHandle
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Number(std::string_view key, std::int64_t value);
    JsonObject& Object(std::string_view key, const JsonObject& value);

    std::string Str() const;

private:
    JsonObject& Member(std::string_view key, std::string_view rawValue);

    std::string body_;
};

}  // namespace uidriver
