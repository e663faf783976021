#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "cslib/utility/CDebugOut.h"
#include "tests/support/TestEnvironment.h"

namespace LogTest {

// A fresh temporary tree for one log test: the working directory moves to <root>/work, so the
// default log folder "../Log/" is <root>/Log. The default output, the log directory text and
// the working directory are put back afterwards, and the tree is removed.
class LogTestDirectory {
public:
    LogTestDirectory()
    {
        TestSupport::UseTimeZone("Asia/Shanghai");
        std::filesystem::create_directories(m_root / "work");
        m_previousCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "work");
        m_previousDefault = CSLib::Utility::CDebugOut::DefaultShared();
        m_previousDirectory = CSLib::Utility::CDebugOut::CurDirectory();
    }

    ~LogTestDirectory()
    {
        CSLib::Utility::CDebugOut::SetDefault(m_previousDefault);
        CSLib::Utility::CDebugOut::SetCurDirectory(m_previousDirectory);
        std::error_code error;
        std::filesystem::current_path(m_previousCwd, error);
    }

    LogTestDirectory(const LogTestDirectory&) = delete;
    LogTestDirectory& operator=(const LogTestDirectory&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path DefaultLogFolder() const { return m_root / "Log"; }

    // The names of the files directly in `folder`, sorted.
    static std::vector<std::string> FileNames(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The lines of every file in `folder` whose name ends with `ending`, file after file.
    static std::vector<std::string> Lines(const std::filesystem::path& folder, const std::string& ending)
    {
        std::vector<std::string> lines;
        for (const std::string& name : FileNames(folder)) {
            if (name.size() < ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0) {
                continue;
            }
            std::ifstream in(folder / name);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The texts of those lines without their time stamp ("yyyy-MM-dd HH:mm:ss ").
    static std::vector<std::string> Texts(const std::filesystem::path& folder, const std::string& ending = ".Log")
    {
        std::vector<std::string> texts;
        for (const std::string& line : Lines(folder, ending)) {
            texts.push_back(line.size() > 20 ? line.substr(20) : line);
        }
        return texts;
    }

    // Every writer of log files meets a folder that cannot be made (a plain file stands where
    // its parent should be) the same way: `write` loses its line and leaves that file alone; once
    // the file is gone, the next line is written into the folder. Returns the folder's texts.
    //
    //   EXPECT_EQ(LogTestDirectory::ThroughAnUnmakeableFolder(root, makeWriter), (texts{"kept"}));
    using LineWriter = std::function<void(const std::string&)>;
    static std::vector<std::string> ThroughAnUnmakeableFolder(
        const std::filesystem::path& root, const std::function<LineWriter(const std::filesystem::path&)>& makeWriter)
    {
        const std::filesystem::path blocker = root / "blocker";
        std::ofstream(blocker) << "x";
        const LineWriter write = makeWriter(blocker / "sub");
        write("lost");
        EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
        EXPECT_EQ(ReadFile(blocker), "x");
        std::filesystem::remove(blocker);
        write("kept");
        return Texts(blocker / "sub");
    }

private:
    TestSupport::TemporaryDirectory m_temp{"cslib-log"};
    std::filesystem::path m_root = m_temp.Path();
    std::filesystem::path m_previousCwd;
    std::shared_ptr<CSLib::Utility::CDebugOut> m_previousDefault;
    std::string m_previousDirectory;
};

}  // namespace LogTest
