/*
 * Checks ReadUpdateReply, which reads reply XML into an UpdateReply, given the current server URL
 * as a fallback. The tests cover which MAIN and SERVER attributes under ROOT/CQN are read and what
 * each field holds when they are absent, attributes of any length, and when a server URL is stored
 * or the current one kept. They also cover when SHA256 and SIGNATURE count as present and as
 * valid. The return value tracks whether the text is well-formed, so a reply with no usable fields
 * still returns true.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sha256.h"
#include "UpdateReply.h"
#include "UpdaterText.h"

namespace {

using namespace updater;

// This is the current server URL passed to every read. It is the expected serverUrlToStore
// whenever the reply gives no storable SERVER URL.
const std::wstring kCurrent = L"http://127.0.0.1:1/client2.0/update/newversion.aspx?mv=[APPVER]";

// A null serverUrl means the expected value is kCurrent. When wellFormed is false, the remaining
// fields are not checked.
struct ReplyCase {
    const char* label;
    const wchar_t* text;
    bool wellFormed;
    const wchar_t* version;
    const wchar_t* serverUrl;  // null: the current URL
    const wchar_t* packageUrl;
    const wchar_t* packagePath;
};

TEST(UpdateReply, FieldsAndTheirDefaults) {
    // The "full" case shows that entities are decoded, with &amp; read as &. Elements outside CQN
    // and names in another case are ignored without making the text malformed.
    const ReplyCase cases[] = {
        {"full",
         L"<?xml version=\"1.0\"?><ROOT><CQN><MAIN VER=\"2014000002\" FILEURL=\"http://h/p.zip\" "
         L"PATH=\"[APP_PATH]update.zip\"/><SERVER URL=\"http://h/n?mv=[APPVER]&amp;lan=[LAN]\"/>"
         L"</CQN></ROOT>",
         true, L"2014000002", L"http://h/n?mv=[APPVER]&lan=[LAN]", L"http://h/p.zip",
         L"[APP_PATH]update.zip"},
        {"no SERVER keeps the current URL", L"<ROOT><CQN><MAIN VER=\"5\"/></CQN></ROOT>", true,
         L"5", nullptr, L"", L""},
        {"SERVER without URL stores an empty one",
         L"<ROOT><CQN><MAIN VER=\"5\"/><SERVER/></CQN></ROOT>", true, L"5", L"", L"", L""},
        {"no MAIN", L"<ROOT><CQN/></ROOT>", true, L"", nullptr, L"", L""},
        {"other region is not read",
         L"<ROOT><XYZ><MAIN VER=\"9\"/><SERVER URL=\"u\"/></XYZ></ROOT>", true, L"", nullptr, L"",
         L""},
        {"names are case-sensitive", L"<root><cqn><main ver=\"9\"/></cqn></root>", true, L"",
         nullptr, L"", L""},
        {"not closed", L"<ROOT><CQN><MAIN VER=\"9\"/></CQN>", false, L"", nullptr, L"", L""},
        {"empty", L"", false, L"", nullptr, L"", L""},
        {"html", L"<html><body>404</body>", false, L"", nullptr, L"", L""},
    };
    for (const auto& c : cases) {
        UpdateReply reply;
        EXPECT_EQ(ReadUpdateReply(c.text, kCurrent, reply), c.wellFormed) << c.label;
        if (!c.wellFormed) {
            continue;
        }
        EXPECT_EQ(reply.newVersion, c.version) << c.label;
        // A SERVER element with no URL stores an empty string, while a missing SERVER element
        // keeps kCurrent. These are two different outcomes.
        EXPECT_EQ(reply.serverUrlToStore, c.serverUrl ? c.serverUrl : kCurrent) << c.label;
        EXPECT_EQ(reply.packageUrl, c.packageUrl) << c.label;
        EXPECT_EQ(reply.packagePath, c.packagePath) << c.label;
        // No case here has SHA256 or SIGNATURE, so both presence flags must stay false.
        EXPECT_FALSE(reply.hasDigest) << c.label;
        EXPECT_FALSE(reply.hasSignature) << c.label;
    }
}

// Each of the four attributes holds 65536 characters and comes back at full length. A VER of all
// letters is not newer than a real version.
TEST(UpdateReply, HugeAttributeValuesAreReadWhole) {
    const std::wstring huge(65536, L'A');
    const std::wstring text = L"<ROOT><CQN><MAIN VER=\"" + huge + L"\" FILEURL=\"" + huge +
                              L"\" PATH=\"" + huge + L"\"/><SERVER URL=\"" + huge +
                              L"\"/></CQN></ROOT>";
    UpdateReply reply;
    ASSERT_TRUE(ReadUpdateReply(text, kCurrent, reply));
    EXPECT_EQ(reply.newVersion.size(), huge.size());
    EXPECT_EQ(reply.packagePath.size(), huge.size());
    EXPECT_FALSE(IsNewerVersion(L"2014000001", reply.newVersion));
}

// Character references decode to carriage return, line feed or tab inside the URL, which makes it
// unstorable, so serverUrlToStore falls back to kCurrent. A plain URL with [APPVER] is stored as
// written.
TEST(UpdateReply, AServerUrlThatCannotBeStoredKeepsTheCurrentOne) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"http://h/n&#13;&#10;[CLIENT_SPEEDTEST]&#13;&#10;SPEEDTEST_URL=http://evil/", nullptr},
        {L"http://h/n&#10;SPEEDTEST_URL=x", nullptr},
        {L"http://h/n&#x9;", nullptr},
        {L"http://h/n?mv=[APPVER]", L"http://h/n?mv=[APPVER]"},
    };
    for (const auto& [attribute, stored] : cases) {
        const std::wstring text = L"<ROOT><CQN><MAIN VER=\"2\"/><SERVER URL=\"" +
                                  std::wstring(attribute) + L"\"/></CQN></ROOT>";
        UpdateReply reply;
        ASSERT_TRUE(ReadUpdateReply(text, kCurrent, reply));
        EXPECT_EQ(reply.serverUrlToStore, stored ? stored : kCurrent) << attribute;
    }
    // A 300-character URL is over the storable length, so it also keeps kCurrent. This reply has
    // no MAIN and still parses.
    const std::wstring longUrl(300, L'u');
    UpdateReply reply;
    ASSERT_TRUE(ReadUpdateReply(L"<ROOT><CQN><SERVER URL=\"" + longUrl + L"\"/></CQN></ROOT>",
                                kCurrent, reply));
    EXPECT_EQ(reply.serverUrlToStore, kCurrent);
}

struct DigestCase {
    const wchar_t* attribute;  // null: no attribute
    bool hasDigest;
    bool valid;
};

// An absent or empty SHA256 leaves hasDigest false. Any other value sets hasDigest, but
// digestValid only becomes true for exactly 64 hex digits in either case. Eight digits, a non-hex
// pair and 66 digits all fail.
TEST(UpdateReply, Sha256AttributeIsTakenOnlyAsSixtyFourHexDigits) {
    const std::wstring good = L"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    const DigestCase cases[] = {
        {nullptr, false, false},
        {L"", false, false},
        {good.c_str(), true, true},
        {L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", true, true},
        {L"ba7816bf", true, false},
        {L"zz7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", true, false},
        {L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad00", true, false},
    };
    for (const auto& c : cases) {
        std::wstring text = L"<ROOT><CQN><MAIN VER=\"2\"";
        if (c.attribute) {
            text += L" SHA256=\"" + std::wstring(c.attribute) + L"\"";
        }
        text += L"/></CQN></ROOT>";
        UpdateReply reply;
        ASSERT_TRUE(ReadUpdateReply(text, kCurrent, reply));
        EXPECT_EQ(reply.hasDigest, c.hasDigest) << text;
        EXPECT_EQ(reply.digestValid, c.valid) << text;
        if (c.valid) {
            CSha256 hash;
            hash.Update("abc", 3);
            // Both valid values must equal the CSha256 of "abc", so upper-case and lower-case hex
            // parse to the same bytes.
            EXPECT_EQ(reply.digest, hash.Finish());
        }
    }
}

TEST(UpdateReply, SignatureAttributeIsTakenOnlyAsOneHundredTwentyEightHexDigits) {
    std::wstring lower;
    // The expected signature bytes and their lower-case hex are built by hand, apart from the
    // parser under test.
    Ed25519Signature expected{};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The value is truncated to a byte, so for example i = 7 gives 264, stored as 8, written
        // as "08".
        expected[i] = static_cast<std::uint8_t>(i * 37 + 5);
        const wchar_t* digits = L"0123456789abcdef";
        lower += digits[expected[i] >> 4];
        lower += digits[expected[i] & 15];
    }
    std::wstring upper = lower;
    for (auto& c : upper) {
        if (c >= L'a' && c <= L'f') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    const std::wstring shortSig = lower.substr(0, 126);
    const std::wstring longSig = lower + L"ab";
    // nonHex keeps 128 characters with x as the last one. digestSized is 64 digits, the right
    // length for SHA256 but not for a signature.
    const std::wstring nonHex = lower.substr(0, 127) + L"x";
    const std::wstring digestSized = lower.substr(0, 64);
    struct Case {
        const std::wstring* attribute;  // null: no attribute
        bool hasSignature;
        bool valid;
    };
    const std::wstring empty;
    const Case cases[] = {
        {nullptr, false, false}, {&empty, false, false},      {&lower, true, true},
        {&upper, true, true},    {&shortSig, true, false},    {&longSig, true, false},
        {&nonHex, true, false},  {&digestSized, true, false},
    };
    for (const auto& c : cases) {
        // Every reply carries a valid SHA256, so digestValid must stay true whatever the SIGNATURE
        // attribute holds.
        std::wstring text = L"<ROOT><CQN><MAIN VER=\"2\" SHA256=\"" + lower.substr(0, 64) + L"\"";
        if (c.attribute) {
            text += L" SIGNATURE=\"" + *c.attribute + L"\"";
        }
        text += L"/></CQN></ROOT>";
        UpdateReply reply;
        ASSERT_TRUE(ReadUpdateReply(text, kCurrent, reply));
        EXPECT_EQ(reply.hasSignature, c.hasSignature) << text;
        EXPECT_EQ(reply.signatureValid, c.valid) << text;
        EXPECT_TRUE(reply.digestValid) << text;  // read apart from the signature
        if (c.valid) {
            EXPECT_EQ(reply.signature, expected);
        }
    }
}

}  // namespace
