#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

// A content server on a loopback port for the downloader's tests: files by path, and what a
// test needs to know about the traffic: requests per path (query ignored), the order of
// requests, and the most requests it was answering at the same moment.
//
//   LauncherTest::AssetServer server;
//   server.Put("/line1/Kodex/version_2/a.txt", "hello");
//   server.Put("/line1/Kodex/version_2/b.txt", "", 404);
//   server.Hold();                                     // every reply waits for the test
//   RunUntil([&] { return server.Held() == 5; });     // five transfers open at once
//   server.Release();
namespace LauncherTest {

class AssetServer {
public:
    AssetServer() : m_server(std::make_unique<httplib::Server>())
    {
        m_server->new_task_queue = [] { return new httplib::ThreadPool(64); };
        m_server->set_keep_alive_timeout(2);
        m_server->Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request.path, response);
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            ADD_FAILURE() << "the asset server cannot bind a loopback port";
            return;
        }
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_server->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~AssetServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_released.notify_all();
        m_server->stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    AssetServer(const AssetServer&) = delete;
    AssetServer& operator=(const AssetServer&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // `delay` holds this reply longer than the others.
    void Put(const std::string& path, std::string body, int status = 200, std::chrono::milliseconds delay = {})
    {
        std::lock_guard lock(m_mutex);
        m_files[path] = File{std::move(body), status, delay};
    }
    // The file's body goes out in pieces of `chunk` bytes with `pause` after each, so that one
    // transfer spans many frames.
    void Trickle(const std::string& path, std::size_t chunk, std::chrono::milliseconds pause)
    {
        std::lock_guard lock(m_mutex);
        m_files[path].trickleChunk = chunk;
        m_files[path].tricklePause = pause;
    }
    void Remove(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        m_files.erase(path);
    }
    void SetDelay(std::chrono::milliseconds delay)
    {
        std::lock_guard lock(m_mutex);
        m_delay = delay;
    }
    // Requests for `path` (every path when empty) wait before their reply until Release with the
    // same argument, so a test decides when replies go out instead of racing a delay.
    void Hold(const std::string& path = {})
    {
        std::lock_guard lock(m_mutex);
        m_holds.insert(path);
    }
    void Release(const std::string& path = {})
    {
        {
            std::lock_guard lock(m_mutex);
            m_holds.erase(path);
        }
        m_released.notify_all();
    }
    // Requests waiting at a hold now: for `path`, or all of them.
    int Held(const std::string& path = {}) const
    {
        std::lock_guard lock(m_mutex);
        if (path.empty()) {
            int total = 0;
            for (const auto& [name, count] : m_held) {
                total += count;
            }
            return total;
        }
        const auto found = m_held.find(path);
        return found == m_held.end() ? 0 : found->second;
    }
    // Runs on the server's thread as each request arrives, before it is answered.
    void OnRequest(std::function<void(const std::string&)> observer)
    {
        std::lock_guard lock(m_mutex);
        m_observer = std::move(observer);
    }

    int Count(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_counts.find(path);
        return found == m_counts.end() ? 0 : found->second;
    }
    std::vector<std::string> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int MostAtOnce() const
    {
        std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }

private:
    struct File {
        std::string body;
        int status = 200;
        std::chrono::milliseconds delay{0};
        std::size_t trickleChunk = 0;
        std::chrono::milliseconds tricklePause{0};
    };

    void Serve(const std::string& path, httplib::Response& response)
    {
        File file{"", 404, {}, 0, {}};
        std::chrono::milliseconds delay{0};
        std::function<void(const std::string&)> observer;
        {
            std::lock_guard lock(m_mutex);
            ++m_counts[path];
            m_requests.push_back(path);
            m_mostAtOnce = std::max(m_mostAtOnce, ++m_atOnce);
            if (const auto found = m_files.find(path); found != m_files.end()) {
                file = found->second;
            }
            delay = std::max(m_delay, file.delay);
            observer = m_observer;
        }
        if (observer) {
            observer(path);
        }
        {
            std::unique_lock lock(m_mutex);
            const auto held = [&] { return !m_stopping && (m_holds.contains({}) || m_holds.contains(path)); };
            if (held()) {
                ++m_held[path];
                m_released.wait(lock, [&] { return !held(); });
                --m_held[path];
            }
        }
        std::this_thread::sleep_for(delay);
        response.status = file.status;
        if (file.trickleChunk == 0) {
            response.set_content(file.body, "application/octet-stream");
        } else {
            auto body = std::make_shared<std::string>(std::move(file.body));
            response.set_content_provider(body->size(), "application/octet-stream",
                                          [body, chunk = file.trickleChunk, pause = file.tricklePause](
                                              std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                              const std::size_t size = std::min({chunk, length, body->size() - offset});
                                              sink.write(body->data() + offset, size);
                                              std::this_thread::sleep_for(pause);
                                              return true;
                                          });
        }
        std::lock_guard lock(m_mutex);
        --m_atOnce;
    }

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, File> m_files;
    std::map<std::string, int> m_counts;
    std::vector<std::string> m_requests;
    std::function<void(const std::string&)> m_observer;
    std::chrono::milliseconds m_delay{0};
    std::condition_variable m_released;
    bool m_stopping = false;
    std::set<std::string> m_holds;
    std::map<std::string, int> m_held;
    int m_atOnce = 0;
    int m_mostAtOnce = 0;
};

}  // namespace LauncherTest
