/*
 * Reads one request text from the plug-in into a HostRequest, marking it malformed with a reason
 * instead of failing. ParseRequest first checks the exact framing as text, so the function name
 * and raw parameter value are known even when the XML is bad. It then parses the whole text with
 * pugixml and checks that the value stayed inside its one element. A parameter is either text or,
 * for para only, one FASTPARA block of text-only fields; NotificationText builds the framing of a
 * request without a parameter.
 */
#include "HostRequest.h"

#include <pugixml.hpp>

#include <array>

namespace hoststub {

namespace {

constexpr std::string_view kOpen = "<root><function>";
constexpr std::string_view kFunctionClose = "</function>";
constexpr std::string_view kRootClose = "</root>";

struct ParamTag {
    ParamKind kind;
    std::string_view name;
};
constexpr std::array<ParamTag, 3> kParamTags{{
    {ParamKind::Para, "para"},
    {ParamKind::Url, "url"},
    {ParamKind::FunctionId, "functionID"},
}};

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Character data of `node`'s children; false when one of them is anything
// but text or CDATA.
bool TextOnly(pugi::xml_node node, std::string* out) {
    out->clear();
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) {
            return false;
        }
        *out += child.value();
    }
    return true;
}

// The parser leaves an unknown reference such as a bare "&" as text; XML
// does not, and a plug-in that forgets to escape a value must show here.
bool BareAmpersand(std::string_view text) {
    static constexpr std::string_view kCdataOpen = "<![CDATA[";
    for (size_t i = 0; i < text.size(); ++i) {
        // CDATA sections are skipped whole, since an & inside them is plain text.
        if (text.substr(i, kCdataOpen.size()) == kCdataOpen) {
            size_t end = text.find("]]>", i + kCdataOpen.size());
            if (end == std::string_view::npos) return false;  // the parser reports it
            i = end + 2;
            continue;
        }
        if (text[i] != '&') continue;
        // The nearest later ';' ends the reference, so "a & b;" yields " b" and is rejected.
        size_t semi = text.find(';', i);
        if (semi == std::string_view::npos) return true;
        std::string_view ref = text.substr(i + 1, semi - i - 1);
        if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "quot" || ref == "apos") continue;
        bool hex = ref.size() > 2 && ref[0] == '#' && ref[1] == 'x';
        size_t digits = hex ? 2 : 1;
        // For "&#x;" the reference "#x" is too short to be hex, so one digit is required after
        // '#'; 'x' is not one, so the text is rejected, while "&#x41;" passes.
        if (ref.size() <= digits || ref[0] != '#') return true;
        for (size_t k = digits; k < ref.size(); ++k) {
            char c = ref[k];
            bool ok = (c >= '0' && c <= '9') ||
                      (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (!ok) return true;
        }
    }
    return false;
}

// The request is taken by value, so what was read before the fault, such as the function name,
// stays in the result.
HostRequest Malformed(HostRequest r, std::string why) {
    r.malformed = true;
    r.error = std::move(why);
    return r;
}

}  // namespace

const char* ParamKindName(ParamKind kind) {
    switch (kind) {
        case ParamKind::Para:
            return "para";
        case ParamKind::Url:
            return "url";
        case ParamKind::FunctionId:
            return "functionID";
        case ParamKind::None:
            break;
    }
    return "none";
}

// A linear scan in which the first field of that name wins; an absent field gives an empty text.
std::string HostRequest::Field(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

HostRequest ParseRequest(std::string_view text) {
    HostRequest r;
    // The prefix must match byte for byte, so whitespace or an XML declaration before <root> makes
    // the request malformed.
    if (text.substr(0, kOpen.size()) != kOpen) {
        return Malformed(r, "does not start with <root><function>");
    }
    size_t nameEnd = text.find(kFunctionClose, kOpen.size());
    if (nameEnd == std::string_view::npos) {
        return Malformed(r, "no </function>");
    }
    r.function = std::string(text.substr(kOpen.size(), nameEnd - kOpen.size()));
    if (r.function.empty()) {
        return Malformed(r, "empty function name");
    }
    for (char c : r.function) {
        if (!IsNameChar(c)) {
            return Malformed(r, "function name with a character other than letters, digits, _");
        }
    }
    std::string_view rest = text.substr(nameEnd + kFunctionClose.size());
    std::string_view paramName;
    // With only </root> left, the request has no parameter and its kind stays None.
    if (rest != kRootClose) {
        for (const ParamTag& tag : kParamTags) {
            std::string open = "<" + std::string(tag.name) + ">";
            std::string close = "</" + std::string(tag.name) + ">" + std::string(kRootClose);
            // Both tags are matched only at the ends, so rawValue is the exact text between them
            // with entities unexpanded; for "<para>a&amp;b</para></root>" it is "a&amp;b".
            if (rest.size() >= open.size() + close.size() && rest.substr(0, open.size()) == open &&
                rest.substr(rest.size() - close.size()) == close) {
                r.kind = tag.kind;
                paramName = tag.name;
                r.rawValue =
                    std::string(rest.substr(open.size(), rest.size() - open.size() - close.size()));
                break;
            }
        }
        if (r.kind == ParamKind::None) {
            return Malformed(r,
                             "after </function>: neither </root> nor one para, url or "
                             "functionID element closing the root");
        }
    }

    // The framing matched; the whole text must also be well-formed, with the
    // parameter element's content inside that one element.
    pugi::xml_document doc;
    std::string owned(text);
    pugi::xml_parse_result parsed = doc.load_buffer(
        owned.data(), owned.size(), pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata,
        pugi::encoding_utf8);
    if (!parsed) {
        return Malformed(r, std::string("not well-formed XML: ") + parsed.description() +
                                " at offset " + std::to_string(parsed.offset));
    }
    if (BareAmpersand(text)) {
        return Malformed(r, "not well-formed XML: an & that starts no reference");
    }
    pugi::xml_node root = doc.child("root");
    std::vector<pugi::xml_node> children(root.children().begin(), root.children().end());
    // Framing alone cannot see a value such as "x</para><para>y", which closes and reopens the
    // element; the parse then finds three children under root instead of two.
    size_t expected = r.kind == ParamKind::None ? 1 : 2;
    if (children.size() != expected || children[0].type() != pugi::node_element ||
        (expected == 2 && (children[1].type() != pugi::node_element ||
                           std::string_view(children[1].name()) != paramName))) {
        return Malformed(r, "the value breaks out of its element");
    }
    if (r.kind == ParamKind::None) {
        r.malformed = false;
        return r;
    }
    pugi::xml_node param = children[1];
    // An empty element has no children and reads as an empty text; entities and CDATA are already
    // expanded here.
    if (TextOnly(param, &r.text)) {
        r.malformed = false;
        return r;
    }
    pugi::xml_node block = param.first_child();
    // Only para may hold an element, and then exactly one, named FASTPARA.
    if (r.kind != ParamKind::Para || std::string_view(block.name()) != "FASTPARA" ||
        block.next_sibling()) {
        return Malformed(r, std::string("unexpected element in ") + std::string(paramName));
    }
    r.hasBlock = true;
    for (pugi::xml_node field : block.children()) {
        std::string value;
        if (field.type() != pugi::node_element || !TextOnly(field, &value)) {
            return Malformed(r, "FASTPARA holds something other than text-only elements");
        }
        // Fields keep document order, and duplicates stay as separate entries.
        r.fields.emplace_back(field.name(), value);
    }
    r.malformed = false;
    return r;
}

std::string NotificationText(std::string_view function) {
    // Builds the framing that ParseRequest reads as a call without a parameter.
    return "<root><function>" + std::string(function) + "</function></root>";
}

}  // namespace hoststub
