#pragma once

#include <cstdint>
#include <string>

#include "launcher/manifest/CLRFileState.h"

// One manifest entry, a value compared field by field: the downloader removes records from its
// work lists by this equality, so a record whose fileState changed no longer equals its copy.
//
//   CLRUpdateObject record{"Kodex/game.dll", "0CC175B9C0F1B6A831C399E269772661", "3", 1024};
//   record.fileState = CLRFileState::Update;
struct CLRUpdateObject {
    // Relative to the content kind's base directory; the key of every dictionary of records.
    std::string name;
    // MD5 of the file's bytes, 32 upper-case hexadecimal characters.
    std::string HashOrMD5;
    // The server version directory holding the current content; empty in journal records.
    std::string version;
    // Bytes; 0 in journal records.
    std::int64_t size = 0;
    CLRFileState fileState = CLRFileState::Normal;

    bool operator==(const CLRUpdateObject&) const = default;
};
