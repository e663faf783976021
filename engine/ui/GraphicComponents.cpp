/*
 * Ties document field names to the setters of the canvas, image, text, button and rectangle mask
 * types. A value read from a document ends in the component's own setter, the same path code
 * takes, and some fields put a range or channel check in front of it. The registration for the
 * shared registry runs by itself while the library's static objects are initialized.
 */
#include "engine/ui/GraphicComponents.h"

#include <cmath>
#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldSetters.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace Engine::UI {

namespace {

using FieldSetters::Enumeration;
using FieldSetters::Number;

// A colour's channels must be finite and within 0..1.
template <typename T>
std::function<bool(T&, const FieldInput&, std::string&)> Colour()
{
    // Failure is returned as false. The graphic is touched only after all four channels have
    // passed, so a refused colour leaves the old one in place.
    return [](T& graphic, const FieldInput& input, std::string& error) {
        glm::vec4 colour{1.0f};
        if (!FieldCodec<glm::vec4>::Read(input, colour, error)) {
            return false;
        }
        for (int channel = 0; channel < 4; ++channel) {
            // NaN needs the finite test, because both range comparisons are false for it. 1.0
            // passes and 1.01 is refused.
            if (!std::isfinite(colour[channel]) || colour[channel] < 0.0f || colour[channel] > 1.0f) {
                error = "a colour channel must be between 0 and 1";
                return false;
            }
        }
        graphic.SetColor(colour);
        return true;
    };
}

}  // namespace

void GraphicComponents::Register(ComponentRegistry& registry)
{
    registry.Register<Canvas>("Canvas")
        .Field("sortOrder", &Canvas::SetSortOrder)
        .Field("scaleFactor", Number<Canvas>(&Canvas::SetScaleFactor, 0.01f, 100.0f));
    // The two enumerators bound the accepted type numbers, so an enumerator added after Filled
    // needs the upper bound moved here as well.
    registry.Register<UiImage>("UiImage")
        .Field("sprite", &UiImage::SetSprite)
        .Field("type", Enumeration<UiImage, UiImageType>(&UiImage::SetType, UiImageType::Simple, UiImageType::Filled))
        .Field("fillAmount", Number<UiImage>(&UiImage::SetFillAmount, 0.0f, 1.0f))
        .Field("color", Colour<UiImage>())
        .Field("raycastTarget", &UiImage::SetRaycastTarget);
    registry.Register<UiText>("UiText")
        .Field("text", &UiText::SetText)
        .Field("fontSize", &UiText::SetFontSize)
        .Field("lineSpacing", Number<UiText>(&UiText::SetLineSpacing, 0.0f, 100.0f))
        .Field("richText", &UiText::SetSupportRichText)
        .Field("wrap", &UiText::SetWrap)
        .Field("alignment",
               Enumeration<UiText, TextAnchor>(&UiText::SetAlignment, TextAnchor::UpperLeft, TextAnchor::LowerRight))
        .Field("color", Colour<UiText>())
        .Field("raycastTarget", &UiText::SetRaycastTarget);
    registry.Register<UiButton>("UiButton").Field("interactable", &UiButton::SetInteractable);
    registry.Register<RectMask>("RectMask");
}

namespace {

// Scene documents may name these types as soon as the engine library is loaded.
const bool kRegistered = [] {
    GraphicComponents::Register(ComponentRegistry::Instance());
    return true;
}();

}  // namespace

}  // namespace Engine::UI
