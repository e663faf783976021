#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// A parsed JSON document from outside (the remote configuration body), handed from the fetching
// code to the configuration parser without exposing the JSON library.
//
//   std::optional<CLRJsonData> document = CLRJsonData::Parse(body);
//   if (!document) { /* not JSON */ } else if (CLRConfig::ParseRemoteAppConfig(&*document)) { ... }
//
// Parse refuses, without throwing: text that is not one JSON value (blank text included),
// documents over kMaxBytes, and nesting deeper than kMaxDepth. Ill-formed UTF-8 is replaced by
// U+FFFD first and a leading byte-order mark dropped, as for any text the launcher reads.
class CLRJsonData {
public:
    static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxDepth = 128;

    struct Impl;

    static std::optional<CLRJsonData> Parse(std::string_view text);

    bool IsObject() const;
    bool IsNull() const;
    const Impl& impl() const { return *m_impl; }

private:
    explicit CLRJsonData(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

    std::shared_ptr<const Impl> m_impl;
};
