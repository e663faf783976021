#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

// An HTTP or HTTPS server on a loopback port whose replies each test scripts per path. Paths
// without a script answer 404. Every request is counted per path.
//
//   TestSupport::ScriptedServer server;
//   server.Map("/a.txt", TestSupport::Reply("hello"));
//   server.Map("/slow", TestSupport::Reply().Stall());
//   server.Map("/gone", TestSupport::Reply("error page").WithStatus(410));
//   server.Hold("/a.txt");        // replies to /a.txt wait until the test says so
//   RunUntil([&] { return server.HeldCount("/a.txt") == 1; });
//   server.Release("/a.txt");
//   Engine::WebRequest request(server.Url("/a.txt"), 5);
namespace TestSupport {

class TestCa;

struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    // Wait this long before answering.
    std::chrono::milliseconds delay{0};
    // Never answer (until the server stops).
    bool stall = false;
    // Send the body without a length, in chunks of `chunkSize` bytes.
    bool chunked = false;
    std::size_t chunkSize = 1024;
    // Send only this many bytes of the body, then stall (with its full length announced).
    std::optional<std::size_t> stallAfter;
    // Send only this many bytes of the body, then close the connection.
    std::optional<std::size_t> dropAfter;
    // Announce this Content-Length instead of the body's size; the whole body is still sent.
    std::optional<std::size_t> announcedLength;

    ScriptedReply& WithStatus(int value)
    {
        status = value;
        return *this;
    }
    ScriptedReply& WithContentType(std::string value)
    {
        contentType = std::move(value);
        return *this;
    }
    ScriptedReply& WithHeader(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    ScriptedReply& WithDelay(std::chrono::milliseconds value)
    {
        delay = value;
        return *this;
    }
    ScriptedReply& Stall()
    {
        stall = true;
        return *this;
    }
    ScriptedReply& Chunked(std::size_t size)
    {
        chunked = true;
        chunkSize = size;
        return *this;
    }
    ScriptedReply& StallAfter(std::size_t bytes)
    {
        stallAfter = bytes;
        return *this;
    }
    ScriptedReply& DropAfter(std::size_t bytes)
    {
        dropAfter = bytes;
        return *this;
    }
    ScriptedReply& AnnounceLength(std::size_t bytes)
    {
        announcedLength = bytes;
        return *this;
    }
};

inline ScriptedReply Reply(std::string body = {})
{
    ScriptedReply reply;
    reply.body = std::move(body);
    return reply;
}

class ScriptedServer {
public:
    // Plain HTTP.
    ScriptedServer();
    // HTTPS with the server certificate of `ca`.
    explicit ScriptedServer(const TestCa& ca);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    void Map(const std::string& path, ScriptedReply reply);
    int Port() const { return m_port; }
    bool IsHttps() const { return m_https; }
    // "http://127.0.0.1:<port><path>" (https for an HTTPS server).
    std::string Url(const std::string& path) const;
    // The same address without a scheme: "127.0.0.1:<port><path>".
    std::string HostAndPath(const std::string& path) const;
    int RequestCount(const std::string& path) const;
    int TotalRequests() const;

    // Requests for `path` wait before their reply until Release(path) or Stop, so a test decides
    // when a reply goes out instead of racing a delay against its frames.
    void Hold(const std::string& path);
    void Release(const std::string& path);
    // Requests for `path` waiting at its hold now.
    int HeldCount(const std::string& path) const;

    // Wakes stalled replies, closes the listening socket and waits for the server's threads.
    void Stop();

private:
    void Start();
    void Serve(const std::string& path, const void* request, void* response);
    // Waits until `timeout` passed or the server stops; true when it stops.
    bool WaitForStop(std::optional<std::chrono::milliseconds> timeout);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_https = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::map<std::string, ScriptedReply> m_replies;
    std::map<std::string, int> m_counts;
    std::set<std::string> m_holds;
    std::map<std::string, int> m_held;
};

}  // namespace TestSupport
