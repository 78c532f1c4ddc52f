// Screenshots of a window as the user sees it on the screen, title bar and menu included.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct CapturedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
};

// Copies the window's screen rectangle; false when the window is not on the screen.
bool captureWindow(HWND window, CapturedImage& image);

// Empty when the picture was saved; otherwise why not.
std::wstring saveWindowPng(HWND window, const std::wstring& path);
