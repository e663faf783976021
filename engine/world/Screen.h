#pragma once

namespace Engine {

// The size of the player's drawing surface in pixels. The player sets it at start (and when its
// window changes); cameras derive their pixel rectangles and aspect from it.
//
//   Engine::Screen::SetResolution(1080, 1920);   // a portrait phone
class Screen {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    Screen() = delete;

    static int Width() { return s_width; }
    static int Height() { return s_height; }
    // Sizes below 1 pixel are refused with a warning.
    static void SetResolution(int width, int height);
    static void ResetResolution();

private:
    static inline int s_width = kDefaultWidth;
    static inline int s_height = kDefaultHeight;
};

}  // namespace Engine
