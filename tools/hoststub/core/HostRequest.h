// The stand-in host's reading of one plug-in request, portable.
//
// A request is "<root><function>NAME</function>[PARAM]</root>" with no white
// space between the elements, where PARAM is one of "<para>V</para>",
// "<url>V</url>" or "<functionID>V</functionID>". The reader is strict: any
// other framing, a document that is not well-formed XML (an unescaped "&" or
// "<" in a value), or an unexpected element inside a value makes the request
// malformed, with the reason in `error`.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hoststub {

enum class ParamKind { None, Para, Url, FunctionId };

// "none", "para", "url" or "functionID".
const char* ParamKindName(ParamKind kind);

struct HostRequest {
    bool malformed = true;
    std::string error;     // why it is malformed; empty otherwise
    std::string function;  // the function name
    ParamKind kind = ParamKind::None;
    std::string rawValue;  // the parameter element's content exactly as sent
    std::string text;      // its character data: entities decoded, CDATA unwrapped
    // The boost parameter block ("<FASTPARA>" with one element per field), in
    // the order sent, each value decoded like `text`.
    bool hasBlock = false;
    std::vector<std::pair<std::string, std::string>> fields;

    // The decoded value of the block field `name`; empty when absent.
    std::string Field(std::string_view name) const;
};

// Reads a request given as UTF-8.
HostRequest ParseRequest(std::string_view utf8);

// The notification text the host sends for `function`.
std::string NotificationText(std::string_view function);

}  // namespace hoststub
