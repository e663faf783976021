#pragma once

// Internal to engine/scene's sources: it brings the JSON library, which stays out of every
// public header.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/FieldInput.h"
#include "engine/scene/SceneDocument.h"

namespace Engine {

class Component;
class ComponentRegistry;

// One reading of a document: it builds the trees, collects the references and late setters
// that the field setters queue, and resolves them once every object exists.
class DocumentBuild {
public:
    DocumentBuild(const DocumentContext& context, SceneDocument& result);

    // Parses and builds; on failure the result carries the error and no objects.
    void Run(std::string_view text, bool isTemplate);

    FieldInput Input(const nlohmann::json& value) { return FieldInput(&value, this); }
    const DocumentContext& Context() const { return m_context; }

    void QueueReference(std::string path, std::function<void(SceneObject*)> assign);
    void QueueAfterReferences(std::function<void()> step) { m_afterSteps.push_back(std::move(step)); }

private:
    struct Reference {
        std::string path;
        std::string where;
        std::function<void(SceneObject*)> assign;
    };
    struct Fatal {
        std::string text;
    };

    std::unique_ptr<SceneObject> BuildObject(const nlohmann::json& value, std::size_t depth, const std::string& where);
    void ReadTransform(SceneObject& object, const nlohmann::json& value, const std::string& where);
    void AddComponent(SceneObject& object, const nlohmann::json& value, const std::string& where);
    void SetFields(Component& component, const void* typeEntry, const nlohmann::json& fields, const std::string& where);
    void Finish();
    SceneObject* FindByPath(std::string_view path) const;
    void Skip(const std::string& where, const std::string& text);

    const DocumentContext& m_context;
    const ComponentRegistry& m_registry;
    SceneDocument& m_result;
    std::vector<Reference> m_references;
    std::vector<std::function<void()>> m_afterSteps;
    std::string m_where;  // the field being set, for the references it queues
    std::size_t m_objects = 0;
    std::size_t m_components = 0;
};

}  // namespace Engine
