// The Ed25519ph state of an update package's bytes. update.exe's check and
// the signing tool both read a package through this, so that what is signed
// and what is verified cannot drift apart.
#pragma once

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace updater {

// A fresh Ed25519ph state fed with the rest of `file`; false on a read error.
inline bool HashPackageStream(std::FILE* file, crypto_sign_state& state) {
    crypto_sign_init(&state);
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        crypto_sign_update(&state, buffer.data(), n);
        if (n < buffer.size()) {
            return !std::ferror(file);
        }
    }
}

}  // namespace updater
