// The installation of a package against real files in a temporary
// directory. Moves go through a file seam that can be told to fail, so
// every point where a replacement can break is reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sodium.h>

#include "PackageInstaller.h"
#include "Sha256.h"
#include "TempDir.h"
#include "ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using skinui::test::BuildZip;
using skinui::test::ZipInput;
using namespace updater;

// Turns the installer's backslash paths into paths std::filesystem can use. On non-Windows builds
// "bin\\a.dll" becomes "bin/a.dll"; on Windows the text is kept as is.
fs::path Native(const std::wstring& path) {
    std::wstring p = path;
#ifndef _WIN32
    for (auto& c : p) {
        if (c == L'\\') c = L'/';
    }
#endif
    return fs::path(p);
}

// Real files, with failures on demand and a record of what was asked.
class TestFiles : public IInstallFiles {
public:
    bool Exists(const std::wstring& path) override { return fs::exists(Native(path)); }
    // Errors are ignored. Success means the directory exists afterwards, so an existing directory
    // counts as success and a file in the way counts as failure.
    bool CreateDirectories(const std::wstring& directory) override {
        std::error_code ec;
        fs::create_directories(Native(directory), ec);
        return fs::is_directory(Native(directory));
    }
    bool Move(const std::wstring& from, const std::wstring& to) override {
        // The count goes up before the failure check, so refused moves are counted too.
        ++moves;
        if (failMove && failMove(from, to)) {
            return false;
        }
        std::error_code ec;
        fs::rename(Native(from), Native(to), ec);
        return !ec;
    }
    // Only records the path, normalised so that it compares equal to the expected sets built from
    // root_. Nothing is deleted.
    void DeleteAtRestart(const std::wstring& path) override {
        deleteAtRestart.insert(Native(path).lexically_normal().string());
    }
    bool Delete(const std::wstring& path) override {
        std::error_code ec;
        // Returns false both on an error and when there was nothing to remove.
        return fs::remove(Native(path), ec);
    }
    // The path is ignored, so every volume reports the same amount of space.
    std::uint64_t FreeBytes(const std::wstring&) override { return freeBytes; }

    // Asked before each rename; returning true makes that move fail without touching the files.
    std::function<bool(const std::wstring& from, const std::wstring& to)> failMove;
    std::set<std::string> deleteAtRestart;
    int moves = 0;
    // The default of UINT64_MAX keeps free space from limiting a test unless that test lowers it.
    std::uint64_t freeBytes = UINT64_MAX;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below `root` (generic relative path → content), leaving out the
// staging directory and the package.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error_code form ends the walk at its first error instead of throwing. The error is
    // reported after the loop.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (rel == "UPDATETEMP") {
            it.disable_recursion_pending();  // its long paths are not part of the installation
        } else if (it->is_regular_file() && rel != "update.zip") {
            files[rel] = ReadText(it->path());
        }
    }
    EXPECT_FALSE(ec) << ec.message();
    return files;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test starts from an installation of Tarvo.exe, bin/a.dll, bin/b.dll and readme.txt below a
// fresh temporary directory.
class PackageInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.Path() / "install";
        fs::create_directories(root_);
        // The installation directory is passed with a trailing separator.
        installDir_ = root_.wstring() + static_cast<wchar_t>(fs::path::preferred_separator);
        // The package lies inside the installation directory, next to the files it replaces.
        package_ = (root_ / "update.zip").wstring();
        WriteText(root_ / "Tarvo.exe", "old host");
        WriteText(root_ / "bin" / "a.dll", "old a");
        WriteText(root_ / "bin" / "b.dll", "old b");
        WriteText(root_ / "readme.txt", "old readme");
    }

    void WritePackage(const std::vector<ZipInput>& entries) {
        const auto bytes = BuildZip(entries);
        ASSERT_TRUE(skinui::test::WriteFileBytes(root_.string() + "/update.zip", bytes));
    }

    // All installs share files_, so any failMove or freeBytes a test sets applies to them.
    InstallReport Install() { return InstallPackage(package_, installDir_, files_); }

    skinui::test::TempDir temp_;
    fs::path root_;
    std::wstring installDir_;
    std::wstring package_;
    TestFiles files_;
};

TEST_F(PackageInstallerTest, ReplacesFilesKeepsOldOnesAndInstallsNewOnes) {
    WritePackage({{"bin/a.dll", "new a"}, {"Tarvo.exe", "new host"}, {"plugins/c.dll", "new c"}});
    const InstallReport report = Install();
    EXPECT_EQ(report.result, InstallResult::kInstalled);
    // The count is 3: the two files replaced and the new plugins/c.dll all count.
    EXPECT_EQ(report.filesReplaced, 3);
    const std::map<std::string, std::string> expected = {
        {"Tarvo.exe", "new host"},    {"Tarvo.exe.old", "old host"}, {"bin/a.dll", "new a"},
        {"bin/a.dll.old", "old a"},   {"bin/b.dll", "old b"},        {"plugins/c.dll", "new c"},
        {"readme.txt", "old readme"},
    };
    EXPECT_EQ(Snapshot(root_), expected);
    // The previous files are deleted at the next restart; a new file had none.
    const std::set<std::string> restart = {(root_ / "bin" / "a.dll.old").string(),
                                           (root_ / "Tarvo.exe.old").string()};
    // Only files that existed before have a ".old" copy, so plugins/c.dll adds no entry.
    EXPECT_EQ(files_.deleteAtRestart, restart);
    EXPECT_FALSE(fs::exists(package_));
    // The staging directory stays, emptied of what was moved.
    EXPECT_TRUE(fs::is_directory(root_ / "UPDATETEMP"));
    EXPECT_TRUE(skinui::test::ListFiles(root_ / "UPDATETEMP").empty());
}

struct MoveFailure {
    const char* label;
    // Fails the move when it returns true.
    std::function<bool(const std::wstring& from, const std::wstring& to)> fails;
};

// Each case breaks a different move. Because every earlier case rolled back and the package was
// deleted, each "before" is the fixture's original state.
TEST_F(PackageInstallerTest, AFailedMoveMovesEveryReplacedFileBack) {
    const MoveFailure cases[] = {
        {"first file cannot be moved aside",
         [](const std::wstring&, const std::wstring& to) { return EndsWith(to, L"a.dll.old"); }},
        {"last file cannot be moved aside",
         [](const std::wstring&, const std::wstring& to) {
             return EndsWith(to, L"readme.txt.old");
         }},
        {"fresh file cannot be moved in",
         [](const std::wstring& from, const std::wstring&) {
             // The staged copy is matched by its UPDATETEMP path. The live readme.txt is also a
             // move source when it is put aside, and it must not be hit here.
             return from.find(L"UPDATETEMP") != std::wstring::npos && EndsWith(from, L"readme.txt");
         }},
        {"a new file cannot be moved in",
         [](const std::wstring& from, const std::wstring&) { return EndsWith(from, L"c.dll"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = Snapshot(root_);
        WritePackage({{"bin/a.dll", "new a"},
                      {"Tarvo.exe", "new host"},
                      {"plugins/c.dll", "new c"},
                      {"readme.txt", "new readme"}});
        files_.failMove = c.fails;
        // Cleared so that the empty check below sees only this case's install.
        files_.deleteAtRestart.clear();
        const InstallReport report = Install();
        EXPECT_EQ(report.result, InstallResult::kReplaceFailed);
        EXPECT_EQ(Snapshot(root_), before);
        // After a rollback, no ".old" file is left waiting for deletion at restart.
        EXPECT_TRUE(files_.deleteAtRestart.empty());
        EXPECT_FALSE(fs::exists(package_));
    }
}

// readme.txt cannot be put aside, and then a.dll.old cannot go back to a.dll. The report must name
// the file left unrestored.
TEST_F(PackageInstallerTest, APutBackThatFailsIsReportedAsSuch) {
    WritePackage({{"bin/a.dll", "new a"}, {"readme.txt", "new readme"}});
    files_.failMove = [](const std::wstring& from, const std::wstring& to) {
        return EndsWith(to, L"readme.txt.old") ||
               (EndsWith(from, L"a.dll.old") && EndsWith(to, L"a.dll"));
    };
    const InstallReport report = Install();
    EXPECT_EQ(report.result, InstallResult::kRollbackFailed);
    EXPECT_TRUE(EndsWith(report.detail, L"a.dll"));
}

struct BadPackage {
    const char* label;
    std::function<std::vector<unsigned char>()> bytes;
    InstallResult result;
};

TEST_F(PackageInstallerTest, BadPackagesLeaveTheInstallationUntouched) {
    const BadPackage cases[] = {
        {"corrupt entry in the middle",
         [] {
             auto zip = BuildZip({{"good.txt", "good"},
                                  {"bin/a.dll", "new a content to corrupt", false, 0, true},
                                  {"bin/b.dll", "new b"}});
             // Damages the stored bytes of the middle entry, after good.txt.
             skinui::test::CorruptData(zip, "new a content to corrupt");
             return zip;
         },
         InstallResult::kExtractFailed},
        {"not an archive",
         [] {
             // A web error page in place of the archive.
             const std::string html = "<html><body>404</body></html>";
             return std::vector<unsigned char>(html.begin(), html.end());
         },
         InstallResult::kNotAnArchive},
        {"empty file", [] { return std::vector<unsigned char>(); }, InstallResult::kNotAnArchive},
        {"truncated archive",
         [] {
             auto zip = BuildZip({{"good.txt", "good"}, {"bin/a.dll", std::string(5000, 'a')}});
             // Cutting the archive in half removes its end, so it is no longer recognised as an
             // archive at all.
             zip.resize(zip.size() / 2);
             return zip;
         },
         InstallResult::kNotAnArchive},
        {"name that cannot be placed",
         [] {
             // "a/.." resolves to a directory, not a file.
             return BuildZip({{"good.txt", "good"}, {"a/..", "x"}});
         },
         InstallResult::kExtractFailed},
        {"device name",
         [] {
             return BuildZip({{"good.txt", "good"}, {"bin/NUL.dll", "x"}});
         },
         InstallResult::kExtractFailed},
        {"header that cannot be read",
         [] {
             auto zip = BuildZip({{"good.txt", "good"}, {"bin/a.dll", "new a"}});
             // Index 1 breaks the second entry's header; the next case breaks the first one, at
             // index 0.
             skinui::test::BreakCentralHeader(zip, 1);
             return zip;
         },
         InstallResult::kExtractFailed},
        {"first header that cannot be read",
         [] {
             auto zip = BuildZip({{"bin/a.dll", "new a"}});
             skinui::test::BreakCentralHeader(zip, 0);
             return zip;
         },
         InstallResult::kExtractFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = Snapshot(root_);
        ASSERT_TRUE(skinui::test::WriteFileBytes(root_.string() + "/update.zip", c.bytes()));
        const InstallReport report = Install();
        EXPECT_EQ(report.result, c.result);
        EXPECT_EQ(Snapshot(root_), before);
        // Every one of these packages is refused before any move.
        EXPECT_EQ(files_.moves, 0);
        EXPECT_FALSE(fs::exists(package_));
    }
}

TEST_F(PackageInstallerTest, DeclaredSizesBeyondTheLimitOrTheFreeSpaceUnpackNothing) {
    struct Case {
        const char* label;
        std::uint32_t declared;  // of bin/a.dll; 0 keeps the real size
        std::uint64_t freeBytes;
    };
    // The entries hold 10 bytes together.
    const Case cases[] = {
        {"one entry beyond 2 GiB", 0xFFFFFFF0u, UINT64_MAX},
        {"more than the free space", 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto zip = BuildZip({{"good.txt", "good"}, {"bin/a.dll", "new a"}, {"z.txt", "z"}});
        if (c.declared) {
            // Index 1 is bin/a.dll, which claims 0xFFFFFFF0 bytes while holding 5.
            skinui::test::DeclareUncompressedSize(zip, 1, c.declared);
        }
        ASSERT_TRUE(skinui::test::WriteFileBytes(root_.string() + "/update.zip", zip));
        files_.freeBytes = c.freeBytes;
        const auto before = Snapshot(root_);
        const InstallReport report = Install();
        EXPECT_EQ(report.result, InstallResult::kTooLarge);
        EXPECT_EQ(Snapshot(root_), before);
        EXPECT_EQ(files_.moves, 0);
        // Refused before anything was unpacked.
        EXPECT_TRUE(skinui::test::ListFiles(root_ / "UPDATETEMP").empty());
        EXPECT_FALSE(fs::exists(package_));
    }
}

// Three entries of 0x40000000 bytes each make 0xC0000000, that is 3 GiB. Free space stays
// unlimited, so only the total can cause the refusal.
TEST_F(PackageInstallerTest, EntriesThatTogetherExceedTheLimitUnpackNothing) {
    auto zip = BuildZip({{"a.bin", "a"}, {"b.bin", "b"}, {"c.bin", "c"}});
    for (int i = 0; i < 3; ++i) {
        skinui::test::DeclareUncompressedSize(zip, i, 0x40000000u);  // 1 GiB each
    }
    ASSERT_TRUE(skinui::test::WriteFileBytes(root_.string() + "/update.zip", zip));
    EXPECT_EQ(Install().result, InstallResult::kTooLarge);
    EXPECT_TRUE(skinui::test::ListFiles(root_ / "UPDATETEMP").empty());
}

TEST_F(PackageInstallerTest, AFailingWriteInTheStagingDirectoryInstallsNothing) {
    // A directory where the unpacked file has to go: its write fails.
    fs::create_directories(root_ / "UPDATETEMP" / "readme.txt");
    WritePackage({{"bin/a.dll", "new a"}, {"readme.txt", "new readme"}});
    const auto before = Snapshot(root_);
    const InstallReport report = Install();
    EXPECT_EQ(report.result, InstallResult::kExtractFailed);
    EXPECT_EQ(Snapshot(root_), before);
    EXPECT_FALSE(fs::exists(package_));
}

// Snapshot skips UPDATETEMP whether it is a file or a directory. The file in the way is therefore
// not part of the comparison.
TEST_F(PackageInstallerTest, AStagingPathThatIsAFileInstallsNothing) {
    WriteText(root_ / "UPDATETEMP", "in the way");
    WritePackage({{"bin/a.dll", "new a"}});
    const auto before = Snapshot(root_);
    EXPECT_EQ(Install().result, InstallResult::kNoStaging);
    EXPECT_EQ(Snapshot(root_), before);
    EXPECT_FALSE(fs::exists(package_));
}

// No package is written, and the check must fail before the staging directory is created.
TEST_F(PackageInstallerTest, AMissingPackageIsAFailureThatTouchesNothing) {
    const auto before = Snapshot(root_);
    EXPECT_EQ(Install().result, InstallResult::kNoPackage);
    EXPECT_EQ(Snapshot(root_), before);
    EXPECT_FALSE(fs::exists(root_ / "UPDATETEMP"));
}

// Every hostile name must be installed inside root_ under a relative form. The checks below find
// x.dll through t.dll at the top level and the UNC name as srv/share/s.dll.
TEST_F(PackageInstallerTest, HostileNamesStayInsideTheInstallation) {
    const std::vector<std::string> hostile = {
        "../../x.dll", "..\\..\\y.dll", "a/../../z.dll", "C:\\w.dll",
        "\\v.dll",     "/u.dll",        "C:/t.dll",      "\\\\srv\\share\\s.dll"};
    std::vector<ZipInput> entries;
    for (const auto& name : hostile) {
        entries.push_back({name, "hostile " + name});
    }
    WritePackage(entries);
    // Collects every path below the temporary directory that does not start with root_'s text.
    // Comparing the sets taken before and after shows whether anything was written outside.
    const auto outside = [&] {
        std::set<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(temp_.Path())) {
            if (e.path().string().rfind(root_.string(), 0) != 0) {
                names.insert(e.path().string());
            }
        }
        return names;
    };
    const auto outsideBefore = outside();
    const InstallReport report = Install();
    EXPECT_EQ(report.result, InstallResult::kInstalled);
    EXPECT_EQ(outside(), outsideBefore);
    const auto after = Snapshot(root_);
    for (const char* name : {"x.dll", "y.dll", "z.dll", "w.dll", "v.dll", "u.dll", "t.dll"}) {
        EXPECT_EQ(after.count(name), 1u) << name;
    }
    EXPECT_EQ(after.count("srv/share/s.dll"), 1u);
}

TEST_F(PackageInstallerTest, VeryLongNamesInstallWholeOrNotAtAll) {
#ifdef _WIN32
    // Files beyond MAX_PATH outlive the temporary directory's removal here;
    // the end-to-end tests cover long names on Windows.
    GTEST_SKIP();
#endif
    // A single 300-character name, and a path of six 49-character directories plus "file.dll":
    // 6×50+8 = 308 characters.
    const std::string longName(300, 'n');
    std::string longPath;
    for (int i = 0; i < 6; ++i) {
        longPath += std::string(49, 'd') + "/";
    }
    longPath += "file.dll";
    for (const std::string& name : {longName, longPath}) {
        SCOPED_TRACE(name.size());
        const auto before = Snapshot(root_);
        WritePackage({{"readme.txt", "new readme"}, {name, "long"}});
        const InstallReport report = Install();
        // Both results are allowed. A refusal must leave the tree unchanged, and a success must
        // have installed readme.txt too.
        if (report.result != InstallResult::kInstalled) {
            EXPECT_EQ(report.result, InstallResult::kExtractFailed);
            EXPECT_EQ(Snapshot(root_), before);
        } else {
            EXPECT_EQ(ReadText(root_ / "readme.txt"), "new readme");
        }
        EXPECT_FALSE(fs::exists(package_));
    }
}

TEST_F(PackageInstallerTest, DirectoryEntriesAndRepeatedNames) {
    // Two directory entries, and two entries whose names differ only in case.
    WritePackage(
        {{"bin/", ""}, {"newdir/", ""}, {"bin/a.dll", "first a"}, {"BIN/A.DLL", "second a"}});
    const InstallReport report = Install();
    ASSERT_EQ(report.result, InstallResult::kInstalled);
    // One file, replaced once: the previous one is still in the ".old" file.
    EXPECT_EQ(ReadText(root_ / "bin" / "a.dll.old"), "old a");
    // The two entries count as one file replaced once, so a.dll.old still holds the original
    // content and not the first entry's.
    EXPECT_EQ(report.filesReplaced, 1);
    EXPECT_EQ(ReadText(root_ / "bin" / "b.dll"), "old b");
    EXPECT_TRUE(fs::is_directory(root_ / "bin"));
}

// The checks before the installation: the reply's SHA256 and, with keys
// built in, its SIGNATURE. A refused package is deleted and nothing installed.
TEST_F(PackageInstallerTest, CheckedPackagesAreInstalledOnlyWhenDigestAndSignatureHold) {
    ASSERT_GE(sodium_init(), 0);
    // Two keys built in (the release's and a retired one); packages are
    // signed with the release key or with one that is not built in.
    Ed25519PublicKey releaseKey{}, retiredKey{}, otherKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> releaseSecret{}, retiredSecret{},
        otherSecret{};
    // New key pairs are made on each run, so no key is fixed in the test.
    crypto_sign_keypair(releaseKey.data(), releaseSecret.data());
    crypto_sign_keypair(retiredKey.data(), retiredSecret.data());
    crypto_sign_keypair(otherKey.data(), otherSecret.data());
    const std::vector<ZipInput> entries = {{"bin/a.dll", "new a"}, {"new.txt", "new"}};
    const auto bytes = BuildZip(entries);
    // Signs the whole archive with libsodium's multi-part signing API.
    const auto sign = [&](const std::array<unsigned char, crypto_sign_SECRETKEYBYTES>& secret) {
        crypto_sign_state state;
        crypto_sign_init(&state);
        crypto_sign_update(&state, bytes.data(), bytes.size());
        Ed25519Signature signature{};
        crypto_sign_final_create(&state, signature.data(), nullptr, secret.data());
        return signature;
    };
    CSha256 hash;
    hash.Update(bytes.data(), bytes.size());
    const Sha256Digest digest = hash.Finish();
    Sha256Digest wrongDigest = digest;
    // Flips one bit of the first byte, so the wrong digest differs from the right one in exactly
    // one bit.
    wrongDigest[0] ^= 1;

    struct Case {
        const char* label;
        bool hasDigest;
        bool digestRight;
        bool hasSignature;
        bool signatureValid;
        bool signedByRelease;  // else by the other key
        bool keysBuiltIn;
        InstallResult expected;
    };
    // Without keys built in, a signature or its absence does not matter, but a given digest is
    // still checked. With keys built in, an unsigned package is refused, and so is one signed by
    // another key even when its digest is right.
    const Case cases[] = {
        {"no key, unsigned", false, false, false, false, false, false, InstallResult::kInstalled},
        {"no key, signature by anyone", false, false, true, true, false, false,
         InstallResult::kInstalled},
        {"signed", false, false, true, true, true, true, InstallResult::kInstalled},
        {"signed, digest right", true, true, true, true, true, true, InstallResult::kInstalled},
        {"unsigned", false, false, false, false, false, true, InstallResult::kSignatureRejected},
        {"malformed signature", false, false, true, false, true, true,
         InstallResult::kSignatureRejected},
        {"signed by another key", true, true, true, true, false, true,
         InstallResult::kSignatureRejected},
        {"signed, digest wrong", true, false, true, true, true, true,
         InstallResult::kDigestMismatch},
        {"no key, digest wrong", true, false, false, false, false, false,
         InstallResult::kDigestMismatch},
    };
    // The retired key is listed first, so a release-signed package has to be matched against a key
    // other than the first.
    const std::vector<Ed25519PublicKey> keys{retiredKey, releaseKey};
    const auto before = Snapshot(root_);
    for (const auto& c : cases) {
        WritePackage(entries);
        UpdateReply reply;
        reply.hasDigest = c.hasDigest;
        reply.digestValid = c.hasDigest;
        reply.digest = c.digestRight ? digest : wrongDigest;
        reply.hasSignature = c.hasSignature;
        reply.signatureValid = c.signatureValid;
        // A signature is always filled in, even when hasSignature is false, so only the flags
        // decide whether it is used. In the "malformed signature" case a correct release signature
        // is refused because signatureValid is false.
        reply.signature = sign(c.signedByRelease ? releaseSecret : otherSecret);
        const auto report =
            InstallCheckedPackage(package_, installDir_, reply,
                                  c.keysBuiltIn ? std::span<const Ed25519PublicKey>(keys)
                                                : std::span<const Ed25519PublicKey>(),
                                  files_);
        EXPECT_EQ(report.result, c.expected) << c.label;
        // The package is deleted whether it was installed or refused.
        EXPECT_FALSE(fs::exists(root_ / "update.zip")) << c.label;
        const auto after = Snapshot(root_);
        if (c.expected == InstallResult::kInstalled) {
            EXPECT_EQ(after.at("bin/a.dll"), "new a") << c.label;
            EXPECT_EQ(after.at("new.txt"), "new") << c.label;
            // Back to the state before, for the next case.
            fs::remove_all(root_);
            fs::create_directories(root_);
            for (const auto& [rel, text] : before) {
                WriteText(root_ / rel, text);
            }
        } else {
            EXPECT_EQ(after, before) << c.label;
            // A refused package leaves no unpacked file in the staging directory.
            EXPECT_FALSE(fs::exists(root_ / "UPDATETEMP" / "new.txt")) << c.label;
        }
    }
    // A package that is not there stays a missing package, keys or not.
    UpdateReply signedReply;
    signedReply.hasSignature = signedReply.signatureValid = true;
    signedReply.signature = sign(releaseSecret);
    EXPECT_EQ(InstallCheckedPackage(package_, installDir_, signedReply, keys, files_).result,
              InstallResult::kNoPackage);
}

}  // namespace
