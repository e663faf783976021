#pragma once

#include <string_view>

namespace Engine::UI {

// A named span of UI work for a profiler. UI code marks its hot paths ("Scrollbar.value");
// nothing records them yet, so the calls cost nothing and change no behaviour.
//
//   Engine::UI::ProfilerMarker::Scope marker("Scrollbar.value");   // ends with the block
//   onValueChanged.Invoke(value);
class ProfilerMarker {
public:
    ProfilerMarker() = delete;

    static void Begin(std::string_view /*name*/) {}
    static void End() {}

    // Begin on construction, End on destruction.
    class Scope {
    public:
        explicit Scope(std::string_view name) { Begin(name); }
        ~Scope() { End(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace Engine::UI
