#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CSLib::Utility {

// Replaces a file's content so that a reader, or the next run after a crash, finds the old content
// or the new one, never a mix: a temporary file beside the target is written, synced, given its
// mode and renamed over the target, and then the folder entry is synced too.
//
//   std::string whyNot;
//   if (!AtomicFile::Replace(path, text, whyNot, 0600)) { log whyNot; }
//   AtomicFile::Options once;
//   once.replaceExisting = false;
//   once.temporary = AtomicFile::Temporary::Unique;
//   if (!AtomicFile::Write(path, text, whyNot, once)) { ... }   // an existing file stays
class AtomicFile {
public:
    // How the temporary file beside the target is named.
    enum class Temporary {
        // "." + name + ".tmp": one a killed writer left is reused and renamed away by the next
        // write. One writer per target at a time.
        Hidden,
        // name + ".tmp", the same reuse, for files whose readers know that name.
        Suffixed,
        // A fresh ".<tag>-<pid>-<n>" of fixed length (see UniqueSibling): several writers may share
        // a folder, and a target whose name is near the file-system limit still gets one.
        Unique,
    };

    struct Options {
        unsigned mode = 0644;
        // False: the target is only created where no name exists yet (a hard link, so there is no
        // window between the check and the write); an existing file, or one someone else made
        // meanwhile, is then an error and stays as it was.
        bool replaceExisting = true;
        Temporary temporary = Temporary::Hidden;
        // False: a missing folder is an error, for a file whose folder must already be there.
        bool createFolders = true;
    };

    // Creates missing folders unless told not to. False, with the reason in `whyNot`, when anything fails; the target
    // is then unchanged and no temporary file is left behind.
    static bool Replace(const std::string& path, std::string_view bytes, std::string& whyNot, unsigned mode = 0644);
    static bool Write(const std::string& path, std::string_view bytes, std::string& whyNot, const Options& options);

    // The two halves of Write, for a caller that moves several files into place only once all of
    // them are written: the bytes in a temporary file beside `path` (its name, or nothing with
    // `whyNot` set), then the move over `path` (the temporary file is removed on failure).
    static std::optional<std::string> WriteBeside(const std::string& path, std::string_view bytes, std::string& whyNot,
                                                  const Options& options);
    static bool MoveIntoPlace(const std::string& temporary, const std::string& path, std::string& whyNot,
                              bool replaceExisting = true);

    // A name beside `path` that no other writer uses at the same time: ".<tag>-<pid>-<n>", the
    // tag cut to 8 characters and the numbers in fixed-width hex, as short for a long target name
    // as for a short one.
    static std::string UniqueSibling(const std::string& path, std::string_view tag);
};

}  // namespace CSLib::Utility
