#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/storage/ApplicationPackage.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/version/CLRConfig.h"
#include "tests/support/ZipWriter.h"
#include "udlib/utility/CDebugOut.h"

namespace LauncherTest {

// Records every line of the core debug output instead of writing log files.
class CapturedLog : public CSLib::Utility::CDebugOut {
public:
    void DisplayMsg(bool, LEVEL level, const std::string&, const CSLib::Utility::Value& strFormat,
                    const std::vector<CSLib::Utility::Value>& aArgs) override
    {
        const std::string text =
            CSLib::Utility::Format(strFormat.ToString(), std::span<const CSLib::Utility::Value>(aArgs));
        (level >= LEVEL::ERROR ? errors : others).push_back(text);
    }

    std::vector<std::string> errors;
    std::vector<std::string> others;
};

// A fresh launcher state per test: a persistent directory of its own, no package unless the test
// opens one, the holders back at their start values, and the log captured.
class LauncherState : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        m_root = std::filesystem::temp_directory_path() /
                 ("clr-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        std::filesystem::create_directories(m_root / "P");
        CSLib::Utility::CDebugOut::SetCurDirectory((m_root / "log").string());
        // The launcher log reads its level from the engine-side output, which installs itself as
        // the core default when first made; it is made here first so the capture below replaces it.
        Engine::Application::SetPersistentDataPath(m_root.string());
        (void)UDLib::Utility::CDebugOut::Default();
        m_log = std::make_shared<CapturedLog>();
        CSLib::Utility::CDebugOut::SetDefault(m_log);
        Engine::Application::SetPlatform(Engine::PlayerPlatform::AndroidPlayer);
        Engine::Application::SetPersistentDataPath(P());
        Engine::Application::SetDataPath("");
        Engine::ApplicationPackage::SetCurrent(nullptr);
        CLRConsts::ResetState();
        CLRConfig::Reset();
    }

    void TearDown() override
    {
        CSLib::Utility::CDebugOut::SetDefault(nullptr);
        Engine::ApplicationPackage::SetCurrent(nullptr);
        CLRConsts::ResetState();
        CLRConfig::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string P() const { return (m_root / "P").string(); }
    const std::filesystem::path& Root() const { return m_root; }
    CapturedLog& Log() { return *m_log; }

    // Writes a package file with app.json (the given build settings) and the entries, opens it
    // and makes it the current package.
    std::shared_ptr<Engine::ApplicationPackage> OpenPackage(const TestSupport::ZipEntries& entries,
                                                            const std::string& buildSettings = "{}")
    {
        TestSupport::ZipEntries all = entries;
        all.emplace_back(
            "app.json",
            R"({"applicationId":"com.example.launcher","version":"1.2.0+10","buildSettings":)" + buildSettings + "}");
        const std::string path = (m_root / "game.pkg").string();
        TestSupport::WriteZip(path, all);
        auto package = std::make_shared<Engine::ApplicationPackage>();
        EXPECT_TRUE(package->Open(path)) << package->ErrorText();
        Engine::ApplicationPackage::SetCurrent(package);
        return package;
    }

private:
    std::filesystem::path m_root;
    std::shared_ptr<CapturedLog> m_log;
};

}  // namespace LauncherTest
