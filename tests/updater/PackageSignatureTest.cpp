// The package signature check against real files, with keys and signatures
// made here by libsodium, the way signpkg makes them.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "PackageSignature.h"
#include "TempDir.h"
#include "UpdateReply.h"
#include "ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace updater;

// One libsodium Ed25519 key pair. The public half is what CheckPackageSignature is given as a
// built-in key, and the secret half is used only for signing here.
struct KeyPair {
    Ed25519PublicKey publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
};

// Each call makes a fresh random pair, so the release and other keys in the fixture differ.
// sodium_init returns 0 or 1 on success and -1 on failure, which is why the check only asks for a
// result that is not negative.
KeyPair MakeKeyPair() {
    EXPECT_GE(sodium_init(), 0);
    KeyPair pair;
    crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data());
    return pair;
}

// Ed25519ph, fed in uneven pieces as a reader of the file would.
std::wstring SignHex(const KeyPair& pair, const std::vector<unsigned char>& bytes) {
    // The multi-part crypto_sign_init/update/final API gives Ed25519ph, which signs a prehash of
    // the streamed bytes; that is the scheme the checker expects.
    crypto_sign_state state;
    crypto_sign_init(&state);
    // This uses 1000-byte pieces with a shorter last one. For the 204817-byte package that is 204
    // full pieces and one of 817 bytes, so the split differs from the checker's 64 KiB reads and
    // the result must not depend on how the bytes were split.
    for (std::size_t at = 0; at < bytes.size(); at += 1000) {
        crypto_sign_update(&state, bytes.data() + at,
                           std::min<std::size_t>(1000, bytes.size() - at));
    }
    Ed25519Signature signature{};
    crypto_sign_final_create(&state, signature.data(), nullptr, pair.secretKey.data());
    // 64 signature bytes need 128 hex digits plus the null that sodium_bin2hex writes. The wstring
    // takes exactly the 128 digits, which are lower case.
    char hex[2 * 64 + 1];
    sodium_bin2hex(hex, sizeof hex, signature.data(), signature.size());
    return std::wstring(hex, hex + 128);
}

// Plain Ed25519 over the bytes themselves: a different scheme.
std::wstring SignPlainHex(const KeyPair& pair, const std::vector<unsigned char>& bytes) {
    // crypto_sign_detached signs the message itself in one step. A signature made this way with
    // the right key must still fail a check that expects Ed25519ph.
    Ed25519Signature signature{};
    crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(),
                         pair.secretKey.data());
    char hex[2 * 64 + 1];
    sodium_bin2hex(hex, sizeof hex, signature.data(), signature.size());
    return std::wstring(hex, hex + 128);
}

// Builds the smallest reply with MAIN inside ROOT/CQN. A null pointer leaves out SIGNATURE, while
// a pointer to an empty string writes an empty attribute. The reply must parse, or the test fails
// here.
UpdateReply ReplyWith(const std::wstring* signature) {
    std::wstring text = L"<ROOT><CQN><MAIN VER=\"2\"";
    if (signature) {
        text += L" SIGNATURE=\"" + *signature + L"\"";
    }
    text += L"/></CQN></ROOT>";
    UpdateReply reply;
    EXPECT_TRUE(ReadUpdateReply(text, L"", reply));
    return reply;
}

// towupper turns the digits a to f into A to F and leaves 0 to 9 alone, so the result is still the
// same 128-digit signature.
std::wstring Upper(std::wstring text) {
    for (auto& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

class PackageSignatureTest : public ::testing::Test {
protected:
    // Each test gets the same deterministic bytes freshly written to update.zip, so a test that
    // rewrites the file does not affect the next one.
    void SetUp() override {
        // Larger than the reader's 64 KiB chunk, not a multiple of it.
        package_.resize(200 * 1024 + 17);
        for (std::size_t i = 0; i < package_.size(); ++i) {
            // The i / 251 term shifts the i * 7 pattern every 251 bytes, so the content does not
            // simply repeat every 256 bytes.
            package_[i] = static_cast<unsigned char>(i * 7 + i / 251);
        }
        path_ = (temp_.Path() / "update.zip").wstring();
        ASSERT_TRUE(skinui::test::WriteFileBytes((temp_.Path() / "update.zip").string(), package_));
    }

    skinui::test::TempDir temp_;
    std::vector<unsigned char> package_;
    std::wstring path_;
    KeyPair release_ = MakeKeyPair();
    KeyPair other_ = MakeKeyPair();
};

TEST_F(PackageSignatureTest, Cases) {
    const std::wstring good = SignHex(release_, package_);
    const std::wstring byOther = SignHex(other_, package_);
    const std::wstring plain = SignPlainHex(release_, package_);
    auto changed = package_;
    // Flipping the low bit of the middle byte gives bytes that the release key then signs
    // properly. That signature belongs to different content, so it must not verify the file on
    // disk.
    changed[package_.size() / 2] ^= 0x01;
    const std::wstring ofChanged = SignHex(release_, changed);
    const std::wstring empty;
    // shortSig is one byte short and longSig one byte long. nonHex and spaced keep all 128
    // characters but replace the first digit with a non-hex character.
    const std::wstring shortSig = good.substr(0, 126);
    const std::wstring longSig = good + L"00";
    const std::wstring nonHex = L"g" + good.substr(1);
    const std::wstring spaced = L" " + good.substr(1);
    const std::wstring upper = Upper(good);

    // An empty key list means no key is built in, and the last two cases expect kNotRequired
    // whatever the signature attribute holds, even when it is malformed.
    const std::vector<Ed25519PublicKey> none;
    const std::vector<Ed25519PublicKey> releaseKey{release_.publicKey};
    // The other key comes first, so the check has to try beyond the first key to reach kValid.
    const std::vector<Ed25519PublicKey> otherThenRelease{other_.publicKey, release_.publicKey};
    const std::vector<Ed25519PublicKey> otherKey{other_.publicKey};

    struct Case {
        const char* label;
        const std::wstring* signature;  // null: no attribute
        const std::vector<Ed25519PublicKey>* keys;
        SignatureCheck expected;
    };
    const Case cases[] = {
        {"valid", &good, &releaseKey, SignatureCheck::kValid},
        {"valid, upper case", &upper, &releaseKey, SignatureCheck::kValid},
        {"second of two keys verifies", &good, &otherThenRelease, SignatureCheck::kValid},
        {"missing", nullptr, &releaseKey, SignatureCheck::kMissing},
        {"empty attribute", &empty, &releaseKey, SignatureCheck::kMissing},
        {"made with another key", &byOther, &releaseKey, SignatureCheck::kNoMatch},
        {"key not built in", &good, &otherKey, SignatureCheck::kNoMatch},
        {"of another package", &ofChanged, &releaseKey, SignatureCheck::kNoMatch},
        {"plain Ed25519, not Ed25519ph", &plain, &releaseKey, SignatureCheck::kNoMatch},
        {"short", &shortSig, &releaseKey, SignatureCheck::kMalformed},
        {"long", &longSig, &releaseKey, SignatureCheck::kMalformed},
        {"not hex", &nonHex, &releaseKey, SignatureCheck::kMalformed},
        {"leading space", &spaced, &releaseKey, SignatureCheck::kMalformed},
        {"no key built in, unsigned", nullptr, &none, SignatureCheck::kNotRequired},
        {"no key built in, malformed", &shortSig, &none, SignatureCheck::kNotRequired},
    };
    // Every case reads its reply fresh and checks the same file on disk. The label is streamed so
    // that a failure names its case.
    for (const auto& c : cases) {
        const UpdateReply reply = ReplyWith(c.signature);
        EXPECT_EQ(CheckPackageSignature(path_, reply, *c.keys), c.expected) << c.label;
    }
}

// The reply and keys stay fixed while the file is rewritten, so only the file's contents change
// between checks. The untouched file must verify first, or the kNoMatch results below would prove
// nothing.
TEST_F(PackageSignatureTest, APackageChangedByOneByteNoLongerVerifies) {
    const std::wstring good = SignHex(release_, package_);
    const std::vector<Ed25519PublicKey> keys{release_.publicKey};
    const UpdateReply reply = ReplyWith(&good);
    ASSERT_EQ(CheckPackageSignature(path_, reply, keys), SignatureCheck::kValid);
    // The positions are the first, middle and last bytes: 0, 102408 and 204816 for the 204817-byte
    // package. Flipping the top bit changes each one.
    for (const std::size_t at : {std::size_t{0}, package_.size() / 2, package_.size() - 1}) {
        auto changed = package_;
        changed[at] ^= 0x80;
        ASSERT_TRUE(skinui::test::WriteFileBytes((temp_.Path() / "update.zip").string(), changed));
        EXPECT_EQ(CheckPackageSignature(path_, reply, keys), SignatureCheck::kNoMatch) << at;
    }
    auto longer = package_;
    // One extra zero byte at the end shows that the file's length is part of what is signed, not
    // just its leading bytes.
    longer.push_back(0);
    ASSERT_TRUE(skinui::test::WriteFileBytes((temp_.Path() / "update.zip").string(), longer));
    EXPECT_EQ(CheckPackageSignature(path_, reply, keys), SignatureCheck::kNoMatch);
}

TEST_F(PackageSignatureTest, AMissingPackageIsUnreadable) {
    const std::wstring good = SignHex(release_, package_);
    const std::vector<Ed25519PublicKey> keys{release_.publicKey};
    // The path was never written, so the result is kUnreadable rather than kNoMatch, even with a
    // good signature and the matching key.
    EXPECT_EQ(
        CheckPackageSignature((temp_.Path() / "missing.zip").wstring(), ReplyWith(&good), keys),
        SignatureCheck::kUnreadable);
}

// ParseHex takes exactly two digits for each byte of the target array and accepts either case, as
// "fF" shows. The rejected inputs cover empty, too short, odd length, too long, a non-hex
// character and a space. A zero-length array takes the empty string.
TEST(PackageSignatureHex, ParseHexTakesExactlyTwoDigitsPerByte) {
    std::array<std::uint8_t, 3> bytes{};
    EXPECT_TRUE(ParseHex(L"00fFa9", bytes));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 3>{0x00, 0xff, 0xa9}));
    for (const wchar_t* bad : {L"", L"00ff", L"00ffa", L"00ffa9b0", L"00ffx9", L"00 ff9"}) {
        EXPECT_FALSE(ParseHex(bad, bytes)) << bad;
    }
    std::array<std::uint8_t, 0> none{};
    EXPECT_TRUE(ParseHex(L"", none));
}

}  // namespace
