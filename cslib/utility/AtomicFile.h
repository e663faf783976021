#pragma once

#include <string>
#include <string_view>

namespace CSLib::Utility {

// Replaces a file's content so that a reader, or the next run after a crash, finds the old content
// or the new one, never a mix: a temporary file beside the target is written, synced, given its
// mode and renamed over the target, and then the folder entry is synced too.
//
//   std::string whyNot;
//   if (!AtomicFile::Replace(path, text, whyNot, 0600)) { log whyNot; }
class AtomicFile {
public:
    // Creates missing folders. False, with the reason in `whyNot`, when anything fails; the target
    // is then unchanged and no temporary file is left behind. The temporary file is
    // "." + name + ".tmp" beside the target: one a killed writer left is reused and renamed away
    // by the next replace. One writer per target at a time.
    static bool Replace(const std::string& path, std::string_view bytes, std::string& whyNot, unsigned mode = 0644);
};

}  // namespace CSLib::Utility
