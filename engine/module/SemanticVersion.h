#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A version "major.minor.patch[-prerelease][+build]" with two ways to read it:
//
//   SemanticVersion::ParseLenient(" v1.2 ");     // 1.2.0: blanks, a leading v, missing parts as 0
//   SemanticVersion::ParseStrict("1.2.0+10");    // exactly three parts, no leading zeros
//
// Ordering is by precedence: build metadata is ignored and a prerelease comes before its release
// (1.0.0-alpha < 1.0.0-alpha.1 < 1.0.0-beta < 1.0.0). Equality (==) compares every part, build
// metadata included, so 1.0.0+1 and 1.0.0+2 are equivalent in order but not equal; use
// PrecedenceEquals for "same version, any build".
class SemanticVersion {
public:
    // 0.0.0
    SemanticVersion() = default;
    // A release version without prerelease or build metadata.
    SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch);

    // Forgiving: blanks around the text, a leading "v" or "V", one to three numeric parts (missing
    // ones read as 0), leading zeros in numbers and numeric prerelease identifiers (dropped: "rc.01"
    // reads as "rc.1"). A fourth numeric part is refused rather than dropped. Prerelease and build
    // identifiers must still be well formed.
    static std::optional<SemanticVersion> ParseLenient(std::string_view text, std::string* whyNot = nullptr);
    // Exactly major.minor.patch with optional -prerelease and +build: no blanks, no "v", no
    // leading zeros in numbers or in numeric prerelease identifiers.
    static std::optional<SemanticVersion> ParseStrict(std::string_view text, std::string* whyNot = nullptr);

    std::uint64_t Major() const { return m_major; }
    std::uint64_t Minor() const { return m_minor; }
    std::uint64_t Patch() const { return m_patch; }
    // The identifiers after "-" joined by "."; empty for a release.
    std::string Prerelease() const;
    // The identifiers after "+" joined by "."; empty when there are none.
    std::string BuildMetadata() const;
    const std::vector<std::string>& PrereleaseIdentifiers() const { return m_prerelease; }
    const std::vector<std::string>& BuildIdentifiers() const { return m_build; }
    bool IsPrerelease() const { return !m_prerelease.empty(); }

    // major.minor.patch only.
    SemanticVersion BaseVersion() const;
    // The full version: "1.2.0-rc.1+10". A leniently read "v1.2" gives "1.2.0".
    std::string ToString() const;

    // Negative, zero or positive as this version has lower, equal or higher precedence.
    int ComparePrecedence(const SemanticVersion& other) const;
    bool PrecedenceEquals(const SemanticVersion& other) const { return ComparePrecedence(other) == 0; }

    bool operator==(const SemanticVersion& other) const = default;
    std::weak_ordering operator<=>(const SemanticVersion& other) const
    {
        const int order = ComparePrecedence(other);
        return order < 0 ? std::weak_ordering::less
                         : (order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    }

private:
    static std::optional<SemanticVersion> Parse(std::string_view text, bool strict, std::string* whyNot);

    std::uint64_t m_major = 0;
    std::uint64_t m_minor = 0;
    std::uint64_t m_patch = 0;
    std::vector<std::string> m_prerelease;
    std::vector<std::string> m_build;
};

}  // namespace Engine
