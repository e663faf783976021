/*
 * Turns outside text into an immutable JSON tree that copies of the document share, checking size,
 * encoding and nesting before the parser runs.
 */
#include "launcher/version/CLRJsonData.h"

#include "cslib/utility/JsonNesting.h"
#include "launcher/manifest/CLRText.h"
#include "launcher/version/CLRJsonDataImpl.h"

std::optional<CLRJsonData> CLRJsonData::Parse(std::string_view text)
{
    if (text.size() > kMaxBytes) {
        return std::nullopt;
    }
    const std::string wellFormed = CLRText::FromOutside(text);
    // Depth is measured on the repaired text, the same bytes the parser gets, and before a tree is
    // built.
    if (!CSLib::Utility::JsonNesting::Within(wellFormed, kMaxDepth)) {
        return std::nullopt;
    }
    auto impl = std::make_shared<Impl>();
    impl->json = nlohmann::json::parse(wellFormed, nullptr, /*allow_exceptions=*/false);
    if (impl->json.is_discarded()) {
        return std::nullopt;
    }
    return CLRJsonData(std::move(impl));
}

bool CLRJsonData::IsObject() const
{
    return m_impl->json.is_object();
}
bool CLRJsonData::IsNull() const
{
    return m_impl->json.is_null();
}
