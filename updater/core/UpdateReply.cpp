/*
 * Turns the server's XML reply into an UpdateReply and parses the hex fields it carries.
 * ReadUpdateReply reads each value under /ROOT/ plus the region key, falling back to empty text or
 * the current server URL, and passes the SHA256 and SIGNATURE attributes to ParseHex, which reads
 * them through HexValue one digit at a time.
 */
#include "UpdateReply.h"

#include "JOVXmlDoc.h"
#include "UpdaterText.h"

namespace updater {

namespace {

// -1 marks any character that is not a hex digit, so ParseHex can reject it.
int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

bool ParseHex(std::wstring_view text, std::span<std::uint8_t> bytes) {
    // The length is checked first, so every index read below is in range; a 32-byte digest needs
    // exactly 64 characters.
    if (text.size() != bytes.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // The high digit comes first: "0aFF" gives the bytes 0x0A and 0xFF.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

bool ParseSha256Hex(std::wstring_view text, Sha256Digest& digest) {
    return ParseHex(text, digest);
}

bool ReadUpdateReply(std::wstring_view text, std::wstring_view currentServerUrl,
                     UpdateReply& reply) {
    // Reset first, so a reply that fails to load leaves every field at its default.
    reply = UpdateReply{};
    CJOVXmlDoc doc;
    if (!doc.Load(text)) {
        return false;
    }
    const std::wstring region = std::wstring(L"/ROOT/") + kRegionKey;
    reply.newVersion = doc.GetValue(region + L"/MAIN/@VER", 0, L"");
    reply.serverUrlToStore = doc.GetValue(region + L"/SERVER/@URL", 0, currentServerUrl);
    if (!IsStorableConfigValue(reply.serverUrlToStore)) {
        reply.serverUrlToStore = currentServerUrl;
    }
    reply.packageUrl = doc.GetValue(region + L"/MAIN/@FILEURL", 0, L"");
    reply.packagePath = doc.GetValue(region + L"/MAIN/@PATH", 0, L"");
    // An empty attribute reads like an absent one: no digest to check.
    const std::wstring digestText = doc.GetValue(region + L"/MAIN/@SHA256", 0, L"");
    reply.hasDigest = !digestText.empty();
    reply.digestValid = reply.hasDigest && ParseSha256Hex(digestText, reply.digest);
    const std::wstring signatureText = doc.GetValue(region + L"/MAIN/@SIGNATURE", 0, L"");
    reply.hasSignature = !signatureText.empty();
    reply.signatureValid = reply.hasSignature && ParseHex(signatureText, reply.signature);
    return true;
}

}  // namespace updater
