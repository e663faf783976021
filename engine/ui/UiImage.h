#pragma once

#include <optional>

#include "engine/storage/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

// How an image covers its rectangle.
enum class UiImageType : int {
    Simple = 0,  // the sprite stretched over the whole rectangle
    Filled = 1,  // only the part given by the fill amount, growing from the left edge
};

// A graphic that shows a sprite (or a plain colour without one): a progress bar is a filled
// image whose fill amount follows the progress.
//
//   Engine::UI::UiImage& bar = object.AddComponent<Engine::UI::UiImage>();
//   bar.SetType(Engine::UI::UiImageType::Filled);
//   bar.SetFillAmount(0.46f);
class UiImage : public Cloneable<UiImage, Graphic> {
public:
    const std::optional<Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::optional<Sprite> sprite);

    UiImageType Type() const { return m_type; }
    void SetType(UiImageType type);
    // 0..1; values outside are clamped, one that is not a number is refused with a warning.
    float FillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);

    // The sprite's pixel size (zero without a sprite): what layout asks of an image.
    float PreferredWidth() const override;
    float PreferredHeight() const override;

protected:
    // One quad: the sprite's outer UV rectangle over the rectangle, cut at the fill amount for a
    // filled image (nothing at 0).
    void PopulateMesh(MeshBuilder& mesh) const override;

private:
    std::optional<Sprite> m_sprite;
    UiImageType m_type = UiImageType::Simple;
    float m_fillAmount = 1.0f;
};

}  // namespace Engine::UI
