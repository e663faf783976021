#pragma once

#include <span>
#include <string>

#include "launcher/manifest/CLRManifest.h"

// The journal of a download run ("temp manifest"): "name \t HashOrMD5 \t state \n" per finished
// file, state as its number (2 fetched and verified, 3 deleted; 1 reads like 2).
//
//   CLRTempManifest::AppendTempManifest(CLRConsts::TempKodexManifestPath(), finishedBatch);
//   CLRManifestRead journal = CLRTempManifest::ParseTempManifest(CLRConsts::TempKodexManifestPath());
//
// Reading: lines with other than three fields are skipped; the last line of a name wins; a
// state that is neither a number nor a member name fails the whole read. Names that could leave
// their folder and lines that are not UTF-8 are dropped with an error line. A last line without
// its line feed is the unfinished append of a run that was killed: it is ignored (with a
// warning), which at worst fetches that file again.
class CLRTempManifest {
public:
    CLRTempManifest() = delete;

    // A missing file reads as empty. Records carry an empty version and size 0.
    static CLRManifestRead ParseTempManifest(const std::string& tempManifestPath);
    // One append of all lines of `lst` in order; nothing for an empty list. False with the
    // reason (also logged) on a write error; the local manifest is never touched.
    static bool AppendTempManifest(const std::string& tempManifestPath, std::span<const CLRUpdateObject> lst,
                                   std::string* whyNot = nullptr);
    static std::string TempManifestText(std::span<const CLRUpdateObject> lst);
    // The end of a successful run: the local manifest is replaced by `downloadAssetDict` first
    // (written beside it and renamed), then the journal is deleted. Killed in between, the next
    // run finds the new manifest and a journal that agrees with it; a failed write keeps both
    // old files.
    static bool ClearTempManifest(const std::string& tempManifestPath, const std::string& localManifestPath,
                                  const CLRAssetDictionary& downloadAssetDict, std::string* whyNot = nullptr);
};
