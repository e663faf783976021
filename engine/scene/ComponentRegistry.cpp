/*
 * Keeps component types in a map sorted by name, each with its factory and field setters. Both
 * register templates go through Put, which hands back the new entry for the builder to fill with
 * fields; Find later returns that same entry.
 */
#include "engine/scene/ComponentRegistry.h"

#include "engine/core/ConsoleLog.h"

namespace Engine {

ComponentRegistry& ComponentRegistry::Instance()
{
    // Never destroyed: the setters of a module's types live in the module's code, which stays
    // loaded until the process ends.
    static ComponentRegistry* shared = [] {
        auto* registry = new ComponentRegistry();
        // Called on the new object and not through Instance(), which would re-enter the
        // initializer of the static.
        registry->RegisterEngineTypes();
        return registry;
    }();
    return *shared;
}

void ComponentRegistry::RegisterEngineTypes()
{
    RegisterTransform<Transform>("Transform");
}

ComponentRegistry::TypeEntry& ComponentRegistry::Put(std::string typeName, bool isTransform,
                                                     std::function<Component&(SceneObject&)> attach)
{
    assert(!typeName.empty() && "ComponentRegistry: register a type under a non-empty name");
    auto entry = std::make_unique<TypeEntry>();
    entry->name = typeName;
    entry->isTransform = isTransform;
    entry->attach = std::move(attach);
    auto found = m_types.find(typeName);
    if (found != m_types.end()) {
        ConsoleLog::Warning(
            "ComponentRegistry: the component type \"{0}\" is registered again; the new one replaces it", typeName);
        // The old entry is destroyed here with its setters, so pointers from an earlier Find and
        // builders made for it dangle. The new entry starts with no fields.
        found->second = std::move(entry);
        return *found->second;
    }
    return *m_types.emplace(std::move(typeName), std::move(entry)).first->second;
}

const ComponentRegistry::TypeEntry* ComponentRegistry::Find(std::string_view typeName) const
{
    auto found = m_types.find(typeName);
    return found == m_types.end() ? nullptr : found->second.get();
}

std::vector<std::string> ComponentRegistry::TypeNames() const
{
    std::vector<std::string> names;
    names.reserve(m_types.size());
    for (const auto& [name, entry] : m_types) {
        // Map order makes the names come out sorted, not in order of registration.
        names.push_back(name);
    }
    return names;
}

}  // namespace Engine
