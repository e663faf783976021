#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Writes and digests downloaded bytes on a few threads of its own (lanes), so the main thread goes
// on receiving while earlier pieces go to disk. A file keeps its lane, so its pieces are written
// in order; files on different lanes are digested side by side.
//
//   CLRFileWriter::Stream stream(fd);
//   stream.Submit(std::move(piece));     // queued; written and hashed in the background
//   stream.Wait();                       // everything submitted is on its way to the disk
//   if (!stream.Failed()) { digest = stream.TakeDigest(); }
class CLRFileWriter {
public:
    struct State;

    class Stream {
    public:
        // `fd` stays the caller's; it must stay open until Wait returned (the destructor waits).
        explicit Stream(int fd);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        void Submit(std::vector<std::uint8_t> piece);
        // Digests and writes the piece on the calling thread, after what was submitted before:
        // for the small rest of a file, where a hand-over would cost more than the work.
        void WriteHere(const std::vector<std::uint8_t>& piece);
        // Until every submitted piece has been written (or refused after a failed write).
        void Wait();
        // Every submitted piece is written: Wait would return at once.
        bool IsIdle() const;
        // A write failed: the file is incomplete. Safe to ask at any time.
        bool Failed() const;
        // Why (after Wait); the writer threads never log, so the owner does.
        std::string ErrorText();
        // The errno of the failed write (after Wait); 0 when none failed.
        int ErrorNumber();
        // Uppercase MD5 hex of every byte written; after Wait. "" once a write failed.
        std::string TakeDigest();
        // An empty buffer to gather the next piece in (a written one, its capacity kept).
        std::vector<std::uint8_t> TakeSpare();

    private:
        std::shared_ptr<State> m_state;
    };
};
