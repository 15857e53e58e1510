// The envelope of the speed-test server's commands: command URLs, form bodies
// and the XML reply readers every module uses.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "Utf8.h"

namespace tester {

// servlet URL + "?do=" + command.
std::wstring CommandUrl(const std::wstring& servletUrl, const wchar_t* command);

// Form fields "name=value" joined with "&". The value is encoded as
// application/x-www-form-urlencoded does (EncodeFormValue), so a typed "&",
// "=" or "+" reaches the server as the character it is; names are ours and
// are written as they are.
void AppendFormField(std::wstring& body, const std::wstring& name, const std::wstring& text);
// The same for a value that is UTF-8 text already (a JSON document).
void AppendFormFieldUtf8(std::wstring& body, const std::wstring& name, std::string_view utf8);
void AppendFormNumber(std::wstring& body, const std::wstring& name, int number);

// The UTF-8 bytes of `text`, letters, digits and "-._~" kept, a blank as "+",
// every other byte as "%XX" (upper-case hex).
std::wstring EncodeFormValue(const std::wstring& text);
// Appends the encoding of text that is UTF-8 already.
void AppendFormValue(std::wstring& out, std::string_view utf8);

// Parses a UTF-8 reply; false for a null text, a parse error or a document
// without an element. On success `root` is the first element.
bool ParseReplyDocument(const char* text, pugi::xml_document& doc, pugi::xml_node& root);

// Text of the first child element `name` (case-sensitive), decoded from
// UTF-8, without leading and trailing XML white space (servers indent their
// replies); empty when missing or without text. Every reply reader goes
// through it.
std::wstring GetChildText(const pugi::xml_node& root, const char* name);

// GetChildText read as a number: blanks, an optional sign, "0x" + hex digits
// or decimal digits; stops at the first other character, wraps on overflow.
int GetChildInt(const pugi::xml_node& root, const char* name);
int ParseIntLenient(const std::wstring& text);
// The same rule in 64 bits, decimal only.
std::int64_t ParseDecimal64(const std::wstring& text);

// "result" text → code (case-blind); anything unknown, or empty, is 7.
int ResultCodeFromText(const std::wstring& text);

// ASCII letters compared without regard to case.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b);

using norvix::Utf8ToWide;
using norvix::WideToUtf8;

}  // namespace tester
