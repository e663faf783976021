/*
 * Stores property values in three maps, one for each kind of value, keyed by property name. A
 * setter overwrites an earlier value of its own kind and leaves the other maps alone, so one name
 * can hold a float and a texture at once. Getters look in their own map and fall back to a zero
 * value without inserting anything.
 */
#include "engine/world/Material.h"

#include <algorithm>

namespace Engine {

Material::Material(std::string shaderName, std::string name)
    : m_shaderName(std::move(shaderName)), m_name(std::move(name))
{
}

void Material::SetFloat(std::string_view property, float value)
{
    // Storing needs a key the map owns, so a string is built here; the getters search with the
    // view directly, which the transparent std::less<> comparison allows.
    m_floats.insert_or_assign(std::string(property), value);
}

float Material::GetFloat(std::string_view property) const
{
    auto found = m_floats.find(property);
    return found != m_floats.end() ? found->second : 0.0f;
}

void Material::SetVector(std::string_view property, const glm::vec4& value)
{
    m_vectors.insert_or_assign(std::string(property), value);
}

glm::vec4 Material::GetVector(std::string_view property) const
{
    auto found = m_vectors.find(property);
    return found != m_vectors.end() ? found->second : glm::vec4(0.0f);
}

void Material::SetTexture(std::string_view property, std::string textureName)
{
    m_textures.insert_or_assign(std::string(property), std::move(textureName));
}

std::string Material::GetTexture(std::string_view property) const
{
    auto found = m_textures.find(property);
    return found != m_textures.end() ? found->second : std::string();
}

bool Material::HasProperty(std::string_view property) const
{
    return m_floats.contains(property) || m_vectors.contains(property) || m_textures.contains(property);
}

std::vector<std::string> Material::PropertyNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_floats) {
        names.push_back(entry.first);
    }
    for (const auto& entry : m_vectors) {
        names.push_back(entry.first);
    }
    for (const auto& entry : m_textures) {
        names.push_back(entry.first);
    }
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring repeats, so the sort has to come first. A name set as
    // both float and vector is then listed once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace Engine
