// Version texts come from packaged and persistent files: both readings must answer every input,
// and whatever they accept must read back from its own text form and order consistently.
#include "engine/module/SemanticVersion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using Engine::SemanticVersion;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lenient = SemanticVersion::ParseLenient(text);
    const auto strict = SemanticVersion::ParseStrict(text);
    if (strict && (!lenient || !(*lenient == *strict))) {
        std::abort();  // a strict version reads the same leniently
    }
    for (const auto& version : {lenient, strict}) {
        if (!version) {
            continue;
        }
        const auto again = SemanticVersion::ParseStrict(version->ToString());
        if (!again || !(*again == *version) || version->ComparePrecedence(*again) != 0) {
            std::abort();  // the text form is a strict version of the same value
        }
        const SemanticVersion base = version->BaseVersion();
        if (base.IsPrerelease() || !base.BuildMetadata().empty() ||
            (version->IsPrerelease() ? base.ComparePrecedence(*version) <= 0 : !base.PrecedenceEquals(*version))) {
            std::abort();  // a release outranks its prereleases and equals its builds
        }
    }
    if (lenient && strict && lenient->ComparePrecedence(*strict) != -strict->ComparePrecedence(*lenient)) {
        std::abort();
    }
    return 0;
}
