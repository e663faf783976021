#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// File steps shared by the manifest and journal operations. Every failure is answered with a
// reason text instead of an exception, so a bad disk never throws into a download run.
class CLRManifestFile {
public:
    CLRManifestFile() = delete;

    // The whole file; std::nullopt with `whyNot` set when it exists but cannot be read, and an
    // empty text with `missing` set when it does not exist.
    static std::optional<std::string> ReadAll(const std::string& path, bool& missing, std::string& whyNot);
    // The file in pieces through one small buffer (no copy of a large file is held): each piece
    // but the last ends just after a line feed, so no line is split. False with `whyNot` set
    // when the file cannot be read, also after some pieces; true with `missing` set and no piece
    // when it does not exist; onPiece answering false stops the read (then true).
    //
    //   CLRManifestFile::ReadInPieces(path, missing, whyNot, [&](std::string_view piece) { return Parse(piece); });
    static bool ReadInPieces(const std::string& path, bool& missing, std::string& whyNot,
                             const std::function<bool(std::string_view piece)>& onPiece);
    // Writes `text` to "<path>.tmp", flushes it to the disk and renames it over `path`
    // (CSLib::Utility::AtomicFile), so a reader sees the old file or the new one, never a part of
    // it. A missing folder is an error.
    static bool ReplaceAtomically(const std::string& path, std::string_view text, std::string& whyNot);
    // Appends `text` in one write. A last line left without its line feed by an interrupted
    // append is cut off first, so the new lines never join a torn one.
    static bool AppendLines(const std::string& path, std::string_view text, std::string& whyNot);
    // Deletes the file if it exists; false only when it exists and cannot be deleted.
    static bool RemoveIfExists(const std::string& path, std::string& whyNot);
};
