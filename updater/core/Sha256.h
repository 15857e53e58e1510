// SHA-256 (FIPS 180-4) of a byte stream, fed in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "UpdateReply.h"

namespace updater {

class CSha256 {
public:
    CSha256();
    void Update(const void* data, std::size_t size);
    // The digest of everything fed so far; the object is spent afterwards.
    Sha256Digest Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

// The digest of a whole file; false when it cannot be read.
bool Sha256OfFile(const std::wstring& path, Sha256Digest& digest);

}  // namespace updater
