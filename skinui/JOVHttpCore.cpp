/*
 * Holds the pieces of the HTTP client that do not touch WinINet: header text, path escaping, event
 * names, charset lookup, Content-Length parsing, the directories a download needs, and the body
 * read loop. ReadJOVHttpBody reaches the network, the owner and the destination only through the
 * read, progress and sink callbacks of JOVHttpBodyReader, and it reports how the read ended as a
 * JOVHttpReadEnd.
 */
#include "JOVHttpCore.h"

#include <algorithm>
#include <cwctype>
#include <limits>

namespace skinui {

std::wstring BuildJOVHttpHeaders(std::wstring_view charsetName, std::wstring_view extraHeaders) {
    std::wstring headers = L"Content-Type: application/x-www-form-urlencoded;charset=";
    headers += charsetName;
    headers += L"\r\nAccept: */*\r\n";
    // The three spaces are what the servers have always received.
    headers += L"Accept-Language:   zh-cn\r\n";
    // extraHeaders is appended unchanged after the fixed lines.
    headers += extraHeaders;
    return headers;
}

// Printable ASCII other than space passes through, '%' included, so escapes already in the URL
// survive. Everything else is UTF-8 encoded and percent-escaped: space gives %20 and U+00E9 gives
// 0xC3 0xA9, written %C3%A9.
std::wstring EscapeJOVHttpPath(std::wstring_view path) {
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    auto putByte = [&](unsigned b) {
        out += L'%';
        out += kHex[(b >> 4) & 0xF];
        out += kHex[b & 0xF];
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        char32_t c = path[i];
        if (c > 0x20 && c < 0x7F) {
            out += static_cast<wchar_t>(c);
            continue;
        }
        // A high and low surrogate pair combine into one code point: 0xD83D 0xDE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
            path[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate is encoded as U+FFFD.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            putByte(c);
        } else if (c < 0x800) {
            putByte(0xC0 | (c >> 6));
            putByte(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            putByte(0xE0 | (c >> 12));
            putByte(0x80 | ((c >> 6) & 0x3F));
            putByte(0x80 | (c & 0x3F));
        } else {
            putByte(0xF0 | (c >> 18));
            putByte(0x80 | ((c >> 12) & 0x3F));
            putByte(0x80 | ((c >> 6) & 0x3F));
            putByte(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring JOVHttpDoneEventName(std::uintptr_t address) {
    // The decimal address makes the name differ between live requests; address 4096 gives
    // "i4096DTE".
    return L"i" + std::to_wstring(address) + L"DTE";
}

// Case-insensitive: "GBK" and "gbk" both give 936, and an empty or unknown name gives the
// fallback.
unsigned JOVHttpCodePageForCharset(std::wstring_view charsetName, unsigned fallback) {
    std::wstring name(charsetName);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (name == L"gb2312" || name == L"gbk" || name == L"gb18030" || name == L"cp936") {
        return 936;
    }
    if (name == L"utf-8" || name == L"utf8") {
        return 65001;
    }
    return fallback;
}

// Surrounding spaces and tabs are ignored; any other non-digit, a sign included, or a value past
// the int64 range gives 0, the same as no header. "  1234\t" gives 1234, "12a" gives 0.
std::int64_t ParseJOVHttpContentLength(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return 0;
        }
        const int digit = c - '0';
        // Tested before multiplying, so value * 10 + digit can never overflow.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return 0;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Returns every directory below the root, outermost first, for the caller to create in order:
// "C:\a\b\f.txt" gives "C:\a" and "C:\a\b". A path with no separator gives none.
std::vector<std::wstring> JOVHttpDirectoriesFor(std::wstring_view filePath) {
    auto isSep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    std::vector<std::wstring> dirs;
    std::size_t last = filePath.find_last_of(L"\\/");
    if (last == std::wstring_view::npos) {
        return dirs;
    }
    std::wstring_view dirPart = filePath.substr(0, last);

    // Skip the root: "C:", "\\server\share", or a leading separator.
    std::size_t pos = 0;
    if (dirPart.size() >= 2 && dirPart[1] == L':') {
        pos = 2;
    } else if (dirPart.size() >= 2 && isSep(dirPart[0]) && isSep(dirPart[1])) {
        pos = 2;
        for (int part = 0; part < 2 && pos < dirPart.size(); ++part) {
            while (pos < dirPart.size() && !isSep(dirPart[pos])) {
                ++pos;
            }
            if (part == 0 && pos < dirPart.size()) {
                ++pos;
            }
        }
    }
    while (pos <= dirPart.size()) {
        // Repeated separators are skipped, so "C:\a\\b" gives "C:\a" and "C:\a\\b".
        while (pos < dirPart.size() && isSep(dirPart[pos])) {
            ++pos;
        }
        if (pos >= dirPart.size()) {
            break;
        }
        std::size_t end = pos;
        while (end < dirPart.size() && !isSep(dirPart[end])) {
            ++end;
        }
        dirs.emplace_back(dirPart.substr(0, end));
        pos = end;
    }
    return dirs;
}

bool AppendJOVHttpText(std::string& bytes, const char* data, std::size_t size) {
    // Written as a subtraction so that bytes.size() + size cannot wrap; the caller starts from an
    // empty string, so bytes.size() never exceeds the limit.
    if (size > kJOVHttpTextMax - bytes.size()) {
        return false;
    }
    bytes.append(data, size);
    return true;
}

JOVHttpReadEnd ReadJOVHttpBody(const JOVHttpBodyReader& reader, std::size_t pieceSize,
                               std::int64_t contentLength, const std::atomic<int>& keepReading,
                               std::atomic<std::int64_t>& received) {
    // Reads repeat until a piece is full or a read returns 0 bytes, so the sink sees whole pieces
    // except for the last one.
    std::vector<char> piece(pieceSize);
    received = 0;
    for (;;) {
        std::size_t filled = 0;
        while (filled < pieceSize) {
            if (!keepReading) {
                return JOVHttpReadEnd::kCancelled;
            }
            std::size_t got = 0;
            if (!reader.read(piece.data() + filled, pieceSize - filled, got)) {
                // A read that fails after removal has cleared keepReading counts as cancelled, not
                // as a failure.
                return keepReading ? JOVHttpReadEnd::kFailed : JOVHttpReadEnd::kCancelled;
            }
            if (got == 0) {
                break;
            }
            filled += got;
        }
        if (!keepReading) {
            return JOVHttpReadEnd::kCancelled;
        }
        const std::int64_t total = received + static_cast<std::int64_t>(filled);
        // Reported before the sink runs. With 4096-byte pieces and a 10000-byte body the reports
        // are 4096, 8192, 10000, 10000; with an 8192-byte body they are 4096, 8192, 8192.
        reader.progress(total);
        if (filled > 0 && !reader.sink(piece.data(), filled)) {
            return JOVHttpReadEnd::kSinkFailed;
        }
        received = total;
        if (filled < pieceSize) {
            // The body has ended: the empty read that ended it is reported
            // too, with the same total, one report per read as owners count.
            if (filled > 0) {
                reader.progress(total);
            }
            break;
        }
    }
    // A body shorter or longer than its announced length is truncated: 10000 announced and 9000
    // received gives kTruncated. Without a length any total counts as complete.
    if (contentLength > 0 && received != contentLength) {
        return JOVHttpReadEnd::kTruncated;
    }
    return JOVHttpReadEnd::kComplete;
}

}  // namespace skinui
