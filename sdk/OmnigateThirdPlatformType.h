#pragma once

#include <cstdint>

#include "cslib/utility/EnumNames.h"

namespace OmnigateV4 {

// Account platforms a player can sign in with. `auto` is a keyword in C++, so that member is
// spelled `auto_`; its member name (EnumName, ParseEnum) is still "auto".
enum class OmnigateThirdPlatformType : std::int32_t {
    Guest = 1,
    OwnAccount = 2,  // the platform's own account system
    Google = 3,
    Facebook = 4,
    Twitter = 5,
    Apple = 6,
    GameCenter = 7,
    auto_ = 8,
};

}  // namespace OmnigateV4

template <>
struct CSLib::Utility::EnumNames<OmnigateV4::OmnigateThirdPlatformType> {
    using Type = OmnigateV4::OmnigateThirdPlatformType;
    static constexpr ::CSLib::Utility::EnumMember<Type> members[] = {
        {Type::Guest, "Guest"},           {Type::OwnAccount, "OwnAccount"},
        {Type::Google, "Google"},         {Type::Facebook, "Facebook"},
        {Type::Twitter, "Twitter"},       {Type::Apple, "Apple"},
        {Type::GameCenter, "GameCenter"}, {Type::auto_, "auto"}};
};
