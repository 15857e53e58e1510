// signpkg: makes the release's signing key and signs update packages with it
// (a host tool of the build machine, never shipped).
//
//   signpkg keygen SECRET_FILE PUBLIC_FILE   a new key pair; refuses to overwrite
//   signpkg pubkey SECRET_FILE               prints the public key (64 hex digits)
//   signpkg sign SECRET_FILE PACKAGE         prints the signature (128 hex digits)
//   signpkg verify PUBLIC_HEX PACKAGE SIGNATURE_HEX
//                                            exit 0 when the signature is valid, else 1
//
// Signatures are Ed25519ph (libsodium's crypto_sign_init/update/final_*) over
// the whole file, which is what update.exe checks.
//
// The secret key file is text, created with mode 0600:
//   # Norvix update signing key (Ed25519). Keep it secret.
//   ed25519-seed <64 hex digits: the 32-byte seed>
// Lines starting with "#" and empty lines are ignored. The public key file
// holds the 64 hex digits of the public key and a line feed.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PackageHash.h"

namespace {

constexpr char kSeedTag[] = "ed25519-seed";

struct KeyPair {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    ~KeyPair() { sodium_memzero(secretKey, sizeof secretKey); }
};

std::string ToHex(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.resize(size * 2);
    return hex;
}

// Exactly `size` bytes as 2 * size hex digits, either case.
bool FromHex(const std::string& hex, unsigned char* bytes, std::size_t size) {
    if (hex.size() != size * 2) {
        return false;
    }
    std::size_t written = 0;
    const char* end = nullptr;
    return sodium_hex2bin(bytes, size, hex.c_str(), hex.size(), nullptr, &written, &end) == 0 &&
           written == size && end == hex.c_str() + hex.size();
}

bool ReadSecretKey(const char* path, KeyPair& keys) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "signpkg: cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::string line;
    std::string seedHex;
    int seeds = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string tag, value, rest;
        fields >> tag >> value;
        if (tag != kSeedTag || value.empty() || (fields >> rest)) {
            seeds = -1;
            break;
        }
        seedHex = value;
        ++seeds;
    }
    unsigned char seed[crypto_sign_SEEDBYTES];
    const bool ok = seeds == 1 && FromHex(seedHex, seed, sizeof seed);
    sodium_memzero(seedHex.data(), seedHex.size());
    sodium_memzero(line.data(), line.size());
    if (!ok) {
        std::fprintf(stderr, "signpkg: %s is not a signing key file (one line \"%s <64 hex>\")\n",
                     path, kSeedTag);
        return false;
    }
    crypto_sign_seed_keypair(keys.publicKey, keys.secretKey, seed);
    sodium_memzero(seed, sizeof seed);
    return true;
}

// Writes `text` to a new file `path` with `mode`; fails when it exists.
bool WriteNewFile(const char* path, const std::string& text, mode_t mode) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) {
        std::fprintf(stderr, "signpkg: cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "signpkg: cannot write %s: %s\n", path, std::strerror(errno));
        ::unlink(path);
    }
    return ok;
}

// The Ed25519ph state after the whole file.
bool HashFile(const char* path, crypto_sign_state& state) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "signpkg: cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    const bool ok = updater::HashPackageStream(file, state);
    std::fclose(file);
    if (!ok) {
        std::fprintf(stderr, "signpkg: error reading %s\n", path);
    }
    return ok;
}

int KeyGen(const char* secretPath, const char* publicPath) {
    struct stat info {};
    for (const char* path : {secretPath, publicPath}) {
        if (::lstat(path, &info) == 0) {
            std::fprintf(stderr, "signpkg: %s exists; not overwritten\n", path);
            return 1;
        }
    }
    unsigned char seed[crypto_sign_SEEDBYTES];
    randombytes_buf(seed, sizeof seed);
    KeyPair keys;
    crypto_sign_seed_keypair(keys.publicKey, keys.secretKey, seed);
    std::string secretText = "# Norvix update signing key (Ed25519). Keep it secret.\n";
    secretText += std::string(kSeedTag) + " " + ToHex(seed, sizeof seed) + "\n";
    sodium_memzero(seed, sizeof seed);
    const bool secretOk = WriteNewFile(secretPath, secretText, 0600);
    sodium_memzero(secretText.data(), secretText.size());
    if (!secretOk) {
        return 1;
    }
    const std::string publicHex = ToHex(keys.publicKey, sizeof keys.publicKey);
    if (!WriteNewFile(publicPath, publicHex + "\n", 0644)) {
        ::unlink(secretPath);
        return 1;
    }
    std::printf("%s\n", publicHex.c_str());
    return 0;
}

int PubKey(const char* secretPath) {
    KeyPair keys;
    if (!ReadSecretKey(secretPath, keys)) {
        return 1;
    }
    std::printf("%s\n", ToHex(keys.publicKey, sizeof keys.publicKey).c_str());
    return 0;
}

int Sign(const char* secretPath, const char* packagePath) {
    KeyPair keys;
    crypto_sign_state state;
    if (!ReadSecretKey(secretPath, keys) || !HashFile(packagePath, state)) {
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES];
    if (crypto_sign_final_create(&state, signature, nullptr, keys.secretKey) != 0) {
        std::fprintf(stderr, "signpkg: signing failed\n");
        return 1;
    }
    std::printf("%s\n", ToHex(signature, sizeof signature).c_str());
    return 0;
}

int Verify(const char* publicHex, const char* packagePath, const char* signatureHex) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char signature[crypto_sign_BYTES];
    if (!FromHex(publicHex, publicKey, sizeof publicKey)) {
        std::fprintf(stderr, "signpkg: the public key is not 64 hex digits\n");
        return 1;
    }
    if (!FromHex(signatureHex, signature, sizeof signature)) {
        std::fprintf(stderr, "signpkg: the signature is not 128 hex digits\n");
        return 1;
    }
    crypto_sign_state state;
    if (!HashFile(packagePath, state)) {
        return 1;
    }
    if (crypto_sign_final_verify(&state, signature, publicKey) != 0) {
        std::fprintf(stderr, "signpkg: the signature does not verify\n");
        return 1;
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: signpkg keygen SECRET_FILE PUBLIC_FILE\n"
                 "       signpkg pubkey SECRET_FILE\n"
                 "       signpkg sign SECRET_FILE PACKAGE\n"
                 "       signpkg verify PUBLIC_HEX PACKAGE SIGNATURE_HEX\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        std::fprintf(stderr, "signpkg: libsodium cannot start\n");
        return 1;
    }
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 4) {
        return KeyGen(argv[2], argv[3]);
    }
    if (command == "pubkey" && argc == 3) {
        return PubKey(argv[2]);
    }
    if (command == "sign" && argc == 4) {
        return Sign(argv[2], argv[3]);
    }
    if (command == "verify" && argc == 5) {
        return Verify(argv[2], argv[3], argv[4]);
    }
    return Usage();
}
