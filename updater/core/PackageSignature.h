// The update package's origin: an Ed25519 signature (the "ph" variant, over
// the SHA-512 of the whole file) made with the release's secret key, checked
// against the public keys built into the updater.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace updater {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

struct UpdateReply;

enum class SignatureCheck {
    kNotRequired,  // no key is built in: the signature is not looked at
    kValid,        // one of the keys verifies the reply's signature of the file
    kMissing,      // the reply carries no SIGNATURE
    kMalformed,    // SIGNATURE is not 128 hex digits
    kNoMatch,      // no key verifies the signature of the file
    kUnreadable,   // the package file cannot be read
};

// Several keys are accepted so that a key can be replaced: a build that knows
// the old and the new key installs packages signed with either.
SignatureCheck CheckPackageSignature(const std::wstring& packagePath, const UpdateReply& reply,
                                     std::span<const Ed25519PublicKey> keys);

}  // namespace updater
