/*
 * Reads and describes the tagged value that crosses the host bridge. The kind is the index of the
 * variant's active alternative, so the Kind enumerators and the variant's types must stay in the
 * same order. Each accessor returns the stored alternative or ends in WrongKind, which throws;
 * Describe picks the accessor by kind and so does not run into that.
 */
#include "engine/host/HostValue.h"

#include "cslib/utility/Format.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostProxy.h"

namespace Engine {

namespace {

// Being noreturn, it lets the accessors end without a return statement. Calling AsBool on the
// integer 1 gives "the host value is an integer, not a boolean".
[[noreturn]] void WrongKind(HostValue::Kind expected, HostValue::Kind actual)
{
    throw HostCallError(std::string("the host value is ") + HostValue::KindName(actual) + ", not " +
                        HostValue::KindName(expected));
}

}  // namespace

const char* HostValue::KindName(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return "nothing";
    case Kind::Bool:
        return "a boolean";
    case Kind::Int:
        return "an integer";
    case Kind::Float:
        return "a float";
    case Kind::Text:
        return "a text";
    case Kind::Object:
        return "a host object";
    case Kind::Proxy:
        return "a listener proxy";
    }
    return "unknown";
}

bool HostValue::AsBool() const
{
    if (const bool* value = std::get_if<bool>(&m_storage)) {
        return *value;
    }
    WrongKind(Kind::Bool, GetKind());
}

std::int32_t HostValue::AsInt() const
{
    if (const std::int32_t* value = std::get_if<std::int32_t>(&m_storage)) {
        return *value;
    }
    WrongKind(Kind::Int, GetKind());
}

float HostValue::AsFloat() const
{
    if (const float* value = std::get_if<float>(&m_storage)) {
        return *value;
    }
    // The one conversion allowed, and it goes one way: AsInt rejects a float. Integers beyond 24
    // bits may be rounded, as 16777217 becomes 16777216.
    if (const std::int32_t* value = std::get_if<std::int32_t>(&m_storage)) {
        return static_cast<float>(*value);
    }
    WrongKind(Kind::Float, GetKind());
}

// The reference points into this value, so it must not be used after the value is destroyed or
// assigned to.
const std::string& HostValue::AsText() const
{
    if (const std::string* value = std::get_if<std::string>(&m_storage)) {
        return *value;
    }
    WrongKind(Kind::Text, GetKind());
}

// The kind says nothing about the pointer: a null object still has kind Object and is returned as
// null, so callers must test it. AsProxy behaves the same way.
std::shared_ptr<HostObject> HostValue::AsObject() const
{
    if (const auto* value = std::get_if<std::shared_ptr<HostObject>>(&m_storage)) {
        return *value;
    }
    WrongKind(Kind::Object, GetKind());
}

std::shared_ptr<HostProxy> HostValue::AsProxy() const
{
    if (const auto* value = std::get_if<std::shared_ptr<HostProxy>>(&m_storage)) {
        return *value;
    }
    WrongKind(Kind::Proxy, GetKind());
}

std::string HostValue::Describe() const
{
    switch (GetKind()) {
    case Kind::None:
        return "null";
    case Kind::Bool:
        return AsBool() ? "true" : "false";
    case Kind::Int:
        return std::to_string(AsInt());
    case Kind::Float:
        return CSLib::Utility::Format("{0}", AsFloat());
    case Kind::Text:
        return "\"" + AsText() + "\"";
    case Kind::Object: {
        const auto object = AsObject();
        return object ? "<object " + object->ClassName() + ">" : "null";
    }
    case Kind::Proxy: {
        const auto proxy = AsProxy();
        return proxy ? "<proxy " + proxy->InterfaceName() + ">" : "null";
    }
    }
    return "?";
}

}  // namespace Engine
