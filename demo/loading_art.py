#!/usr/bin/env python3
"""Draws the sample package's loading-screen images (logo, splash, train) into demo/package/resources/ui.

Uses the SDL2, SDL2_ttf and SDL2_image the player links (through ctypes), so no imaging package is
needed; run it again after changing a picture here:  python3 demo/loading_art.py
"""
import ctypes
import math
import os
import subprocess
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "package", "resources", "ui")

sdl = ctypes.CDLL("libSDL2-2.0.so.0")
ttf = ctypes.CDLL("libSDL2_ttf-2.0.so.0")
img = ctypes.CDLL("libSDL2_image-2.0.so.0")


class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]


class Color(ctypes.Structure):
    _fields_ = [("r", ctypes.c_uint8), ("g", ctypes.c_uint8), ("b", ctypes.c_uint8), ("a", ctypes.c_uint8)]


class Surface(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("format", ctypes.c_void_p), ("w", ctypes.c_int), ("h", ctypes.c_int)]


RGBA32 = 0x16762004  # SDL_PIXELFORMAT_ABGR8888 on little endian (bytes R, G, B, A)
sdl.SDL_CreateRGBSurfaceWithFormat.restype = ctypes.POINTER(Surface)
sdl.SDL_CreateRGBSurfaceWithFormat.argtypes = [ctypes.c_uint32, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_uint32]
sdl.SDL_MapRGBA.restype = ctypes.c_uint32
sdl.SDL_MapRGBA.argtypes = [ctypes.c_void_p] + [ctypes.c_uint8] * 4
sdl.SDL_FillRect.argtypes = [ctypes.POINTER(Surface), ctypes.POINTER(Rect), ctypes.c_uint32]
sdl.SDL_UpperBlit.argtypes = [ctypes.POINTER(Surface), ctypes.POINTER(Rect), ctypes.POINTER(Surface), ctypes.POINTER(Rect)]
sdl.SDL_SetSurfaceBlendMode.argtypes = [ctypes.POINTER(Surface), ctypes.c_int]
sdl.SDL_FreeSurface.argtypes = [ctypes.POINTER(Surface)]
ttf.TTF_OpenFont.restype = ctypes.c_void_p
ttf.TTF_OpenFont.argtypes = [ctypes.c_char_p, ctypes.c_int]
ttf.TTF_RenderUTF8_Blended.restype = ctypes.POINTER(Surface)
ttf.TTF_RenderUTF8_Blended.argtypes = [ctypes.c_void_p, ctypes.c_char_p, Color]
img.IMG_SavePNG.argtypes = [ctypes.POINTER(Surface), ctypes.c_char_p]


def font_file(pattern):
    return subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True, text=True, check=True).stdout


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.s = sdl.SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, RGBA32)
        sdl.SDL_FillRect(self.s, None, 0)

    def fill(self, x, y, w, h, rgba):
        if w > 0 and h > 0:
            colour = sdl.SDL_MapRGBA(self.s.contents.format, *[int(max(0, min(255, c))) for c in rgba])
            sdl.SDL_FillRect(self.s, ctypes.byref(Rect(int(x), int(y), int(w), int(h))), colour)

    def rounded(self, x, y, w, h, r, rgba):
        for row in range(h):
            dy = max(r - row - 0.5, row + 0.5 - (h - r), 0)
            inset = r - math.sqrt(max(r * r - dy * dy, 0)) if dy > 0 else 0
            self.fill(x + inset, y + row, w - 2 * inset, 1, rgba)

    def disc(self, cx, cy, r, rgba):
        for row in range(-r, r + 1):
            half = math.sqrt(max(r * r - row * row, 0))
            self.fill(cx - half, cy + row, 2 * half, 1, rgba)

    def text(self, font, size, words, rgba, cx, cy):
        handle = ttf.TTF_OpenFont(font.encode(), size)
        shadow = ttf.TTF_RenderUTF8_Blended(handle, words.encode(), Color(0, 0, 0, 150))
        glyphs = ttf.TTF_RenderUTF8_Blended(handle, words.encode(), Color(*rgba))
        w, h = glyphs.contents.w, glyphs.contents.h
        for surface, off in ((shadow, 2), (glyphs, 0)):
            sdl.SDL_SetSurfaceBlendMode(surface, 1)
            sdl.SDL_UpperBlit(surface, None, self.s, ctypes.byref(Rect(int(cx - w / 2 + off), int(cy - h / 2 + off), w, h)))
            sdl.SDL_FreeSurface(surface)

    def save(self, name):
        path = os.path.join(OUT, name)
        if img.IMG_SavePNG(self.s, path.encode()) != 0:
            sys.exit("cannot write " + path)
        print(path)


def logo(name, w, h, title):
    plate = Canvas(w, h)
    plate.rounded(0, 0, w, h, 22, (240, 196, 80, 255))
    for row in range(4, h - 4):
        t = row / h
        r = 18
        dy = max(r - (row - 4) - 0.5, (row - 4) + 0.5 - (h - 8 - r), 0)
        inset = r - math.sqrt(max(r * r - dy * dy, 0)) if dy > 0 else 0
        plate.fill(4 + inset, row, w - 8 - 2 * inset, 1, (30 + 40 * (1 - t), 110 + 60 * (1 - t), 80 + 30 * (1 - t), 255))
    bold = font_file("sans-serif:lang=zh-cn")
    latin = font_file("sans-serif:bold")
    plate.text(bold, int(h * 0.42), title, (255, 244, 214, 255), w / 2, h * 0.42)
    plate.text(latin, int(h * 0.15), "LIZARD EXPRESS", (240, 196, 80, 255), w / 2, h * 0.78)
    plate.save(name)


def splash(w, h):
    c = Canvas(w, h)
    for row in range(h):  # dusk sky into a dark ground
        t = row / h
        c.fill(0, row, w, 1, (20 + 60 * t, 30 + 50 * t, 70 + 40 * t, 255))
    for x in range(w):  # two ranges of hills
        far = h * 0.62 + 40 * math.sin(x / 170.0) + 18 * math.sin(x / 53.0 + 1.0)
        c.fill(x, far, 1, h - far, (46, 70, 92, 255))
        near = h * 0.72 + 28 * math.sin(x / 230.0 + 2.0) + 10 * math.sin(x / 71.0)
        c.fill(x, near, 1, h - near, (28, 48, 52, 255))
    for i in range(40):  # stars
        c.disc((i * 397) % w, (i * 131) % int(h * 0.45), 1 + i % 2, (255, 250, 220, 200))
    c.disc(int(w * 0.8), int(h * 0.2), 38, (250, 236, 190, 255))
    sky = (int(h * 0.2) - 8) / h  # the sky's own colour cuts the crescent
    c.disc(int(w * 0.8) + 14, int(h * 0.2) - 8, 34, (20 + 60 * sky, 30 + 50 * sky, 70 + 40 * sky, 255))
    rail = int(h * 0.86)
    c.fill(0, rail, w, 3, (120, 110, 100, 255))
    for x in range(0, w, 26):
        c.fill(x, rail + 3, 12, 5, (80, 64, 50, 255))
    c.save("splash.png")


def train(size):
    c = Canvas(size, size)
    c.rounded(2, 12, size - 4, size - 22, 8, (232, 84, 60, 255))
    c.fill(2, 12, 10, size - 22, (250, 200, 70, 255))
    for k in range(2):
        c.rounded(16 + k * 13, 17, 9, 9, 2, (200, 230, 255, 255))
    c.fill(6, 6, 8, 8, (60, 60, 70, 255))
    for k in range(3):
        c.disc(10 + k * 14, size - 8, 5, (40, 40, 48, 255))
        c.disc(10 + k * 14, size - 8, 2, (170, 170, 180, 255))
    c.save("train.png")


def main():
    sdl.SDL_Init(0)
    ttf.TTF_Init()
    os.makedirs(OUT, exist_ok=True)
    logo("logo_CN.png", 320, 120, "蜥蜴列车")
    logo("logo_TW.png", 300, 110, "蜥蜴列車")
    splash(1334, 750)
    train(48)


if __name__ == "__main__":
    main()
