/*
 * Loads a scene as a small state machine in which each Step call does the work of one phase.
 * Reading finds the source, Building turns its text into a scene, and WaitingForActivation holds
 * that scene until activation is allowed. The load ends in Finish or Fail, and both set the phase
 * to Done before raising completion, so handlers see a finished operation.
 */
#include "engine/scene/SceneLoadOperation.h"

#include "engine/core/ConsoleLog.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/scene/SceneLoader.h"

namespace Engine {

// A nested type cannot be declared ahead without its class, so this wrapper lets the header hold a
// source by pointer.
struct SceneLoadSource : SceneLoader::Source {
    explicit SceneLoadSource(SceneLoader::Source source) : SceneLoader::Source(std::move(source)) {}
};

SceneLoadOperation::SceneLoadOperation(std::string scenePath) : m_scenePath(std::move(scenePath)) {}

SceneLoadOperation::~SceneLoadOperation() = default;

bool SceneLoadOperation::Step()
{
    switch (m_phase) {
    case Phase::Reading: {
        std::optional<SceneLoader::Source> source = SceneLoader::FindSource(m_scenePath);
        if (!source) {
            Fail("there is no scene \"" + m_scenePath + "\"");
            return true;
        }
        m_source = std::make_unique<SceneLoadSource>(std::move(*source));
        m_phase = Phase::Building;
        m_progress = 0.3f;
        return false;
    }
    case Phase::Building: {
        SceneDocument document = SceneDocument::ReadScene(m_source->text, m_source->context);
        // The name is copied out because the source, with its text, is released on the next line.
        std::string fallbackName = m_source->sceneName;
        m_source.reset();
        if (!document.Ok()) {
            Fail(document.ErrorText());
            return true;
        }
        m_scene = document.TakeScene(fallbackName);
        m_phase = Phase::WaitingForActivation;
        m_progress = 0.9f;
        // The replacement comes in a later frame, so 0.9 is seen at least once.
        return false;
    }
    case Phase::WaitingForActivation:
        if (!m_allowActivation) {
            return false;
        }
        Finish();
        return true;
    case Phase::Done:
        return true;
    }
    return true;
}

void SceneLoadOperation::Finish()
{
    // The scene is replaced before completion is raised, so handlers already find the new one
    // active.
    SceneManager::Instance().ReplaceActiveScene(std::move(m_scene));
    m_phase = Phase::Done;
    m_progress = 1.0f;
    RaiseCompleted();
}

void SceneLoadOperation::Fail(std::string text)
{
    m_error = std::move(text);
    m_source.reset();
    m_scene.reset();
    m_phase = Phase::Done;
    ConsoleLog::Error("LoadSceneAsync \"{0}\": {1}; the active scene stays", m_scenePath, m_error);
    RaiseCompleted();
}

}  // namespace Engine
