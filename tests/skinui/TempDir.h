// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends.
#pragma once

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace skinui::test {

class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() /
                    ("skinui-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) {
                return;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::wstring Wide() const { return path_.wstring(); }
    // The directory with a trailing separator, as program directories are given.
    std::wstring WideWithSeparator() const {
        return path_.wstring() + static_cast<wchar_t>(std::filesystem::path::preferred_separator);
    }

private:
    std::filesystem::path path_;
};

// Every regular file below `root`, as generic UTF-8 relative paths, sorted.
inline std::vector<std::string> ListFiles(const std::filesystem::path& root) {
    std::vector<std::string> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            const std::u8string name =
                std::filesystem::relative(entry.path(), root).generic_u8string();
            files.emplace_back(name.begin(), name.end());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace skinui::test
