/*
 * Gives component field setters typed access to one JSON value of a document while keeping the
 * JSON library out of the header. A read checks the value's type first and reports a mismatch as
 * an empty result, a null pointer or a size of 0. Elements and members are further views into the
 * same JSON tree and share the same build pointer. Limits, named assets and deferred steps go
 * through that build, so a view is of use only while both the tree and the build exist.
 */
#include "engine/scene/FieldInput.h"

#include <cmath>

#include "engine/scene/DocumentBuild.h"

namespace Engine {

using Json = nlohmann::json;

namespace {

// Undoes the type erasure of m_value, which must point to a live Json; a pointer to anything else
// would be undefined behaviour.
const Json& Value(const void* value)
{
    return *static_cast<const Json*>(value);
}

}  // namespace

FieldInput::Kind FieldInput::GetKind() const
{
    const Json& value = Value(m_value);
    switch (value.type()) {
    case Json::value_t::boolean:
        return Kind::Bool;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return Kind::Integer;
    case Json::value_t::number_float:
        return Kind::Number;
    case Json::value_t::string:
        return Kind::Text;
    case Json::value_t::array:
        return Kind::Array;
    case Json::value_t::object:
        return Kind::Object;
    // JSON null lands here, and so does any value type not listed above, so IsNull() is true for
    // those too.
    default:
        return Kind::Null;
    }
}

std::string FieldInput::KindText() const
{
    switch (GetKind()) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "true or false";
    case Kind::Integer:
    case Kind::Number:
        return "a number";
    case Kind::Text:
        return "a text";
    case Kind::Array:
        return "an array";
    case Kind::Object:
        return "an object";
    }
    return "a value";
}

std::optional<bool> FieldInput::AsBool() const
{
    const Json& value = Value(m_value);
    return value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
}

std::optional<std::int64_t> FieldInput::AsInteger() const
{
    const Json& value = Value(m_value);
    // The library counts unsigned numbers as integers too, so they are excluded here. A parsed -5
    // takes this branch, a parsed 5 the next one.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        std::uint64_t number = value.get<std::uint64_t>();
        // 9223372036854775807 still fits; one more would turn negative in the cast, so it gives
        // nothing.
        if (number <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    // Numbers written with a fraction or an exponent arrive as floats: 3.0 gives 3, 2.5 gives
    // nothing.
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^63 itself does not fit; every double below it that is whole does.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<double> FieldInput::AsNumber() const
{
    const Json& value = Value(m_value);
    return value.is_number() ? std::optional<double>(value.get<double>()) : std::nullopt;
}

const std::string* FieldInput::AsText() const
{
    // Points into the document's own string, so it must not be kept after the document is gone.
    return Value(m_value).get_ptr<const std::string*>();
}

std::size_t FieldInput::Size() const
{
    const Json& value = Value(m_value);
    return value.is_array() ? value.size() : 0;
}

FieldInput FieldInput::Element(std::size_t index) const
{
    // Static, so that the view returned for a bad index still points to a living value and simply
    // reads as null.
    static const Json null;
    const Json& value = Value(m_value);
    if (!value.is_array() || index >= value.size()) {
        return FieldInput(&null, m_build);
    }
    return FieldInput(&value[index], m_build);
}

std::optional<FieldInput> FieldInput::Member(std::string_view key) const
{
    const Json& value = Value(m_value);
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto found = value.find(key);
    if (found == value.end()) {
        return std::nullopt;
    }
    return FieldInput(&*found, m_build);
}

std::size_t FieldInput::MaxListLength() const
{
    return m_build->Context().limits.maxListLength;
}

void FieldInput::ResolveObject(std::string path, std::function<void(SceneObject*)> assign) const
{
    m_build->QueueReference(std::move(path), std::move(assign));
}

void FieldInput::AfterReferences(std::function<void()> step) const
{
    m_build->QueueAfterReferences(std::move(step));
}

std::optional<Sprite> FieldInput::LoadSprite(std::string_view name) const
{
    const auto& sprites = m_build->Context().sprites;
    // Calling an empty std::function would throw, so a context without a sprite source gives no
    // sprite.
    return sprites ? sprites(name) : std::nullopt;
}

std::optional<TextAsset> FieldInput::LoadText(std::string_view name) const
{
    const auto& texts = m_build->Context().texts;
    return texts ? texts(name) : std::nullopt;
}

}  // namespace Engine
