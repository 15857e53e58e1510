// UTF-8 output that does not depend on the console code page.
#pragma once

#include <string_view>

namespace uidriver {

// Write UTF-8 bytes unchanged to a pipe or file; on an interactive console
// the text is written as UTF-16 so it displays correctly too.
void WriteStdout(std::string_view utf8);
void WriteStderr(std::string_view utf8);

// `text` plus a newline.
void PrintLine(std::string_view utf8);
void PrintLine(std::wstring_view text);
void PrintErrorLine(std::wstring_view text);

}  // namespace uidriver
