#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "cslib/utility/EnumNames.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/FieldInput.h"

namespace Engine {

// How a document value becomes a field of type V. The reader knows bool, integers, floating
// point, enumerations (a number, or a member name when the enumeration declares names), text,
// vectors and colors (arrays of 2, 3 or 4 numbers), rotations (4 numbers x, y, z, w, or 3 Euler
// angles in degrees), references to objects and components of the same document (a slash path
// text; null for none), sprites and text assets by asset name, and lists (arrays) of all of them.
// A module teaches it a type of its own by specialising FieldCodec.
//
//   template <> struct Engine::FieldCodec<Money> {
//       static bool Read(const FieldInput& input, Money& out, std::string& error); };
//
// Read leaves `out` untouched and sets `error` when the value does not fit.
template <typename V>
struct FieldCodec;

namespace FieldCodecDetail {

inline bool Expect(bool ok, std::string& error, const FieldInput& input, const char* expected)
{
    if (!ok) {
        error = std::string(expected) + " is expected, not " + input.KindText();
    }
    return ok;
}

template <int N>
bool ReadNumbers(const FieldInput& input, float (&out)[N], std::string& error)
{
    if (input.GetKind() != FieldInput::Kind::Array || input.Size() != static_cast<std::size_t>(N)) {
        error = "an array of " + std::to_string(N) + " numbers is expected";
        return false;
    }
    for (int index = 0; index < N; ++index) {
        std::optional<double> value = input.Element(static_cast<std::size_t>(index)).AsNumber();
        if (!value || !std::isfinite(static_cast<float>(*value))) {
            error = "element " + std::to_string(index) + " is not a finite number";
            return false;
        }
        out[index] = static_cast<float>(*value);
    }
    return true;
}

}  // namespace FieldCodecDetail

template <>
struct FieldCodec<bool> {
    static bool Read(const FieldInput& input, bool& out, std::string& error)
    {
        std::optional<bool> value = input.AsBool();
        if (!FieldCodecDetail::Expect(value.has_value(), error, input, "true or false")) {
            return false;
        }
        out = *value;
        return true;
    }
};

template <typename V>
requires(std::is_integral_v<V> && !std::is_same_v<V, bool>) struct FieldCodec<V> {
    static bool Read(const FieldInput& input, V& out, std::string& error)
    {
        std::optional<std::int64_t> value = input.AsInteger();
        if (!FieldCodecDetail::Expect(value.has_value(), error, input, "a whole number")) {
            return false;
        }
        if constexpr (std::is_unsigned_v<V>) {
            if (*value < 0 || static_cast<std::uint64_t>(*value) > std::numeric_limits<V>::max()) {
                error = "the number " + std::to_string(*value) + " is out of range";
                return false;
            }
        } else {
            if (*value < std::numeric_limits<V>::min() || *value > std::numeric_limits<V>::max()) {
                error = "the number " + std::to_string(*value) + " is out of range";
                return false;
            }
        }
        out = static_cast<V>(*value);
        return true;
    }
};

template <typename V>
requires std::is_floating_point_v<V>
struct FieldCodec<V> {
    static bool Read(const FieldInput& input, V& out, std::string& error)
    {
        std::optional<double> value = input.AsNumber();
        if (!FieldCodecDetail::Expect(value.has_value(), error, input, "a number")) {
            return false;
        }
        if (std::isfinite(*value) && !std::isfinite(static_cast<V>(*value))) {
            error = "the number is out of range";
            return false;
        }
        out = static_cast<V>(*value);
        return true;
    }
};

template <typename V>
requires std::is_enum_v<V>
struct FieldCodec<V> {
    static bool Read(const FieldInput& input, V& out, std::string& error)
    {
        if constexpr (CSLib::Utility::HasEnumNames<V>) {
            if (const std::string* name = input.AsText()) {
                for (const auto& member : CSLib::Utility::EnumNames<V>::members) {
                    if (member.name == *name) {
                        out = member.value;
                        return true;
                    }
                }
                error = "\"" + *name + "\" is not a member name";
                return false;
            }
        }
        using Underlying = std::underlying_type_t<V>;
        Underlying number{};
        if (!FieldCodec<Underlying>::Read(input, number, error)) {
            return false;
        }
        out = static_cast<V>(number);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const FieldInput& input, std::string& out, std::string& error)
    {
        const std::string* text = input.AsText();
        if (!FieldCodecDetail::Expect(text != nullptr, error, input, "a text")) {
            return false;
        }
        out = *text;
        return true;
    }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static bool Read(const FieldInput& input, glm::vec<N, float, glm::defaultp>& out, std::string& error)
    {
        float values[N];
        if (!FieldCodecDetail::ReadNumbers<N>(input, values, error)) {
            return false;
        }
        for (int index = 0; index < N; ++index) {
            out[index] = values[index];
        }
        return true;
    }
};

template <>
struct FieldCodec<glm::quat> {
    static bool Read(const FieldInput& input, glm::quat& out, std::string& error)
    {
        if (input.Size() == 3) {
            float angles[3];
            if (!FieldCodecDetail::ReadNumbers<3>(input, angles, error)) {
                return false;
            }
            out = glm::quat(glm::radians(glm::vec3(angles[0], angles[1], angles[2])));
            return true;
        }
        float values[4];
        if (!FieldCodecDetail::ReadNumbers<4>(input, values, error)) {
            error = "a rotation is 4 numbers (x, y, z, w) or 3 angles in degrees";
            return false;
        }
        glm::quat rotation(values[3], values[0], values[1], values[2]);
        if (glm::length(rotation) < 1e-6f) {
            error = "a rotation cannot be zero";
            return false;
        }
        out = glm::normalize(rotation);
        return true;
    }
};

// A reference by path: null (or an empty text) is no reference; the path names an object of the
// same document ("Canvas/Panel/btnOK", from a root); a component reference takes that object's
// first component of the type.
template <typename T>
struct FieldCodec<ObjectRef<T>> {
    static bool Read(const FieldInput& input, ObjectRef<T>& out, std::string& error)
    {
        if (input.IsNull()) {
            out.Reset();
            return true;
        }
        const std::string* path = input.AsText();
        if (!FieldCodecDetail::Expect(path != nullptr, error, input, "a path text or null")) {
            return false;
        }
        if (path->empty()) {
            out.Reset();
            return true;
        }
        ObjectRef<T>* target = &out;
        input.ResolveObject(*path, [target](SceneObject* object) {
            if (object == nullptr) {
                target->Reset();
            } else if constexpr (std::is_base_of_v<SceneObject, T>) {
                *target = ObjectRef<T>(object);
            } else {
                *target = ObjectRef<T>(object->GetComponent<T>());
            }
        });
        return true;
    }
};

template <>
struct FieldCodec<std::optional<Sprite>> {
    static bool Read(const FieldInput& input, std::optional<Sprite>& out, std::string& error)
    {
        if (input.IsNull()) {
            out.reset();
            return true;
        }
        const std::string* name = input.AsText();
        if (!FieldCodecDetail::Expect(name != nullptr, error, input, "a sprite name or null")) {
            return false;
        }
        std::optional<Sprite> sprite = input.LoadSprite(*name);
        if (!sprite) {
            error = "there is no sprite \"" + *name + "\"";
            return false;
        }
        out = std::move(sprite);
        return true;
    }
};

template <>
struct FieldCodec<std::optional<TextAsset>> {
    static bool Read(const FieldInput& input, std::optional<TextAsset>& out, std::string& error)
    {
        if (input.IsNull()) {
            out.reset();
            return true;
        }
        const std::string* name = input.AsText();
        if (!FieldCodecDetail::Expect(name != nullptr, error, input, "a text asset name or null")) {
            return false;
        }
        std::optional<TextAsset> text = input.LoadText(*name);
        if (!text) {
            error = "there is no text asset \"" + *name + "\"";
            return false;
        }
        out = std::move(text);
        return true;
    }
};

// A list replaces the field's whole content; one bad element fails the field.
template <typename V, typename Allocator>
struct FieldCodec<std::vector<V, Allocator>> {
    static bool Read(const FieldInput& input, std::vector<V, Allocator>& out, std::string& error)
    {
        if (!FieldCodecDetail::Expect(input.GetKind() == FieldInput::Kind::Array, error, input, "an array")) {
            return false;
        }
        if (input.Size() > input.MaxListLength()) {
            error = "the list has more than " + std::to_string(input.MaxListLength()) + " elements";
            return false;
        }
        // Elements are read into a list that stays where it is, since references are assigned
        // into it after the tree is built; it is moved into the field afterwards.
        auto staged = std::make_shared<std::vector<V, Allocator>>(input.Size());
        for (std::size_t index = 0; index < input.Size(); ++index) {
            if (!FieldCodec<V>::Read(input.Element(index), (*staged)[index], error)) {
                error = "element " + std::to_string(index) + ": " + error;
                // References of earlier elements still point into the staged list.
                input.AfterReferences([staged] {});
                return false;
            }
        }
        std::vector<V, Allocator>* target = &out;
        input.AfterReferences([staged, target] { *target = std::move(*staged); });
        return true;
    }
};

// Field types the reader can fill.
template <typename V>
concept DocumentField = requires(const FieldInput& input, V& out, std::string& error)
{
    {
        FieldCodec<V>::Read(input, out, error)
        } -> std::same_as<bool>;
};

}  // namespace Engine
