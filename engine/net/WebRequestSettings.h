#pragma once

#include <string>

namespace Engine {

// Process-wide settings of web requests.
//
// TLS peers are always verified (certificate chain and host name) against the system's trusted
// roots. An extra CA file (PEM, one or more certificates) adds roots beside them, for a private
// content server or a test CA; it never replaces the system roots.
//
//   Engine::WebRequestSettings::SetExtraCaFile("/etc/pelago/cdn-ca.pem");
//
// Without a call, the environment variable PELAGO_EXTRA_CA names the file (read once, at first
// use). The file is read when a connection is made, so a change affects new connections only.
//
// A trace of every request's phase changes (created, queued, sent, receiving, ending, ended,
// disposed), one info line each on the engine console, is off unless switched on here or by the
// environment variable PELAGO_WEB_TRACE set to anything but "" or "0" (read once, at first use).
class WebRequestSettings {
public:
    WebRequestSettings() = delete;

    // Empty: no extra CA.
    static std::string ExtraCaFile();
    static void SetExtraCaFile(std::string path);

    static bool TraceStates();
    static void SetTraceStates(bool on);
};

}  // namespace Engine
