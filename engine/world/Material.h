#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

// A shader's name and the values of its named properties: floats, 4-vectors (a colour is a
// 4-vector r, g, b, a and shares their storage) and texture names. Materials are shared by
// pointer (std::shared_ptr): every renderer holding the same pointer draws with the same values.
//
//   auto clip = std::make_shared<Engine::Material>("ParticleClip");
//   clip->SetVector("_ClipRect", glm::vec4(-1, -1, 1, 1));
//   clip->SetFloat("_UseClipRect", 1.0f);
//
// Reading a property that was never set gives 0 (an all-zero vector, an empty texture name).
class Material {
public:
    explicit Material(std::string shaderName = "", std::string name = "");

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& ShaderName() const { return m_shaderName; }
    void SetShaderName(std::string shaderName) { m_shaderName = std::move(shaderName); }

    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    void SetVector(std::string_view property, const glm::vec4& value);
    glm::vec4 GetVector(std::string_view property) const;
    void SetColor(std::string_view property, const glm::vec4& color) { SetVector(property, color); }
    glm::vec4 GetColor(std::string_view property) const { return GetVector(property); }
    void SetTexture(std::string_view property, std::string textureName);
    std::string GetTexture(std::string_view property) const;

    // True when the property has a value of any kind.
    bool HasProperty(std::string_view property) const;
    // Every property with a value, in name order.
    std::vector<std::string> PropertyNames() const;

private:
    std::string m_shaderName;
    std::string m_name;
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, glm::vec4, std::less<>> m_vectors;
    std::map<std::string, std::string, std::less<>> m_textures;
};

}  // namespace Engine
