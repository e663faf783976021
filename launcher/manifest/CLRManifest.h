#pragma once

#include <string>
#include <string_view>

#include "launcher/manifest/CLRAssetDictionary.h"

// The outcome of reading a manifest or a journal: the records, or why the whole read failed
// (then no record is given). The downloader treats a failed read like a failed manifest
// download and ends its run through its fail callback.
struct CLRManifestRead {
    CLRAssetDictionary assets;
    // Empty on success.
    std::string error;

    bool Ok() const { return error.empty(); }
};

// The full manifest: one line per file, "name \t version \t HashOrMD5 \t size \n", UTF-8.
//
//   CLRManifestRead local = CLRManifest::ParseManifest(CLRConsts::PersistKodexManifestPath());
//   if (!local.Ok()) { Fail(); }   // a bad size field; already logged
//
// Reading: lines with other than four fields are skipped silently; the first line of a name
// wins; a size that is not a non-negative decimal integer (blanks around it allowed) fails the
// whole read. A line whose name could leave its folder (absolute, a ".." segment, a backslash,
// a NUL, a drive prefix, empty, or the part-file suffix) or that is not
// UTF-8 is dropped with an error line: such a record is never downloaded, kept or deleted.
class CLRManifest {
public:
    CLRManifest() = delete;

    // A file being downloaded is "<name>.clrpart" until verified; no manifest names one.
    static constexpr std::string_view PART_SUFFIX = ".clrpart";
    // The manifest of a published version, in its folder on the server and in P.
    static constexpr std::string_view DEFAULT_NAME = "ResourceManifest_hash.txt";

    // A local file; lines end at LF, CR LF or CR. A missing file reads as empty.
    static CLRManifestRead ParseManifest(const std::string& manifestPath);
    // A server copy received as one text, split at LF only (a CR before the LF stays at the end
    // of the size field, where it counts as a blank). `source` names it in error lines.
    static CLRManifestRead ParseManifestText(std::string_view text, std::string_view source);

    // Replaces the file with one line per record in enumeration order (fileState is not
    // written). The new text is written beside it and renamed over it, so the file is never
    // seen half written. False with the reason in whyNot (also logged) on a write error.
    static bool WriteManifest(const CLRAssetDictionary& assetDict, const std::string& manifestPath,
                              std::string* whyNot = nullptr);
    static std::string ManifestText(const CLRAssetDictionary& assetDict);

    // Stores each record of assetDict whose name is in forceRemoteAssetDict into forceAssetDict
    // under its name; no file is written.
    static void WriteForceManifest(const CLRAssetDictionary& assetDict, const CLRAssetDictionary& forceRemoteAssetDict,
                                   CLRAssetDictionary& forceAssetDict);

    // True when `name` stays inside the folder it is joined to.
    static bool IsSafeName(std::string_view name);
};
