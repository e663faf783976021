#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/Sprite.h"
#include "engine/storage/TextAsset.h"

namespace Engine {

class SceneObject;
class DocumentBuild;

// One field value of a scene or template document, as the document reader hands it to a field
// setter of the component registry. It is a view: valid only during the setter's call, except
// for the deferred steps it queues (references, late setters), which the reader runs once the
// whole tree is built.
//
//   bool FieldCodec<Speed>::Read(const FieldInput& input, Speed& out, std::string& error)
//   { auto v = input.AsNumber(); if (!v) { error = "a number is expected"; return false; } ... }
class FieldInput {
public:
    enum class Kind { Null, Bool, Integer, Number, Text, Array, Object };

    Kind GetKind() const;
    bool IsNull() const { return GetKind() == Kind::Null; }
    // The kind's name for error texts ("a number", "an array"...).
    std::string KindText() const;

    std::optional<bool> AsBool() const;
    // Whole numbers only (a JSON number with no fraction that fits in 64 bits).
    std::optional<std::int64_t> AsInteger() const;
    // Any JSON number.
    std::optional<double> AsNumber() const;
    // Null when the value is not a text.
    const std::string* AsText() const;

    // Elements of an array (0 for anything else).
    std::size_t Size() const;
    FieldInput Element(std::size_t index) const;
    // A member of an object; absent when it has none of that name (or is not an object).
    std::optional<FieldInput> Member(std::string_view key) const;

    // The longest list the reader accepts in one field.
    std::size_t MaxListLength() const;

    // Looks `path` up among the objects of the same document once the whole tree is built and
    // calls `assign` with the object (null, with an error line, when no object has that path).
    void ResolveObject(std::string path, std::function<void(SceneObject*)> assign) const;
    // Runs `step` after every reference of the document has been resolved.
    void AfterReferences(std::function<void()> step) const;

    // Named assets of the place the document came from (its bundle, then the built-in resources).
    std::optional<Sprite> LoadSprite(std::string_view name) const;
    std::optional<TextAsset> LoadText(std::string_view name) const;

private:
    friend class DocumentBuild;
    FieldInput(const void* value, DocumentBuild* build) : m_value(value), m_build(build) {}

    const void* m_value;  // the document's JSON value
    DocumentBuild* m_build;
};

}  // namespace Engine
