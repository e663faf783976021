#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cslib/utility/Delegate.h"

namespace Engine {
class SceneObject;
}

namespace UDLib::UI {

// The callbacks through which game code fills a recycling list (CLoopScrollRect). Each is one
// assignable value; the list calls it synchronously, and logs and survives one that throws.
//
//   list.itemUpdateCallback = UDLib::UI::CallBackFunction(this, &Screen::FillRow);
//   list.itemSelectCallback = [](int index) -> std::optional<std::string> { return index % 2 ? "Template_B" :
//   "Template_A"; };

// Binds item `go` to entry `index`.
using CallBackFunction = CSLib::Utility::Delegate<Engine::SceneObject*, int>;
// Item `go` has just gone into the pool.
using RecycleBackFunction = CSLib::Utility::Delegate<Engine::SceneObject*>;
// The name of the item template for entry `index`; nullopt for the default template.
using SelectBackFunction = std::function<std::optional<std::string>(int)>;
// A page was selected (the paged list).
using PageBackFunction = CSLib::Utility::Delegate<int>;

}  // namespace UDLib::UI
