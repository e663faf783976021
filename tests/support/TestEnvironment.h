/*
 * Sets the time zone for a test and gives it a uniquely named folder that lives as long as the
 * object. The zone belongs to the whole process and is not put back here, so it stays in force for
 * later tests until it is set again.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>
#include <time.h>

// Shared test fixtures: the time zone a test runs in, and a private folder removed afterwards.
namespace TestSupport {

inline void UseTimeZone(const char* zone)
{
    // The 1 replaces a TZ that is already set; tzset then makes the C library take up the new
    // value.
    setenv("TZ", zone, 1);
    tzset();
}

//   TestSupport::TemporaryDirectory dir("cstream");
//   std::ofstream(dir.Path() / "data.bin") << ...;
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& prefix = "pelago-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the X characters in place, so afterwards the pattern holds the real
        // folder name.
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
        }
        m_path = pattern;
    }
    ~TemporaryDirectory()
    {
        std::error_code error;
        // A test may have taken away rights on the folder; without them remove_all could not list
        // or delete its contents.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(m_path, error);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace TestSupport
