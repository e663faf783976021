#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LogType.h"

// Captures the engine console's messages, with their stack traces, into a text file of this run
// under <persistent data path>/Log: "DebugOut_<yyyyMMddHHmmss>.txt". Switched on by DebugLog
// (set in the scene editor); while enabled it is the console's log handler, and it still passes
// every message on to the console's default output (standard error).
//
//   auto& capture = root.AddComponent<MbDebugOut>();
//   capture.DebugLog = true;   // before it is enabled, as a scene document sets it
//
// Messages are collected in m_listText and appended to the file once per frame (and when the
// behaviour is disabled or destroyed), so a burst of lines costs one file opening. Before its
// first frame it removes older output files, keeping the newest kKeepFiles - 1 of them beside
// the new one, so a crash's capture survives the next start.
class MbDebugOut : public Engine::Cloneable<MbDebugOut, Engine::Behaviour> {
public:
    static constexpr std::size_t kKeepFiles = 5;
    static constexpr const char* kFilePrefix = "DebugOut_";
    // Entries kept while the file cannot be written; beyond it the oldest are dropped, so a full
    // disk cannot make the capture eat the memory.
    static constexpr std::size_t kMaxWaiting = 10000;

    MbDebugOut() = default;

    bool DebugLog = false;

    // Captured text waiting to be written, one entry per message; shared by all instances.
    static std::vector<std::string>& m_listText();

    const std::string& OutPath() const { return m_strOutPath; }
    bool IsCapturing() const { return m_installed; }

    // The console handler: one entry "<time> [<type>] <message>", the stack trace lines below it.
    void _HandleLog(const std::string& logString, const std::string& stackTrace, Engine::LogType type);
    // Appends the captured text to the output file; true when nothing is left waiting. After a
    // failed write all of it is kept for the next try, which may repeat a part already written.
    bool Flush();

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void RemoveOldOutputFiles(const std::string& directory) const;

    std::string m_strOutPath;
    bool m_installed = false;
};
