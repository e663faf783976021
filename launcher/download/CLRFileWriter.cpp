/*
 * Hashes pieces of a file with MD5 and writes them to a descriptor on one to three background
 * threads. A Stream's constructor ties its shared State to one Lane; Submit moves a piece into
 * that lane's queue, and Run takes it out, calls Process with the mutex released, then recycles
 * the buffer and counts the piece as done. The digest and the error fields have no lock: the
 * lane's thread uses them while pieces are outstanding, and the owner must call Wait before
 * touching them, as WriteHere, ErrorText, ErrorNumber and TakeDigest do.
 */
#include "launcher/download/CLRFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "cslib/security/CMd5.h"
#include "cslib/utility/WorkerThread.h"

namespace {
class Lane;
}

struct CLRFileWriter::State {
    int fd = -1;
    // Set once by the Stream constructor and not owned: the lanes belong to the static Writer.
    Lane* lane = nullptr;
    CSLib::Security::CMd5Stream digest;
    std::atomic<bool> failed{false};
    // Why the write failed; written before `failed` is set, read after it is seen.
    std::string error;
    int errorNumber = 0;
    // Guarded by the writer's mutex.
    std::size_t outstanding = 0;
    // Written buffers kept for reuse, at most two, under the same mutex as the count.
    std::vector<std::vector<std::uint8_t>> spares;
};

namespace {

using State = CLRFileWriter::State;

Lane& LaneOf(const State& state)
{
    return *state.lane;
}

// write may accept fewer bytes than asked, so the loop goes on from where it stopped: of 10 bytes
// with 4 taken, next moves on by 4 and left becomes 6. A call interrupted by a signal (EINTR) is
// repeated.
bool WriteAll(State& state, const std::vector<std::uint8_t>& piece)
{
    const std::uint8_t* next = piece.data();
    std::size_t left = piece.size();
    while (left > 0) {
        const ssize_t written = ::write(state.fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Logged by the owner on the main thread (the log's listeners are not thread-safe).
            state.errorNumber = errno;
            state.error = std::strerror(errno);
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Digest first, then write: the digest is of exactly the bytes handed to the file.
void Process(State& state, const std::vector<std::uint8_t>& piece)
{
    // After a failure later pieces are dropped unhashed and unwritten, yet Run still counts them
    // down, so Wait ends.
    if (state.failed.load()) {
        return;
    }
    if (!state.digest.Update(piece) || !WriteAll(state, piece)) {
        state.failed.store(true);
    }
}

// One thread with its queue. A file keeps its thread, so its pieces are written in order;
// different files are digested side by side.
class Lane {
public:
    Lane() : m_thread([this] { Run(); }) {}
    ~Lane()
    {
        {
            // Set under the mutex, so that Run cannot miss the flag between testing its condition
            // and going to sleep.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
        }
        CSLib::Utility::JoinOrDetachSelf(m_thread);
    }

    void Submit(const std::shared_ptr<State>& state, std::vector<std::uint8_t> piece)
    {
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            // The process is ending: no thread to hand it to.
            lock.unlock();
            Process(*state, piece);
            return;
        }
        // Counted under the same lock that queues the job, so Wait cannot see zero while the piece
        // is still queued.
        ++state->outstanding;
        m_jobs.push_back({state, std::move(piece)});
        m_wake.notify_one();
    }

    bool IsIdle(State& state)
    {
        std::lock_guard lock(m_mutex);
        return state.outstanding == 0;
    }

    void Wait(State& state)
    {
        std::unique_lock lock(m_mutex);
        // Files on one lane share m_done, so a wake-up may be for another file; the condition
        // checks this file's own count.
        m_done.wait(lock, [&] { return state.outstanding == 0; });
    }

    std::vector<std::uint8_t> TakeSpare(State& state)
    {
        std::lock_guard lock(m_mutex);
        if (state.spares.empty()) {
            return {};
        }
        std::vector<std::uint8_t> spare = std::move(state.spares.back());
        state.spares.pop_back();
        spare.clear();
        return spare;
    }

private:
    struct Job {
        std::shared_ptr<State> state;
        std::vector<std::uint8_t> piece;
    };

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) {
                return;  // stopping, and everything queued is written
            }
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Hashing and disk writes run without the mutex, or Submit on the caller's thread
            // would block behind them.
            lock.unlock();
            Process(*job.state, job.piece);
            lock.lock();
            if (job.state->spares.size() < 2) {
                job.state->spares.push_back(std::move(job.piece));
            }
            if (--job.state->outstanding == 0) {
                m_done.notify_all();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    // Declared last: members are built in order, and Run uses the mutex, conditions and queue as
    // soon as the thread starts.
    std::thread m_thread;
};

class Writer {
public:
    static Writer& Instance()
    {
        static Writer writer;
        return writer;
    }

    // Files are spread over the lanes in turn (five downloads share three lanes at most).
    Lane& Next() { return m_lanes[m_next.fetch_add(1) % m_lanes.size()]; }

private:
    Writer() : m_lanes(LaneCount()) {}

    static std::size_t LaneCount()
    {
        // May be 0 when unknown, which gives one lane; 3 cores give two lanes, 4 or more give
        // three.
        const unsigned cores = std::thread::hardware_concurrency();
        return cores <= 2 ? 1 : std::min<std::size_t>(3, cores - 1);
    }

    // Never resized, since each State holds a plain pointer to its lane.
    std::vector<Lane> m_lanes;
    std::atomic<std::size_t> m_next{0};
};

}  // namespace

CLRFileWriter::Stream::Stream(int fd) : m_state(std::make_shared<State>())
{
    m_state->fd = fd;
    m_state->lane = &Writer::Instance().Next();
}

CLRFileWriter::Stream::~Stream()
{
    Wait();
}

void CLRFileWriter::Stream::Submit(std::vector<std::uint8_t> piece)
{
    if (!piece.empty()) {
        LaneOf(*m_state).Submit(m_state, std::move(piece));
    }
}

void CLRFileWriter::Stream::WriteHere(const std::vector<std::uint8_t>& piece)
{
    Wait();
    if (!piece.empty()) {
        Process(*m_state, piece);
    }
}

void CLRFileWriter::Stream::Wait()
{
    LaneOf(*m_state).Wait(*m_state);
}

bool CLRFileWriter::Stream::IsIdle() const
{
    return LaneOf(*m_state).IsIdle(*m_state);
}

bool CLRFileWriter::Stream::Failed() const
{
    return m_state->failed.load();
}

std::string CLRFileWriter::Stream::ErrorText()
{
    Wait();
    return m_state->failed.load() ? m_state->error : std::string();
}

int CLRFileWriter::Stream::ErrorNumber()
{
    Wait();
    return m_state->failed.load() ? m_state->errorNumber : 0;
}

std::string CLRFileWriter::Stream::TakeDigest()
{
    Wait();
    std::string digest = m_state->digest.Final();
    return m_state->failed.load() ? std::string() : digest;
}

std::vector<std::uint8_t> CLRFileWriter::Stream::TakeSpare()
{
    return LaneOf(*m_state).TakeSpare(*m_state);
}
