// Builds small ZIP archives in memory for the tests, with entry names given
// as raw bytes (so a test can store a GBK name) and chosen flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skinui::test {

struct ZipInput {
    std::string name;  // raw bytes as stored in the archive
    std::string data;
    bool utf8Flag = false;  // general purpose bit 11
    std::uint32_t externalAttributes = 0;
    bool stored = false;                     // no compression: the data appears verbatim
    std::uint32_t dosDateTime = 0x52A86C20;  // 2021-05-08 13:33:00
};

std::vector<unsigned char> BuildZip(const std::vector<ZipInput>& entries);

// Flips one byte inside the first occurrence of `data` in the archive.
void CorruptData(std::vector<unsigned char>& archive, const std::string& data);

// Marks every entry as encrypted (general purpose flag bit 0) in the local
// headers and the central directory, as an archive made with a password.
void MarkEncrypted(std::vector<unsigned char>& archive);

// Breaks the signature of the central directory header of entry `index`,
// so that the header cannot be read.
void BreakCentralHeader(std::vector<unsigned char>& archive, int index);

// Makes entry `index` declare `size` uncompressed bytes in its local and
// central headers, whatever its data holds.
void DeclareUncompressedSize(std::vector<unsigned char>& archive, int index, std::uint32_t size);

// Bytes of a file, or empty.
std::vector<unsigned char> ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace skinui::test
