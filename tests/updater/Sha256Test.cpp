/*
 * Checks CSha256 against fixed digests, fed both whole and in uneven pieces, and checks
 * Sha256OfFile on a written file and on a missing one. Expected digests are written as hex and
 * turned into bytes by ParseSha256Hex, so a bad hex literal fails inside FromHex rather than
 * passing silently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Sha256.h"
#include "TempDir.h"
#include "UpdateReply.h"
#include "ZipBuilder.h"

namespace {

using namespace updater;

// Returns an all-zero digest when the hex does not parse, and records that as a test failure, so a
// bad literal can't match by chance.
Sha256Digest FromHex(const wchar_t* hex) {
    Sha256Digest digest{};
    EXPECT_TRUE(ParseSha256Hex(hex, digest)) << hex;
    return digest;
}

struct HashCase {
    std::string input;
    const wchar_t* hex;
};

TEST(Sha256, KnownDigests) {
    const HashCase cases[] = {
        {"", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         L"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         L"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Lengths around the padding boundary.
        {std::string(55, 'x'), L"d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), L"04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), L"7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto& c : cases) {
        CSha256 whole;
        whole.Update(c.input.data(), c.input.size());
        EXPECT_EQ(whole.Finish(), FromHex(c.hex)) << c.input.size();
        // Fed in uneven pieces, the digest is the same.
        CSha256 pieces;
        // Piece sizes run 1, 4, 13, 40, 24, 73, 26, 79 and so on, always between 1 and 97, so
        // pieces cross block and padding boundaries at varying points. The min clips the last
        // piece. For the empty input the loop never runs and Finish works on nothing.
        for (std::size_t at = 0, step = 1; at < c.input.size();
             at += step, step = step * 3 % 97 + 1) {
            pieces.Update(c.input.data() + at, std::min(step, c.input.size() - at));
        }
        EXPECT_EQ(pieces.Finish(), FromHex(c.hex)) << c.input.size();
    }
}

TEST(Sha256, OfAFileAndOfAMissingFile) {
    skinui::test::TempDir dir;
    const auto path = dir.Path() / "package.zip";
    ASSERT_TRUE(skinui::test::WriteFileBytes(path.string(), {'a', 'b', 'c'}));
    Sha256Digest digest{};
    ASSERT_TRUE(Sha256OfFile(path.wstring(), digest));
    EXPECT_EQ(digest, FromHex(L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Only the return value is checked for the missing file; the digest left behind by the failed
    // call is not looked at.
    EXPECT_FALSE(Sha256OfFile((dir.Path() / "missing.zip").wstring(), digest));
}

}  // namespace
