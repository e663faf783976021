#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "engine/scene/FieldCodec.h"
#include "engine/scene/FieldInput.h"

namespace Engine {

// Field setters with checks, for registering component types whose setters take enumerations.
//
//   registry.Register<Grid>("GridLayoutGroup")
//       .Field("startAxis", FieldSetters::Enumeration<Grid, RectAxis>(&Grid::SetStartAxis, RectAxis::Horizontal,
//                                                                     RectAxis::Vertical));
namespace FieldSetters {

template <typename T>
using Setter = std::function<bool(T&, const FieldInput&, std::string&)>;

// An enumeration given by its number, refused outside first..last (so a document cannot store a
// value the type does not have).
template <typename T, typename E>
Setter<T> Enumeration(void (T::*setter)(E), E first, E last)
{
    return [setter, first, last](T& component, const FieldInput& input, std::string& error) {
        int number = 0;
        if (!FieldCodec<int>::Read(input, number, error)) {
            return false;
        }
        if (number < static_cast<int>(first) || number > static_cast<int>(last)) {
            error = "the value " + std::to_string(number) + " is not between " +
                    std::to_string(static_cast<int>(first)) + " and " + std::to_string(static_cast<int>(last));
            return false;
        }
        (component.*setter)(static_cast<E>(number));
        return true;
    };
}

// A number that must be finite and within low..high (so a document cannot store NaN or a value the
// component would misbehave with).
template <typename T>
Setter<T> Number(void (T::*setter)(float), float low = -INFINITY, float high = INFINITY)
{
    return [setter, low, high](T& component, const FieldInput& input, std::string& error) {
        float value = 0.0f;
        if (!FieldCodec<float>::Read(input, value, error)) {
            return false;
        }
        if (!std::isfinite(value) || value < low || value > high) {
            error = "the number " + std::to_string(value) + " is out of range";
            return false;
        }
        (component.*setter)(value);
        return true;
    };
}

}  // namespace FieldSetters
}  // namespace Engine
