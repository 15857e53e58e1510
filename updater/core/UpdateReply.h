// The update server's version reply: which fields the updater reads and what
// it decides from them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "PackageSignature.h"

namespace updater {

using Sha256Digest = std::array<std::uint8_t, 32>;

struct UpdateReply {
    std::wstring newVersion;  // /ROOT/CQN/MAIN/@VER
    // /ROOT/CQN/SERVER/@URL, else the current URL; the current URL too when
    // the reply's value may not be stored (IsStorableConfigValue).
    std::wstring serverUrlToStore;
    std::wstring packageUrl;   // /ROOT/CQN/MAIN/@FILEURL
    std::wstring packagePath;  // /ROOT/CQN/MAIN/@PATH, "[APP_PATH]" not yet expanded
    // MAIN carries a non-empty SHA256 attribute: the package must match
    // `digest`. A
    // value that is not 64 hex digits leaves digestValid false, and then no
    // package can match.
    bool hasDigest = false;
    bool digestValid = false;
    Sha256Digest digest{};
    // MAIN carries a non-empty SIGNATURE attribute; `signatureValid` when it
    // is 128 hex digits, the Ed25519 signature of the package.
    bool hasSignature = false;
    bool signatureValid = false;
    Ed25519Signature signature{};
};

// Reads the reply text. False when it is not a well-formed XML document.
// `currentServerUrl` is what SERVER_URL keeps when the reply has no SERVER
// element.
bool ReadUpdateReply(std::wstring_view text, std::wstring_view currentServerUrl,
                     UpdateReply& reply);

// Exactly 2 * bytes.size() hex digits (either case) into `bytes`; false for
// anything else, and `bytes` is then unspecified.
bool ParseHex(std::wstring_view text, std::span<std::uint8_t> bytes);

// 64 hex digits (either case) as a digest; false for anything else.
bool ParseSha256Hex(std::wstring_view text, Sha256Digest& digest);

}  // namespace updater
