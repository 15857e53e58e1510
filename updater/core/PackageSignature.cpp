#include "PackageSignature.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

#include "PackageHash.h"
#include "UpdateReply.h"
#include "ZipPlatform.h"

namespace updater {

namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The Ed25519ph state after the whole file; false when it cannot be read.
bool HashFile(const std::wstring& path, crypto_sign_state& state) {
    std::FILE* file = skinui::os::OpenFile(path, "rb");
    if (!file) {
        return false;
    }
    const bool ok = HashPackageStream(file, state);
    std::fclose(file);
    return ok;
}

}  // namespace

SignatureCheck CheckPackageSignature(const std::wstring& packagePath, const UpdateReply& reply,
                                     std::span<const Ed25519PublicKey> keys) {
    if (keys.empty()) {
        return SignatureCheck::kNotRequired;
    }
    if (!reply.hasSignature) {
        return SignatureCheck::kMissing;
    }
    if (!reply.signatureValid) {
        return SignatureCheck::kMalformed;
    }
    // Without a working library nothing can be verified, and nothing passes.
    if (!SodiumReady()) {
        return SignatureCheck::kNoMatch;
    }
    crypto_sign_state hashed;
    if (!HashFile(packagePath, hashed)) {
        return SignatureCheck::kUnreadable;
    }
    for (const Ed25519PublicKey& key : keys) {
        // Verifying finishes the state: each key gets its own copy.
        crypto_sign_state state = hashed;
        if (crypto_sign_final_verify(&state, reply.signature.data(), key.data()) == 0) {
            return SignatureCheck::kValid;
        }
    }
    return SignatureCheck::kNoMatch;
}

}  // namespace updater
