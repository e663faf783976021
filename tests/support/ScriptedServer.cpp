/*
 * Runs an httplib server on a thread of its own and answers each GET from a table of scripted
 * replies. A request is counted, waits if its path is held, and then gets its script, which may
 * delay, stall, chunk or cut the body. Test threads and server threads share the tables under one
 * mutex. One condition variable serves both releases and the stop, so stopping wakes whatever is
 * waiting and lets the server's threads finish.
 */
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <httplib.h>
#include <sys/socket.h>

#include "tests/support/TestCa.h"

namespace TestSupport {

ScriptedServer::ScriptedServer() : m_server(std::make_unique<httplib::Server>())
{
    Start();
}

ScriptedServer::ScriptedServer(const TestCa& ca)
    : m_server(std::make_unique<httplib::SSLServer>(ca.ServerCertFile().c_str(), ca.ServerKeyFile().c_str())),
      m_https(true)
{
    // ADD_FAILURE records the problem without leaving the constructor, so Start still runs.
    if (!m_server->is_valid()) {
        ADD_FAILURE() << "the HTTPS test server cannot load " << ca.ServerCertFile();
    }
    Start();
}

ScriptedServer::~ScriptedServer()
{
    // Does nothing more if the test has already called Stop.
    Stop();
}

void ScriptedServer::Start()
{
    // Clients keep their connections open and each open connection holds a server thread, so
    // the pool must be larger than the connections of the busiest test.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(128); };
    m_server->set_keep_alive_max_count(100000);
    m_server->set_keep_alive_timeout(2);
    // One catch-all route; the scripts are looked up in Serve. httplib's path excludes the query
    // string, so scripts are mapped without one.
    m_server->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request.path, &request, &response);
    });
    int listenSocket = -1;
    m_server->set_socket_options([&listenSocket](int socket) {
        // Setting this callback replaces the library's default, so the default options are applied
        // by hand. The socket is noted for the second listen call below.
        httplib::default_socket_options(socket);
        listenSocket = socket;
    });
    // The system picks a free port, so servers can run side by side. The port is fixed before the
    // thread starts and not changed afterwards, which is why it is read without the lock.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        ADD_FAILURE() << "the test server cannot bind a loopback port";
        return;
    }
    // The library listens with a backlog of 5; many clients connecting at once would overflow
    // it and wait for TCP retransmissions. Listening again only raises the backlog.
    if (listenSocket >= 0) {
        ::listen(listenSocket, 1024);
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop before the accept loop runs would be lost (the server would then listen forever),
    // so the loop must be running before the server is handed out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ScriptedServer::Stop()
{
    {
        // The lock is dropped before stopping and joining, because waiting handlers need it to
        // wake up and return. Joining with it held would deadlock.
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    m_server->stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ScriptedServer::Map(const std::string& path, ScriptedReply reply)
{
    std::lock_guard lock(m_mutex);
    // Replaces an earlier script for the path. A held request looks up its script after the
    // release, so a reply mapped in the meantime is the one it gets.
    m_replies[path] = std::move(reply);
}

std::string ScriptedServer::Url(const std::string& path) const
{
    return std::string(m_https ? "https://" : "http://") + HostAndPath(path);
}

std::string ScriptedServer::HostAndPath(const std::string& path) const
{
    return "127.0.0.1:" + std::to_string(m_port) + path;
}

int ScriptedServer::RequestCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    // Requests are counted on arrival, so held and 404 requests are included. A path never
    // requested gives 0 and gains no entry.
    auto found = m_counts.find(path);
    return found == m_counts.end() ? 0 : found->second;
}

int ScriptedServer::TotalRequests() const
{
    std::lock_guard lock(m_mutex);
    int total = 0;
    for (const auto& [path, count] : m_counts) {
        total += count;
    }
    return total;
}

void ScriptedServer::Hold(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Holds are a set and do not nest: one Release undoes any number of Hold calls.
    m_holds.insert(path);
}

void ScriptedServer::Release(const std::string& path)
{
    {
        std::lock_guard lock(m_mutex);
        m_holds.erase(path);
    }
    // All waiters are woken because they share the signal while waiting for different paths; each
    // checks its own condition again.
    m_stopSignal.notify_all();
}

int ScriptedServer::HeldCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_held.find(path);
    return found == m_held.end() ? 0 : found->second;
}

bool ScriptedServer::WaitForStop(std::optional<std::chrono::milliseconds> timeout)
{
    std::unique_lock lock(m_mutex);
    if (timeout) {
        // Returns the condition's value, so running out of time gives false, and a stop gives true
        // even at the last moment.
        return m_stopSignal.wait_for(lock, *timeout, [this] { return m_stopping; });
    }
    m_stopSignal.wait(lock, [this] { return m_stopping; });
    return true;
}

void ScriptedServer::Serve(const std::string& path, const void* /*request*/, void* responseAddress)
{
    // The header only forward-declares httplib's server, so the response arrives as an untyped
    // pointer. Callers must pass an httplib::Response.
    auto& response = *static_cast<httplib::Response*>(responseAddress);
    std::optional<ScriptedReply> script;
    {
        std::unique_lock lock(m_mutex);
        ++m_counts[path];
        if (m_holds.contains(path)) {
            // Counted under the lock that the wait gives up, so once HeldCount reports a request
            // it really is waiting. A stop takes precedence over a release and answers 503.
            ++m_held[path];
            m_stopSignal.wait(lock, [&] { return m_stopping || !m_holds.contains(path); });
            --m_held[path];
            if (m_stopping) {
                response.status = 503;
                return;
            }
        }
        auto found = m_replies.find(path);
        if (found != m_replies.end()) {
            // Copied, so the lock is not held during delays and later Map calls cannot change a
            // reply in progress.
            script = found->second;
        }
    }
    if (!script) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
    }
    ScriptedReply reply = *script;
    if (reply.stall) {
        WaitForStop(std::nullopt);
        response.status = 503;
        return;
    }
    if (reply.delay.count() > 0 && WaitForStop(reply.delay)) {
        response.status = 503;
        return;
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        response.set_header(name, value);
    }
    // The content providers run after this function has returned, so they share ownership of the
    // body.
    auto body = std::make_shared<std::string>(reply.body);
    // Chunked replies return from here, so stallAfter, dropAfter and announcedLength have no
    // effect on them.
    if (reply.chunked) {
        // A size of 0 would never advance through the body. With 2500 bytes and chunks of 1024 the
        // writes are 1024, 1024 and 452, and the third call also ends the reply, since 2048 + 1024
        // reaches past 2500.
        std::size_t chunkSize = std::max<std::size_t>(reply.chunkSize, 1);
        response.set_chunked_content_provider(reply.contentType,
                                              [body, chunkSize](std::size_t offset, httplib::DataSink& sink) {
                                                  if (offset < body->size()) {
                                                      std::size_t length = std::min(chunkSize, body->size() - offset);
                                                      sink.write(body->data() + offset, length);
                                                  }
                                                  if (offset + chunkSize >= body->size()) {
                                                      sink.done();
                                                  }
                                                  return true;
                                              });
        return;
    }
    if (!reply.stallAfter && !reply.dropAfter && !reply.announcedLength) {
        response.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    std::size_t announced = reply.announcedLength.value_or(body->size());
    std::optional<std::size_t> stallAfter = reply.stallAfter;
    std::optional<std::size_t> dropAfter = reply.dropAfter;
    response.set_content_provider(
        announced, reply.contentType.c_str(),
        [this, body, stallAfter, dropAfter](std::size_t offset, std::size_t /*length*/, httplib::DataSink& sink) {
            // If both limits are set, stallAfter wins.
            std::optional<std::size_t> cut = stallAfter ? stallAfter : dropAfter;
            if (!cut) {
                if (offset >= body->size()) {
                    return false;  // a longer announced length than the body: the connection ends
                }
                // The whole body in one write, however much shorter the announced length is.
                sink.write(body->data() + offset, body->size() - offset);
                return true;
            }
            // With a 10-byte body and a limit of 4, the first call writes 4 bytes. The next starts
            // at offset 4, has nothing left to send, and either waits for the stop or ends the
            // connection at once.
            std::size_t end = std::min(*cut, body->size());
            if (offset < end) {
                sink.write(body->data() + offset, end - offset);
                return true;
            }
            if (stallAfter) {
                WaitForStop(std::nullopt);
            }
            return false;  // ends the connection without the rest of the body
        });
}

}  // namespace TestSupport
