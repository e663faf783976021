#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class SceneObject;

// Object templates among the built-in resources: "resources/ui/Panel.template" (a template
// document) is the template "ui/Panel". A template is read once and kept as a detached object
// tree; each use clones it, so every copy starts from the same state and a document is parsed
// once however often it is instantiated.
//
//   if (const Engine::SceneObject* panel = Engine::BuiltInTemplates::Load("ui/Panel")) {
//       Engine::SceneObject::Instantiate(*panel); }
class BuiltInTemplates {
public:
    static const std::vector<std::string> kExtensions;  // .template

    BuiltInTemplates() = delete;

    // The template of the current package; null (with an error line when it exists but does not
    // read) when there is none. It stays valid until Clear() or until another package is current.
    static const SceneObject* Load(std::string_view name);
    static void Clear();
};

}  // namespace Engine
