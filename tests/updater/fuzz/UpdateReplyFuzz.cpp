// Update replies: any text is read or refused; what it yields never breaks
// the version comparison, the progress line or the package-path check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SkinText.h"
#include "UpdateReply.h"
#include "UpdaterText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text =
        skinui::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    updater::UpdateReply reply;
    if (!updater::ReadUpdateReply(text, L"http://127.0.0.1/x?mv=[APPVER]", reply)) {
        return 0;
    }
    updater::IsNewerVersion(L"2014000001", reply.newVersion);
    updater::BuildVersionRequestUrl(reply.serverUrlToStore, reply.newVersion);
    const std::wstring installDir = L"C:\\Tarvo\\";
    const std::wstring path = updater::ExpandAppPath(reply.packagePath, installDir);
    if (updater::IsPackagePathAllowed(path, installDir) &&
        path.compare(0, installDir.size(), installDir) != 0 &&
        path.compare(0, installDir.size(), L"c:\\tarvo\\") != 0) {
        __builtin_trap();  // accepted a path outside the installation
    }
    const std::int64_t n = updater::VersionToInt(reply.newVersion);
    updater::FormatDownloadProgress(n, updater::VersionToInt(reply.packageUrl));
    return 0;
}
