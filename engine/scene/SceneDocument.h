#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cslib/utility/JsonNesting.h"
#include "engine/storage/Sprite.h"
#include "engine/storage/TextAsset.h"

namespace Engine {

class ComponentRegistry;
class Scene;
class SceneObject;

// Bounds on one document, so that hostile input cannot exhaust memory or the stack.
struct DocumentLimits {
    std::size_t maxBytes = 8u * 1024 * 1024;
    std::size_t maxNesting = CSLib::Utility::JsonNesting::kMaxDepth;  // brackets inside brackets, anywhere in the text
    std::size_t maxDepth = 64;                                        // objects inside objects
    std::size_t maxObjects = 100000;                                  // in the whole document
    std::size_t maxComponents = 100000;
    std::size_t maxListLength = 100000;  // elements of one list field
};

// Where a document comes from: its name in error lines, the registry of its component types,
// and where its named assets (sprites, texts) are found.
struct DocumentContext {
    std::string source = "document";
    const ComponentRegistry* registry = nullptr;  // null: ComponentRegistry::Instance()
    std::function<std::optional<Sprite>(std::string_view)> sprites;
    std::function<std::optional<TextAsset>(std::string_view)> texts;
    DocumentLimits limits;
};

// A scene or template document read into detached object trees (docs/engine-documents.md has
// the format). Nothing runs while a document is read: the trees start their lifecycle when they
// are added to a loaded scene.
//
//   Engine::SceneDocument document = Engine::SceneDocument::ReadScene(text, context);
//   if (!document.Ok()) { log(document.ErrorText()); } else { loader.Use(document.TakeScene("Main")); }
//
// A document that is not JSON, has the wrong shape at the top or exceeds a limit gives an error
// (and an engine error line) and no objects. Inside a good document, an unknown component type,
// an unknown field, a bad field value or a path that names no object is an engine error line and
// is skipped; the rest is built.
class SceneDocument {
public:
    static SceneDocument ReadScene(std::string_view text, const DocumentContext& context = {});
    // A template document holds one object tree (its root under "object").
    static SceneDocument ReadTemplate(std::string_view text, const DocumentContext& context = {});

    SceneDocument(SceneDocument&&) noexcept;
    SceneDocument& operator=(SceneDocument&&) noexcept;
    ~SceneDocument();

    bool Ok() const { return m_error.empty(); }
    const std::string& ErrorText() const { return m_error; }
    // The scene's "name"; empty when the document gives none (and for templates).
    const std::string& SceneName() const { return m_sceneName; }
    // Parts left out with an error line (components, fields, references, malformed objects).
    std::size_t SkippedCount() const { return m_skipped; }

    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return m_roots; }
    std::vector<std::unique_ptr<SceneObject>> TakeRoots();
    // A new scene (not loaded) holding the roots; named by the document, else `fallbackName`.
    std::unique_ptr<Scene> TakeScene(const std::string& fallbackName);

private:
    friend class DocumentBuild;
    SceneDocument();

    std::string m_error;
    std::string m_sceneName;
    std::size_t m_skipped = 0;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
};

}  // namespace Engine
