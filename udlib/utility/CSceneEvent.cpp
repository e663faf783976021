/*
 * Fires the listeners of a scene document and then those added at run time, and reads a single
 * document listener from its field input. Document listeners are resolved anew at each call: the
 * target comes from its reference, and the method is matched by name against the message receivers
 * among the target's components. Read fills the target, method and argument that Invoke later
 * uses.
 */
#include "udlib/utility/CSceneEvent.h"

#include "engine/core/ConsoleLog.h"
#include "engine/host/MessageReceiver.h"

void CSceneEvent::Invoke() const
{
    // Copies first: a listener may change the lists it is called from.
    const std::vector<CSceneEventListener> persistent = m_persistentListeners;
    for (const CSceneEventListener& listener : persistent) {
        Engine::SceneObject* target = listener.target.Get();
        if (target == nullptr) {
            Engine::ConsoleLog::Warning("CSceneEvent: the target of the listener \"{0}\" is gone; it is skipped",
                                        listener.method);
            continue;
        }
        bool answered = false;
        for (Engine::Component* component : target->Components()) {
            auto* receiver = dynamic_cast<Engine::MessageReceiver*>(component);
            if (receiver != nullptr && !component->IsDestroyed() && receiver->DeclaresMessage(listener.method)) {
                receiver->ReceiveMessage(listener.method, listener.argument);
                // The loop goes on after a match, so several components of one target can receive
                // the same message.
                answered = true;
            }
        }
        if (!answered) {
            Engine::ConsoleLog::Warning("CSceneEvent: no component of \"{0}\" answers \"{1}\"", target->Name(),
                                        listener.method);
        }
    }
    m_runtimeListeners.Invoke();
}

bool Engine::FieldCodec<CSceneEventListener>::Read(const FieldInput& input, CSceneEventListener& out,
                                                   std::string& error)
{
    if (input.GetKind() != FieldInput::Kind::Object) {
        error = "a listener object is expected, not " + input.KindText();
        return false;
    }
    std::optional<FieldInput> method = input.Member("method");
    if (!method || method->AsText() == nullptr || method->AsText()->empty()) {
        error = "a listener needs a \"method\" text";
        return false;
    }
    std::string argument;
    // A missing or null argument leaves the text empty; a value that is present has to pass the
    // string codec.
    if (std::optional<FieldInput> given = input.Member("argument"); given && !given->IsNull()) {
        if (!FieldCodec<std::string>::Read(*given, argument, error)) {
            error = "\"argument\": " + error;
            return false;
        }
    }
    std::optional<FieldInput> target = input.Member("target");
    if (!target) {
        error = "a listener needs a \"target\" path";
        return false;
    }
    if (!FieldCodec<ObjectRef<SceneObject>>::Read(*target, out.target, error)) {
        error = "\"target\": " + error;
        return false;
    }
    // The method and argument are stored only once every check has passed, while the target codec
    // was handed out.target directly.
    out.method = *method->AsText();
    out.argument = std::move(argument);
    return true;
}
