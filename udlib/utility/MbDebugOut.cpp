#include "udlib/utility/MbDebugOut.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cslib/utility/DateTime.h"
#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/scene/ComponentRegistry.h"

namespace fs = std::filesystem;

std::vector<std::string>& MbDebugOut::m_listText()
{
    static std::vector<std::string> list;
    return list;
}

void MbDebugOut::OnEnable()
{
    if (!DebugLog) {
        return;
    }
    Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(this, &MbDebugOut::_HandleLog));
    m_installed = true;
}

void MbDebugOut::OnDisable()
{
    if (m_installed) {
        Engine::ConsoleLog::ClearHandler();
        m_installed = false;
    }
    Flush();
}

void MbDebugOut::OnDestroy()
{
    Flush();
}

void MbDebugOut::Start()
{
    const std::string& persistent = Engine::Application::PersistentDataPath();
    const std::string directory = persistent.empty() ? std::string("Log") : persistent + "/Log";
    std::error_code error;
    fs::create_directories(directory, error);
    RemoveOldOutputFiles(directory);
    m_strOutPath = directory + "/" + kFilePrefix + CSLib::Utility::DateTime::Now().ToString("yyyyMMddHHmmss") + ".txt";
}

void MbDebugOut::Update()
{
    Flush();
}

void MbDebugOut::_HandleLog(const std::string& logString, const std::string& stackTrace, Engine::LogType type)
{
    // The console shows nothing else while a handler is set, so the default output is kept here.
    Engine::ConsoleLog::WriteDefault(type, logString, stackTrace);
    std::string entry = CSLib::Utility::DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss") + " [" +
                        std::string(Engine::ConsoleLog::TypeWord(type)) + "] " + logString + "\n";
    if (!stackTrace.empty()) {
        entry += stackTrace;
        if (entry.back() != '\n') {
            entry += '\n';
        }
    }
    std::vector<std::string>& list = m_listText();
    if (list.size() >= kMaxWaiting) {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kMaxWaiting + 1));
    }
    list.push_back(std::move(entry));
}

bool MbDebugOut::Flush()
{
    std::vector<std::string>& list = m_listText();
    if (list.empty()) {
        return true;
    }
    if (m_strOutPath.empty()) {
        return false;  // before the first frame: kept until the file is known
    }
    std::FILE* file = std::fopen(m_strOutPath.c_str(), "ab");
    if (file == nullptr) {
        return false;  // kept for the next try; the folder may come back
    }
    // A large entry bypasses the stream's buffer, so its failure shows in fwrite, not in the flush.
    bool written = true;
    for (const std::string& entry : list) {
        if (std::fwrite(entry.data(), 1, entry.size(), file) != entry.size()) {
            written = false;
            break;
        }
    }
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written) {
        list.clear();
    }
    return written;
}

void MbDebugOut::RemoveOldOutputFiles(const std::string& directory) const
{
    std::vector<fs::path> outputs;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (it->is_regular_file(typeError) && name.starts_with(kFilePrefix) && name.ends_with(".txt")) {
            outputs.push_back(it->path());
        }
    }
    // The names carry the start time with a fixed width, so name order is age order.
    std::sort(outputs.begin(), outputs.end());
    const std::size_t keep = kKeepFiles - 1;
    for (std::size_t i = 0; i + keep < outputs.size(); ++i) {
        std::error_code removeError;
        fs::remove(outputs[i], removeError);
    }
}

namespace {

// Scene documents name the type as soon as the library is loaded.
const bool kRegistered = [] {
    Engine::ComponentRegistry::Instance().Register<MbDebugOut>("MbDebugOut").Field("DebugLog", &MbDebugOut::DebugLog);
    return true;
}();

}  // namespace
