/*
 * Changes the shared surface size, replacing width and height together or, when either is below 1,
 * leaving both as they were.
 */
#include "engine/world/Screen.h"

#include "engine/core/ConsoleLog.h"

namespace Engine {

void Screen::SetResolution(int width, int height)
{
    if (width < 1 || height < 1) {
        ConsoleLog::Warning("Screen::SetResolution: {0} x {1} refused; at least 1 x 1 pixels", width, height);
        return;
    }
    s_width = width;
    s_height = height;
}

void Screen::ResetResolution()
{
    s_width = kDefaultWidth;
    s_height = kDefaultHeight;
}

}  // namespace Engine
