/*
 * Screenshots a window by copying its rectangle from the screen's device context into a memory
 * bitmap, reading that back as 32-bit top-down pixels and repacking them as RGB bytes.
 * saveWindowPng encodes that image as PNG and writes it to a file. Because the copy is taken from
 * the screen, anything lying over the window there is captured with it.
 */
#include "host/reference/window_capture.h"

#include "host/reference/output_file.h"
#include "host/reference/png_file.h"

bool captureWindow(HWND window, CapturedImage& image) {
  RECT r;
  if (!IsWindow(window) || !IsWindowVisible(window) || !GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // The bitmap is deselected straight after the copy, because GetDIBits needs it not to be
  // selected into a device context.
  const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != 0;
  SelectObject(memory, previous);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height) * 4);
  // GetDIBits returns the number of rows it read. A failed copy gives 0 here, so any failure
  // leaves rows unequal to height, and the GDI objects are released before that test so every path
  // frees them.
  const int rows = copied ? GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), bgrx.data(),
                                      &info, DIB_RGB_COLORS)
                          : 0;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;

  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.rgb.resize(bgrx.size() / 4 * 3);
  // The DIB holds blue, green, red and an unused byte per pixel: bytes 10, 20, 30, 0 become red
  // 30, green 20, blue 10.
  for (std::size_t i = 0, j = 0; i < bgrx.size(); i += 4, j += 3) {
    image.rgb[j] = bgrx[i + 2];
    image.rgb[j + 1] = bgrx[i + 1];
    image.rgb[j + 2] = bgrx[i];
  }
  return true;
}

std::wstring saveWindowPng(HWND window, const std::wstring& path) {
  CapturedImage image;
  if (!captureWindow(window, image)) return L"the window is not on the screen to be captured";
  const std::vector<std::uint8_t> png = encodePng(image.width, image.height, image.rgb);
  OutputFile file(path);
  file.stream().write(reinterpret_cast<const char*>(png.data()),
                      static_cast<std::streamsize>(png.size()));
  // The result is whatever closing the file reports, empty when it was saved.
  return file.close();
}
