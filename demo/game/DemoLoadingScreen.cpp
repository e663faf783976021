/*
 * Keeps the latest tip and percentage and rewrites the label from both whenever either arrives, so
 * the updates may come in any order.
 */
#include "DemoLoadingScreen.h"

#include "engine/core/CloneMap.h"
#include "engine/ui/UiText.h"

void DemoLoadingScreen::UpdateLoadingTip(const std::string& strTip)
{
    m_tip = strTip;
    Show();
}

void DemoLoadingScreen::UpdateLoadingValue(int iProgress)
{
    m_progress = iProgress;
    Show();
}

void DemoLoadingScreen::RemapReferences(const Engine::CloneMap& map)
{
    map.Remap(label);
}

void DemoLoadingScreen::Show()
{
    // Without a label the values are still stored. The tip "Loading" with 40 reads "Loading 40%".
    if (label) {
        label->SetText(m_tip + " " + std::to_string(m_progress) + "%");
    }
}
