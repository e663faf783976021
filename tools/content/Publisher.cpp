/*
 * Works out which source files changed since a base version and builds a new version folder
 * holding just those, with a manifest that covers all of them. Publish first lists and hashes the
 * source, then makes a plan with one entry per file: copy it, or point to the older version that
 * still serves it. The manifest and the version rules are checked before anything is staged. The
 * files and then the manifest go into a staging folder, which Install renames into place. A
 * failure after staging began goes through one cleanup step that deletes the staging folder.
 */
#include "tools/content/Publisher.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "cslib/security/CMd5.h"
#include "cslib/utility/AtomicFile.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/manifest/CLRText.h"
#include "tools/content/FileIo.h"
#include "tools/content/OutputGuard.h"
#include "tools/content/SourceFiles.h"
#include "tools/content/StagingFolder.h"
#include "tools/content/VersionFolders.h"

namespace PelagoContent {

namespace fs = std::filesystem;
using CSLib::Security::CMd5;

namespace {

// One source file with the manifest record it will get. When copy is false, the record names an
// older version and nothing is written for the file.
struct Planned {
    CLRUpdateObject record;
    fs::path source;
    bool copy = false;
};

// Compares the size only, which avoids hashing every unchanged file again in its old folder. A
// missing file or a failed size query counts as not served.
bool ServesFile(const fs::path& path, std::uintmax_t size)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == size && !ec;
}

Result ReadManifest(const fs::path& path, CLRAssetDictionary& assets)
{
    std::string why;
    std::optional<std::string> text = ReadFileText(path, why);
    if (!text) {
        return Result::Fail("the previous manifest: " + why);
    }
    CLRManifestRead read = CLRManifest::ParseManifestText(*text, path.string());
    if (!read.Ok()) {
        return Result::Fail("the previous manifest " + path.string() + " is malformed: " + read.error);
    }
    // The caller's dictionary is assigned only after a full parse, so a failed read leaves it as
    // it was.
    assets = std::move(read.assets);
    return Result::Success();
}

// True when `folder` holds this manifest text and every file the new version would copy.
bool HoldsSameContent(const fs::path& folder, const std::string& manifestText, const std::vector<Planned>& plan)
{
    std::string why;
    std::optional<std::string> existing = ReadFileText(folder / CLRManifest::DEFAULT_NAME, why);
    if (!existing || *existing != manifestText) {
        return false;
    }
    for (const Planned& each : plan) {
        // Entries that are not copied live in older version folders, so they are not expected
        // here. Copied ones are hashed again, which notices a file damaged or deleted after it was
        // published.
        if (each.copy && CMd5::EncodeFile((folder / each.record.name).string()) != each.record.HashOrMD5) {
            return false;
        }
    }
    return true;
}

Result CheckOptions(const PublishOptions& options)
{
    // The kind is joined to the CDN path as a folder, so a separator or ".." would lead out of its
    // place.
    if (!IsPlainSegment(options.kind)) {
        return Result::Fail("the kind \"" + options.kind + "\" must be one folder name (no \"/\", no \"..\")");
    }
    if (const std::string why = VersionFolders::WhyNotAVersion(options.version); !why.empty()) {
        return Result::Fail("--version \"" + options.version + "\" " + why);
    }
    if (options.baseVersion) {
        if (const std::string why = VersionFolders::WhyNotAVersion(*options.baseVersion); !why.empty()) {
            return Result::Fail("--base-version \"" + *options.baseVersion + "\" " + why);
        }
    }
    // With base and version both "3", files would be compared with the very folder about to be
    // replaced. Comparing text is enough because versions have no leading zeros.
    if (options.baseVersion && *options.baseVersion == options.version) {
        return Result::Fail("the base version must differ from the version published");
    }
    // Earlier versions would be published as content of the next one.
    if (IsWithin(options.cdn, options.source)) {
        return Result::Fail("--cdn " + options.cdn.string() + " lies inside --source " + options.source.string() +
                            "; keep the CDN folder outside the source");
    }
    return Result::Success();
}

// The source files under the names they are published as.
Result ListNamed(const PublishOptions& options, std::vector<SourceFile>& files)
{
    if (Result listed = ListSourceFiles(options.source, files); !listed.Ok()) {
        return listed;
    }
    // Maps each published name to the name on disk, so that a clash can be reported with both
    // original spellings.
    std::map<std::string, std::string> seen;
    for (SourceFile& file : files) {
        const std::string original = file.name;
        if (IsHotUpdateKind(options.kind)) {
            file.name = CLRText::LowerAscii(file.name);
        }
        // Compared in lower case for every kind, so "resourcemanifest_hash.txt" is refused too.
        if (CLRText::LowerAscii(file.name) == CLRText::LowerAscii(CLRManifest::DEFAULT_NAME)) {
            return Result::Fail("the source holds a file named " + file.name + ", the name of the manifest");
        }
        // emplace keeps the first entry on a clash, so at->second is the earlier file:
        // "UI/Icon.png" and "ui/icon.png" both give "ui/icon.png" for the hot-update kind.
        if (auto [at, added] = seen.emplace(file.name, original); !added) {
            return Result::Fail("\"" + at->second + "\" and \"" + original + "\" are the same name in lower case");
        }
    }
    // Sorted after the renaming, since lowering changes the order: "B.txt" sorts before "a.txt",
    // but "b.txt" after it. The plan and the manifest records are built in this order.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return Result::Success();
}

Result CopyInto(const fs::path& staging, const Planned& each)
{
    std::error_code ec;
    const fs::path target = staging / each.record.name;
    // Names may contain subfolders, which a fresh staging folder lacks; folders that already exist
    // are no error.
    fs::create_directories(target.parent_path(), ec);
    if (!ec) {
        fs::copy_file(each.source, target, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) {
        return Result::Fail("cannot copy " + each.source.string() + ": " + ec.message());
    }
    // The copy is what clients download; a source that changed meanwhile would not match its line.
    if (CMd5::EncodeFile(target.string()) != each.record.HashOrMD5) {
        return Result::Fail(each.source.string() + " changed while it was published; publish again");
    }
    return Result::Success();
}

// Moves the assembled folder into place; an old folder is replaced only as a whole.
Result Install(StagingFolder& staging, const fs::path& folder)
{
    std::error_code ec;
    StagingFolder old;
    // symlink_status does not follow links, so a dangling link at this place also counts as
    // existing and is set aside.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        if (Result moved = StagingFolder::MoveAside(folder, "old", old); !moved.Ok()) {
            return moved;
        }
    }
    fs::rename(staging.Path(), folder, ec);
    if (ec) {
        // The message is saved first because putting the old folder back reuses ec and would
        // overwrite the reason.
        const std::string message = ec.message();
        if (!old.Path().empty()) {
            fs::rename(old.Path(), folder, ec);
        }
        return Result::Fail("cannot move the new version into " + folder.string() + ": " + message);
    }
    // Told only after the rename succeeded; until then staging.Path() must still name the staging
    // folder, because the caller deletes that path on failure.
    staging.Renamed(folder);
    if (!old.Path().empty()) {
        fs::remove_all(old.Path(), ec);
    }
    return Result::Success();
}

}  // namespace

bool IsHotUpdateKind(const std::string& kind)
{
    return kind == "Kodex";
}

Result Publish(const PublishOptions& options, PublishReport* report)
{
    PublishReport local;
    // Without a caller's report the results go to a local one, so the code below needs no null
    // checks. The reset clears what an earlier run left in a reused report.
    PublishReport& out = report != nullptr ? *report : local;
    out = PublishReport{};
    if (Result checked = CheckOptions(options); !checked.Ok()) {
        return checked;
    }
    std::vector<SourceFile> files;
    if (Result listed = ListNamed(options, files); !listed.Ok()) {
        return listed;
    }

    const fs::path kindDir = options.cdn / options.kind;
    out.leftovers = StagingFolder::RemoveAbandoned(kindDir);
    // With versions 1, 3 and 5 published, publishing 4 takes 3 as its base. A base given by the
    // caller is taken as it is and refused below if it has no manifest.
    out.baseVersion =
        options.baseVersion ? options.baseVersion : VersionFolders::HighestBelow(kindDir, options.version);
    CLRAssetDictionary previous;
    if (out.baseVersion) {
        const fs::path manifest = VersionFolders::ManifestOf(kindDir, *out.baseVersion);
        std::error_code ec;
        if (!fs::is_regular_file(manifest, ec)) {
            return Result::Fail("the base version " + *out.baseVersion + " has no manifest at " + manifest.string());
        }
        if (Result read = ReadManifest(manifest, previous); !read.Ok()) {
            return read;
        }
    }

    std::vector<Planned> plan;
    CLRAssetDictionary next;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const SourceFile& file = files[index];
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file.path, ec);
        // A failed size query yields an empty digest, so it ends in the same refusal as a file
        // that cannot be hashed.
        const std::string digest = ec ? std::string() : CMd5::EncodeFile(file.path.string());
        if (digest.empty()) {
            return Result::Fail("cannot read " + file.path.string());
        }
        // Each file starts as a copy into the new version, and the test below may turn that back.
        // The older version is text from a manifest and becomes part of a path, hence its plain
        // segment check.
        Planned each{CLRUpdateObject{file.name, digest, options.version, static_cast<std::int64_t>(size)}, file.path,
                     true};
        // An unchanged file keeps its version only where that version's folder still serves it
        // (and is not the folder being replaced); otherwise clients would be sent to a missing
        // file, so it is published anew.
        if (const CLRUpdateObject* before = previous.Find(file.name);
            before != nullptr && before->HashOrMD5 == digest && IsPlainSegment(before->version) &&
            before->version != options.version &&
            ServesFile(VersionFolders::FolderOf(kindDir, before->version) / file.name, size)) {
            // The version carries over from manifest to manifest: a file last changed in 2 still
            // says 2 when 5 is published on base 4, and is looked for in the folder of version 2.
            each.record.version = before->version;
            each.copy = false;
        }
        next.TryAdd(each.record);
        plan.push_back(std::move(each));
        if (options.progress) {
            options.progress("checking", index + 1, files.size());
        }
    }
    // Only the report learns of removed names; their files stay in the older version folders.
    for (const CLRUpdateObject& before : previous) {
        if (!next.ContainsKey(before.name)) {
            out.removed.push_back(before.name);
        }
    }
    for (const Planned& each : plan) {
        if (each.copy) {
            out.copied.push_back(each.record.name);
        } else {
            ++out.unchanged;
        }
    }

    const std::string manifestText = CLRManifest::ManifestText(next);
    // What the clients will read must give back every file.
    if (CLRManifestRead check = CLRManifest::ParseManifestText(manifestText, "the new manifest");
        !check.Ok() || check.assets.Count() != next.Count()) {
        return Result::Fail("the new manifest does not read back whole: " + check.error);
    }

    const fs::path folder = VersionFolders::FolderOf(kindDir, options.version);
    std::error_code ec;
    // Tested before the force option, so identical content succeeds without rewriting the folder,
    // even when forced.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        if (HoldsSameContent(folder, manifestText, plan)) {
            out.alreadyPublished = true;
            return Result::Success();
        }
        if (!options.force) {
            return Result::Fail(folder.string() + " exists with other content; pass --force to replace it");
        }
    }
    // Clients move to the highest version they are told of; a lower one is a rollback.
    if (const std::vector<std::string> published = VersionFolders::Published(kindDir);
        !options.force && !published.empty() && VersionFolders::Compare(published.back(), options.version) > 0) {
        // The last element is taken as the highest version, so Published must return them in
        // ascending order. With 7 published, 6 is refused here, while 7 itself passes because
        // equal versions do not compare as higher.
        return Result::Fail("version " + published.back() + " of " + options.kind + " is published, higher than " +
                            options.version + "; pass --force to publish a lower version");
    }

    StagingFolder staging;
    if (Result made = StagingFolder::Create(kindDir, "staging", staging); !made.Ok()) {
        return made;
    }
    // Errors of the cleanup are dropped so that the caller gets the failure that caused it.
    auto abandon = [&](Result failed) {
        std::error_code ignored;
        fs::remove_all(staging.Path(), ignored);
        return failed;
    };
    std::size_t copiedCount = 0;
    for (const Planned& each : plan) {
        if (each.copy) {
            if (Result copied = CopyInto(staging.Path(), each); !copied.Ok()) {
                return abandon(copied);
            }
            if (options.progress) {
                // The total is the number of planned copies, counted before staging, so the last
                // call reports done equal to total.
                options.progress("copying", ++copiedCount, out.copied.size());
            }
        }
    }
    std::string why;
    // Written after all copies have matched their digests, so the manifest joins a complete set of
    // files.
    if (!CSLib::Utility::AtomicFile::Write(staging.Path() / CLRManifest::DEFAULT_NAME, manifestText, why,
                                           OutputWrite(0644))) {
        return abandon(Result::Fail(why));
    }
    if (Result installed = Install(staging, folder); !installed.Ok()) {
        return abandon(installed);
    }
    return Result::Success();
}

}  // namespace PelagoContent
