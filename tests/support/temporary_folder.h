#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pelicardia::testing {

// A fresh folder, removed with everything in it at the end of the test. The per-user folders
// (XDG_CONFIG_HOME, XDG_STATE_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR) point into it meanwhile.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelicardia-XXXXXX");
        ::mkdtemp(pattern.data());
        m_path = pattern;
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const std::filesystem::path folder = m_path / variable;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            ::setenv(variable, folder.c_str(), 1);
        }
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // The path of name inside, as the program's own file functions take it.
    std::u16string file(const std::string& name) const { return (m_path / name).u16string(); }

private:
    std::filesystem::path m_path;
};

} // namespace pelicardia::testing
