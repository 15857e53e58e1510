// The parts of the engine's HTTP client that need no Windows calls: message
// and status numbers, the fixed request texts, how a body is read in pieces
// and counted, and the download target's directories.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skinui {

// Posted to the owner window: wParam status, lParam the request.
inline constexpr unsigned kJOVHttpMsgComplete = 1525;
// Posted to the owner window: wParam bytes received so far, lParam the request.
inline constexpr unsigned kJOVHttpMsgProgress = 1526;

// wParam of kJOVHttpMsgComplete.
enum JOVHttpStatus : int {
    kJOVHttpOk = 0,
    kJOVHttpBadUrl = 1,
    kJOVHttpSessionFailed = 2,
    kJOVHttpThreadFailed = 4,
    kJOVHttpConnectFailed = 5,
    kJOVHttpOpenRequestFailed = 6,
    kJOVHttpSendFailed = 7,
    kJOVHttpNotOk = 8,
    kJOVHttpReadFailed = 10,
    kJOVHttpCreateFileFailed = 11,
};

inline constexpr std::size_t kJOVHttpTextPiece = 127;
// The longest text reply kept in memory; a longer one fails the request
// (kJOVHttpReadFailed). Downloads to files are not limited.
inline constexpr std::size_t kJOVHttpTextMax = std::size_t{1} << 20;
inline constexpr std::size_t kJOVHttpDownloadPiece = 1023;

inline constexpr wchar_t kJOVHttpUserAgent[] = L"REREVOZIDAR";
// Result of a download whose target file could not be created.
inline constexpr wchar_t kJOVHttpCreateFileFailedText[] = L"下载文件时创建文件失败";

// How a program's text requests declare and decode their bodies.
struct JOVHttpTextSettings {
    const wchar_t* charsetName;  // sent in the Content-Type header
    unsigned codePage;           // decodes the body
};
// The plug-in declares gb2312 but its servers answer in UTF-8.
inline constexpr JOVHttpTextSettings kJOVHttpPluginText{L"gb2312", 65001};
// The update server answers in GB2312.
inline constexpr JOVHttpTextSettings kJOVHttpUpdaterText{L"GB2312", 936};
// Downloads are raw bytes; the code page only matters for a failure text.
inline constexpr unsigned kJOVHttpDownloadCodePage = 65001;
inline constexpr int kJOVHttpDownloadId = 2;

// The request headers: the fixed Content-Type, Accept and Accept-Language
// lines followed by the caller's extra headers as they stand.
std::wstring BuildJOVHttpHeaders(std::wstring_view charsetName, std::wstring_view extraHeaders);

// A URL path with query as it may stand in a request line: characters that
// cannot (controls, space, DEL, anything beyond ASCII) are percent-encoded
// as UTF-8; everything else, "%xx" escapes included, is kept as written.
std::wstring EscapeJOVHttpPath(std::wstring_view path);

// Name of a request's done event: "i<address>DTE", the address in decimal.
std::wstring JOVHttpDoneEventName(std::uintptr_t address);

// Code page for bytes declared with a charset name (case-insensitive):
// GB2312/GBK/GB18030 → 936, UTF-8 → 65001, anything else → fallback.
unsigned JOVHttpCodePageForCharset(std::wstring_view charsetName, unsigned fallback);

// A Content-Length header value as a number; 0 when absent, malformed or
// beyond 63 bits.
std::int64_t ParseJOVHttpContentLength(std::string_view text);

// The directories to create, outermost first, so that a file can be written
// at `filePath`: every prefix ending before a separator ("\" or "/") of the
// directory part, skipping a drive ("C:"), a UNC server and share
// ("\\server\share") and empty components. A path without a directory part
// gives none.
std::vector<std::wstring> JOVHttpDirectoriesFor(std::wstring_view filePath);

// How reading a body ended.
enum class JOVHttpReadEnd {
    kComplete,    // the server's end of data, with the announced length
    kFailed,      // a read failed
    kTruncated,   // the connection ended before the announced Content-Length
    kSinkFailed,  // the bytes could not be stored (a download's write)
    kCancelled,   // keepReading was cleared
};

struct JOVHttpBodyReader {
    // Reads up to `size` bytes into `buffer`, sets `read`; false on failure.
    // A read of 0 bytes is the end of the body.
    std::function<bool(char* buffer, std::size_t size, std::size_t& read)> read;
    // Called once per piece with the bytes received so far, this piece
    // included (the final empty piece too).
    std::function<void(std::int64_t received)> progress;
    // Stores one piece; false when it could not be stored.
    std::function<bool(const char* data, std::size_t size)> sink;
};

// A text reply's sink: appends the piece to `bytes`; false, storing nothing,
// when `bytes` would grow beyond kJOVHttpTextMax.
bool AppendJOVHttpText(std::string& bytes, const char* data, std::size_t size);

// Reads a body piece by piece. A piece is filled until it holds `pieceSize`
// bytes or the body ends, so progress advances in whole pieces whatever
// sizes the network delivers; after the last data piece comes one report
// of the same total for the empty piece that ends the body. `received` holds
// the bytes read so far throughout. contentLength > 0 is the announced
// length: a body that ends short of it is kTruncated.
JOVHttpReadEnd ReadJOVHttpBody(const JOVHttpBodyReader& reader, std::size_t pieceSize,
                               std::int64_t contentLength, const std::atomic<int>& keepReading,
                               std::atomic<std::int64_t>& received);

}  // namespace skinui
