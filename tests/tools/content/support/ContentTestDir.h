/*
 * Gives each test its own folder under the system's temp directory: SetUp creates it, the helpers
 * write to it and read from it, and TearDown deletes the whole tree. Write takes paths relative to
 * that folder, while the static readers take a path as given, such as the one Write returned.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/content/FileIo.h"

namespace ContentTest {

// A fresh folder per test, removed afterwards, with helpers to lay out source trees.
class ContentTestDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        m_root = std::filesystem::temp_directory_path() /
                 ("content-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(m_root);
    }

    void TearDown() override
    {
        // The error_code overload reports a failed removal here instead of throwing, so leftovers
        // cannot fail a test.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    const std::filesystem::path& Root() const { return m_root; }

    std::filesystem::path Write(const std::filesystem::path& relative, const std::string& text) const
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text is flushed before
        // the path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    static std::string Read(const std::filesystem::path& path)
    {
        std::string error;
        return PelagoContent::ReadFileText(path, error).value_or("<missing>");
    }

    static std::vector<std::uint8_t> Bytes(const std::filesystem::path& path)
    {
        std::string error;
        // A failed read gives the same empty vector as an empty file.
        return PelagoContent::ReadFileBytes(path, error).value_or(std::vector<std::uint8_t>{});
    }

    // Names of the files below folder, relative, sorted.
    static std::vector<std::string> FilesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                names.push_back(entry.path().lexically_relative(folder).generic_string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_root;
};

}  // namespace ContentTest
