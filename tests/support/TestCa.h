#pragma once

#include <filesystem>
#include <string>

// A certificate authority made at test time, and a server certificate it signed (by default for
// 127.0.0.1 and localhost), written as PEM files into a folder. HTTPS test servers present the
// server certificate; clients trust the CA file (or, to test refusal, do not).
//
//   TestSupport::TestCa ca(dir.Path());
//   TestSupport::ScriptedServer server(ca);   // HTTPS
//   Engine::WebRequestSettings::SetExtraCaFile(ca.CaFile());
namespace TestSupport {

class TestCa {
public:
    // Files are named after `name` so that two authorities can share one folder. `serverNames`
    // are the server certificate's subject alternative names.
    explicit TestCa(const std::filesystem::path& folder, const std::string& name = "pelago-test-ca",
                    const std::string& serverNames = "IP:127.0.0.1,DNS:localhost");

    const std::string& CaFile() const { return m_caFile; }
    const std::string& ServerCertFile() const { return m_serverCertFile; }
    const std::string& ServerKeyFile() const { return m_serverKeyFile; }

private:
    std::string m_caFile;
    std::string m_serverCertFile;
    std::string m_serverKeyFile;
};

}  // namespace TestSupport
