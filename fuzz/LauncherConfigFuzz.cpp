// The version-control configuration parsers over arbitrary bytes: the local-document parser, both
// remote forms, and a write-back text that must read back as the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cslib/utility/CDebugOut.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRJsonData.h"
#include "udlib/utility/CDebugOut.h"

namespace {

// Keeps the parsers' error lines out of log files.
class SilentOut : public CSLib::Utility::CDebugOut {
public:
    void DisplayMsg(bool, LEVEL, const std::string&, const CSLib::Utility::Value&,
                    const std::vector<CSLib::Utility::Value>&) override
    {
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        // The launcher log's level comes from the engine-side output, which makes itself the core
        // default when first made: make it first, then silence the core default.
        (void)UDLib::Utility::CDebugOut::Default();
        CSLib::Utility::CDebugOut::SetDefault(std::make_shared<SilentOut>());
        return true;
    }();
    (void)installed;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CLRConfig::Reset();

    if (const std::optional<CLRAppConfigData> record = CLRConfig::ParseAppConfig(text)) {
        const std::optional<CLRAppConfigData> again = CLRConfig::ParseAppConfig(CLRConfig::ToJsonText(*record));
        if (!again || !(*again == *record)) {
            std::abort();  // a written record must read back unchanged
        }
    }
    (void)CLRConfig::ParseLocalAppConfig(text);
    (void)CLRConfig::ParseRemoteAppConfig(text);
    if (const std::optional<CLRJsonData> document = CLRJsonData::Parse(text)) {
        (void)CLRConfig::ParseRemoteAppConfig(&*document);
        (void)CLRConfig::IsReviewModeProcess();
    }
    (void)CLRConfig::GetVersionString();
    return 0;
}
