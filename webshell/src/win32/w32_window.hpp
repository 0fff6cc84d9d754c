#pragma once
// One top-level Win32 window for one web view: title, the program's icon
// group, inner and minimum size in device-independent pixels (scaled by the
// window's DPI), shown maximized on request.

#include "webshell/window_options.hpp"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace webshell {

// The program's icon group in its resources.
inline constexpr int program_icon_group = 32512;

// The outer size of a window of `style` whose client area is `inner` at `dpi`.
Size outer_size_for(Size inner, UINT dpi, DWORD style, DWORD extended_style);

// What window.title and window.is_maximized read; a window that is gone has neither.
std::string window_title(HWND window);
bool window_maximized(HWND window);

class TopWindow {
public:
    // Creates the window hidden; show() shows it. The window owns itself: it is
    // deleted when the system window goes, after which `closed` runs. nullptr
    // when the system refuses the window (under Wine: no display).
    static TopWindow* create(const WindowOptions& options, std::function<void()> closed);
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    void show();
    void destroy();
    // Runs with the new client area each time it changes (a resize, a DPI change).
    void on_resized(std::function<void(RECT client)> resized) { resized_ = std::move(resized); }
    // Runs instead of closing when the user asks to close the window (its
    // close button, Alt+F4, WM_CLOSE); destroy() still closes at once.
    void on_close_asked(std::function<void()> asked) { close_asked_ = std::move(asked); }

    HWND handle() const { return window_; }
    std::string title() const { return window_title(window_); }
    bool is_maximized() const { return window_maximized(window_); }

private:
    TopWindow(const WindowOptions& options, std::function<void()> closed);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void load_icons(UINT dpi);

    HWND window_ = nullptr;
    Size inner_size_;
    std::optional<Size> min_inner_size_;
    bool maximized_;
    std::function<void()> closed_;
    std::function<void(RECT)> resized_;
    std::function<void()> close_asked_;
    HICON large_icon_ = nullptr;
    HICON small_icon_ = nullptr;
};

} // namespace webshell
