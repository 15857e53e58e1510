// ZIP archives from untrusted bytes: opening, listing and extracting to
// memory must fail cleanly on anything.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "JOVZipReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CJOVZipReader zip;
    if (!zip.OpenMemory(std::vector<unsigned char>(data, data + size))) {
        return 0;
    }
    JOVZipEntryInfo info;
    std::vector<unsigned char> bytes;
    for (int i = 0; i < zip.GetCount() && i < 64; ++i) {
        if (zip.GetEntryInfo(i, info) && info.uncompressedSize < (1u << 20)) {
            zip.ExtractToMemory(i, bytes);
        }
    }
    return 0;
}
