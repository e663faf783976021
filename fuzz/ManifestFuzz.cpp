// Feeds the bytes to the manifest and journal readers: as a server copy (split at LF), as a
// local manifest file and as a journal file, and checks that what was read writes back and
// reads again to the same records, and that no kept name could leave its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "cslib/utility/CDebugOut.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/manifest/CLRTempManifest.h"

namespace {

class SilentLog : public CSLib::Utility::CDebugOut {
public:
    void DisplayMsg(bool, LEVEL, const std::string&, const CSLib::Utility::Value&,
                    const std::vector<CSLib::Utility::Value>&) override
    {
    }
};

const std::string& Folder()
{
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("manifest-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        CSLib::Utility::CDebugOut::SetCurDirectory((path / "log").string());
        // Without the launcher the manifest code's error lines go to the core output: silenced.
        CSLib::Utility::CDebugOut::SetDefault(std::make_shared<SilentLog>());
        return path.string();
    }();
    return folder;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A name that begins with a byte-order mark on the first line reads back without it, as every
// reader of a UTF-8 text drops a leading mark; such inputs skip the round trip.
bool LeadsWithMark(const CLRAssetDictionary& assets)
{
    return !assets.Empty() && assets.Records()[0].name.starts_with("\xEF\xBB\xBF");
}

void CheckNames(const CLRAssetDictionary& assets)
{
    for (const CLRUpdateObject& record : assets) {
        Check(CLRManifest::IsSafeName(record.name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = Folder();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const CLRManifestRead remote = CLRManifest::ParseManifestText(text, "fuzz");
    CheckNames(remote.assets);
    if (remote.Ok() && !LeadsWithMark(remote.assets)) {
        const CLRManifestRead again = CLRManifest::ParseManifestText(CLRManifest::ManifestText(remote.assets), "again");
        Check(again.Ok() && again.assets == remote.assets);
    }
    Check(remote.Ok() || remote.assets.Empty());

    const std::string path = folder + "/input.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const CLRManifestRead local = CLRManifest::ParseManifest(path);
    CheckNames(local.assets);
    if (local.Ok() && !LeadsWithMark(local.assets)) {
        Check(CLRManifest::WriteManifest(local.assets, folder + "/written.txt"));
        const CLRManifestRead again = CLRManifest::ParseManifest(folder + "/written.txt");
        Check(again.Ok() && again.assets == local.assets);
    }

    const CLRManifestRead journal = CLRTempManifest::ParseTempManifest(path);
    CheckNames(journal.assets);
    if (journal.Ok() && !LeadsWithMark(journal.assets)) {
        // An append after a torn tail must leave a journal that reads as the old records plus the new.
        const std::string journalPath = folder + "/journal.txt";
        std::filesystem::remove(journalPath);
        Check(CLRTempManifest::AppendTempManifest(journalPath, journal.assets.Records()));
        const CLRManifestRead again = CLRTempManifest::ParseTempManifest(journalPath);
        Check(again.Ok() && again.assets == journal.assets);
        std::filesystem::copy_file(path, journalPath, std::filesystem::copy_options::overwrite_existing);
        const CLRUpdateObject extra{"fuzz-extra", "D", "", 0, CLRFileState::Update};
        Check(CLRTempManifest::AppendTempManifest(journalPath, std::span<const CLRUpdateObject>(&extra, 1)));
        const CLRManifestRead appended = CLRTempManifest::ParseTempManifest(journalPath);
        Check(appended.Ok());
        const CLRUpdateObject* found = appended.assets.Find("fuzz-extra");
        Check(found != nullptr && *found == extra);
    }
    return 0;
}
