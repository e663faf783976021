/*
 * Covers HTTPS requests and their certificate checks, using local servers whose certificates come
 * from authorities created in a temporary folder. The extra CA file is a global setting, so a test
 * sets it before it sends the request that depends on it. Where a certificate is refused, the
 * tests also check that no text reached the caller or that no request reached the server.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestSettings.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestCa.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebRequestFixture.h"

using Engine::WebRequest;
using Engine::WebRequestSettings;
using TestSupport::Reply;
using TestSupport::ScriptedServer;
using TestSupport::TestCa;

namespace {

// Members are built in the order of declaration: the authority needs the folder and the server
// needs the authority. They are destroyed in reverse, so the folder goes last.
class WebRequestTlsTest : public TestSupport::WebRequestFixture {
protected:
    TestSupport::TemporaryDirectory folder{"web-tls"};
    TestCa ca{folder.Path()};
    ScriptedServer server{ca};
};

TEST_F(WebRequestTlsTest, ServerOfTheExtraCaIsTrusted)
{
    server.Map("/config.json", Reply("{\"a\":1}"));
    WebRequestSettings::SetExtraCaFile(ca.CaFile());
    WebRequest request(server.Url("/config.json"), 10);
    request.Send();
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request.Error(), "");
    EXPECT_EQ(request.Text(), "{\"a\":1}");
}

TEST_F(WebRequestTlsTest, ServerOfAnUnknownCaIsRefused)
{
    TestCa otherCa(folder.Path(), "other-ca");
    ScriptedServer otherServer(otherCa);
    otherServer.Map("/a", Reply("secret"));
    // The path exists on both servers, so an empty text or a count of 0 comes from the refused
    // handshake and not from a missing page.
    server.Map("/a", Reply("secret"));

    // Only the system roots.
    WebRequest withoutExtra(server.Url("/a"), 10);
    withoutExtra.Send();
    ASSERT_TRUE(RunUntilDone(withoutExtra));
    EXPECT_TRUE(withoutExtra.Error().starts_with("Unable to complete SSL connection")) << withoutExtra.Error();
    EXPECT_EQ(withoutExtra.Text(), "");

    // The extra CA adds one root; it does not make every certificate acceptable.
    WebRequestSettings::SetExtraCaFile(ca.CaFile());
    WebRequest otherRoot(otherServer.Url("/a"), 10);
    otherRoot.Send();
    ASSERT_TRUE(RunUntilDone(otherRoot));
    EXPECT_TRUE(otherRoot.Error().starts_with("Unable to complete SSL connection")) << otherRoot.Error();
    EXPECT_EQ(otherServer.RequestCount("/a"), 0);
}

TEST_F(WebRequestTlsTest, HostNameIsVerified)
{
    // Signed by a trusted CA, but for another name than the one requested.
    TestCa otherNameCa(folder.Path(), "other-name-ca", "DNS:cdn.example.com");
    ScriptedServer otherName(otherNameCa);
    otherName.Map("/a", Reply("a"));
    server.Map("/a", Reply("a"));
    // The signer is trusted here, which leaves the name as the reason for the refusal: the
    // certificate is for cdn.example.com and the URL points at the local server.
    WebRequestSettings::SetExtraCaFile(otherNameCa.CaFile());
    WebRequest mismatch(otherName.Url("/a"), 10);
    mismatch.Send();
    ASSERT_TRUE(RunUntilDone(mismatch));
    EXPECT_TRUE(mismatch.Error().starts_with("Unable to complete SSL connection")) << mismatch.Error();
    EXPECT_EQ(otherName.RequestCount("/a"), 0);

    // The default server certificate names localhost as well as 127.0.0.1.
    WebRequestSettings::SetExtraCaFile(ca.CaFile());
    WebRequest byLocalhost("https://localhost:" + std::to_string(server.Port()) + "/a", 10);
    byLocalhost.Send();
    ASSERT_TRUE(RunUntilDone(byLocalhost));
    EXPECT_EQ(byLocalhost.Error(), "");
    EXPECT_EQ(byLocalhost.Text(), "a");
}

TEST_F(WebRequestTlsTest, UrlWithoutASchemeGoesOverHttps)
{
    server.Map("/a.txt", Reply("over tls"));
    // Built without an authority, this server speaks plain HTTP. Its mapped reply would turn up in
    // the text if the request ever went over without TLS.
    ScriptedServer plain;
    plain.Map("/a.txt", Reply("plain"));
    WebRequestSettings::SetExtraCaFile(ca.CaFile());

    WebRequest secure(server.HostAndPath("/a.txt"), 10);
    WebRequest toPlainServer(plain.HostAndPath("/a.txt"), 10);
    secure.Send();
    toPlainServer.Send();
    ASSERT_TRUE(RunUntil([&] { return secure.IsDone() && toPlainServer.IsDone(); }));
    EXPECT_EQ(secure.Error(), "");
    EXPECT_EQ(secure.Text(), "over tls");
    // A TLS handshake against a plain HTTP port fails: the request did not fall back to HTTP.
    EXPECT_FALSE(toPlainServer.Error().empty());
    EXPECT_EQ(toPlainServer.Text(), "");
}

TEST_F(WebRequestTlsTest, UnreadableExtraCaFileFailsTheRequestWithTheReason)
{
    server.Map("/a", Reply("a"));
    const std::string notPem = (folder.Path() / "not-a-ca.pem").string();
    {
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before a request opens the file.
        std::ofstream(notPem) << "not a certificate\n";
    }
    // One file does not exist and the other can be read but holds no certificate. Both must fail
    // the request and name the path, instead of going on quietly with the system roots.
    const std::string settings[] = {(folder.Path() / "missing.pem").string(), notPem};
    for (const std::string& file : settings) {
        WebRequestSettings::SetExtraCaFile(file);
        WebRequest request(server.Url("/a"), 10);
        request.Send();
        ASSERT_TRUE(RunUntilDone(request));
        EXPECT_NE(request.Error().find("extra CA file " + file), std::string::npos) << request.Error();
    }
}

}  // namespace
