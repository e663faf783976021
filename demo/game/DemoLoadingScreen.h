#pragma once

#include <string>

#include "engine/core/ObjectRef.h"
#include "udlib/utility/CLoadingUpdate.h"

namespace Engine {
class CloneMap;
namespace UI {
class UiText;
}  // namespace UI
}  // namespace Engine

// The loading screen of the sample's loading scene: shows the tip and the percentage it is given.
class DemoLoadingScreen : public Engine::Cloneable<DemoLoadingScreen, UDLib::Utility::CLoadingUpdate> {
public:
    Engine::ObjectRef<Engine::UI::UiText> label;

    void UpdateLoadingTip(const std::string& strTip) override;
    void UpdateLoadingValue(int iProgress) override;
    void RemapReferences(const Engine::CloneMap& map) override;

    const std::string& Tip() const { return m_tip; }
    int Progress() const { return m_progress; }

private:
    void Show();

    std::string m_tip;
    int m_progress = 0;
};
