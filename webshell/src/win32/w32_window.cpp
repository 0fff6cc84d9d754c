/*
 * Runs the application's top-level window: creation, sizing by monitor DPI, icons, and closing.
 * create hands the object to CreateWindowExW, and procedure attaches it to the window on
 * WM_NCCREATE, after which messages go to handle_message. From then on the object lives as long as
 * its window and deletes itself on WM_NCDESTROY, so a caller's pointer is good only until the
 * closed callback runs.
 */
#include "win32/w32_window.hpp"

#include "webshell/wide_text_win32.hpp"

#include <cmath>

namespace webshell {
namespace {

constexpr wchar_t class_name[] = L"webshell.window";
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;
constexpr DWORD window_extended_style = 0;

// At 144 DPI, 800 becomes 800 * 144 / 96 = 1200.
int scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

void register_class(WNDPROC procedure)
{
    static const ATOM atom = [procedure] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = class_name;
        return RegisterClassExW(&window_class);
    }();
    (void)atom;
}

} // namespace

// Scales the wanted client area first, then adds the frame as it is drawn at that same DPI. The
// adjusted rectangle starts at negative coordinates, so the size is the difference of its edges
// and not right and bottom alone. FALSE says the window has no menu.
Size outer_size_for(Size inner, UINT dpi, DWORD style, DWORD extended_style)
{
    RECT rect{0, 0, scaled(inner.width, dpi), scaled(inner.height, dpi)};
    AdjustWindowRectExForDpi(&rect, style, FALSE, extended_style, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

TopWindow::TopWindow(const WindowOptions& options, std::function<void()> closed)
    : inner_size_(options.inner_size), min_inner_size_(options.min_inner_size), maximized_(options.maximized),
      closed_(std::move(closed))
{
}

TopWindow* TopWindow::create(const WindowOptions& options, std::function<void()> closed)
{
    // Per-monitor awareness before the first window; the manifest may have set it already.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    register_class(&TopWindow::procedure);
    auto* self = new TopWindow(options, std::move(closed));
    const std::wstring title = wide(options.title);
    // Created at 96 DPI size first; WM_NCCREATE knows the window and the size is redone for its DPI.
    const Size outer = outer_size_for(options.inner_size, USER_DEFAULT_SCREEN_DPI, window_style, window_extended_style);
    HWND window = CreateWindowExW(window_extended_style, class_name, title.c_str(), window_style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.width, outer.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  self);
    if (window == nullptr) {
        delete self;
        return nullptr;
    }
    // The monitor is known only once the window exists, so its DPI is read here and the size
    // corrected before show() is called. The position the system chose is kept.
    const UINT dpi = GetDpiForWindow(window);
    const Size scaled_outer = outer_size_for(options.inner_size, dpi, window_style, window_extended_style);
    SetWindowPos(window, nullptr, 0, 0, scaled_outer.width, scaled_outer.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    self->load_icons(dpi);
    return self;
}

// Loads both icons at the sizes that fit the DPI. It runs after creation and again on each DPI
// change, and needs window_ to be set.
void TopWindow::load_icons(UINT dpi)
{
    const HINSTANCE program = GetModuleHandleW(nullptr);
    auto load = [&](int metric) {
        const int size = GetSystemMetricsForDpi(metric, dpi);
        // Loaded without LR_SHARED, so the handles belong to this object and must be destroyed by
        // it.
        return static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(program_icon_group), IMAGE_ICON, size, size, 0));
    };
    HICON large = load(SM_CXICON);
    HICON small = load(SM_CXSMICON);
    if (large != nullptr) SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    if (small != nullptr) SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    // The old icons go only after the new ones have been set, so that the window is not left
    // showing a destroyed handle it was due to replace.
    if (large_icon_ != nullptr) DestroyIcon(large_icon_);
    if (small_icon_ != nullptr) DestroyIcon(small_icon_);
    large_icon_ = large;
    small_icon_ = small;
}

void TopWindow::show() { ShowWindow(window_, maximized_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL); }

void TopWindow::destroy()
{
    // WM_NCDESTROY arrives inside this call and deletes the object, so no member may be touched
    // afterwards.
    if (window_ != nullptr) DestroyWindow(window_);
}

std::string window_title(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // One extra character leaves room for the terminator; the resize then cuts the text to the
    // count actually copied, which excludes it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return narrow(text);
}

bool window_maximized(HWND window) { return IsZoomed(window) != FALSE; }

LRESULT CALLBACK TopWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        // lpCreateParams is the object that create passed as the last argument of CreateWindowExW.
        auto* self = static_cast<TopWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TopWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, and others after the
    // pointer was cleared; they get the default handling.
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle_message(message, wparam, lparam);
}

LRESULT TopWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_GETMINMAXINFO:
        if (min_inner_size_) {
            // The minimum is worked out on every request, so it follows the window to a monitor
            // with another DPI.
            const Size minimum = outer_size_for(*min_inner_size_, GetDpiForWindow(window_), window_style,
                                                window_extended_style);
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            info->ptMinTrackSize = {minimum.width, minimum.height};
            return 0;
        }
        break;
    case WM_SIZE:
        if (resized_) {
            RECT client{};
            GetClientRect(window_, &client);
            resized_(client);
        }
        break;
    case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        // The system suggests a rectangle for the new DPI; taking it keeps the window's apparent
        // size. The high word of wparam is the new DPI.
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        load_icons(HIWORD(wparam));
        return 0;
    }
    case WM_CLOSE:
        // With no handler set, the default handling destroys the window.
        if (close_asked_) {
            // A copy: the window, and this function with it, may be gone when it returns.
            const auto asked = close_asked_;
            asked();
            return 0;
        }
        break;
    case WM_NCDESTROY: {
        // Everything needed after the delete is moved into locals first. The stored pointer is
        // cleared so that a later message cannot reach the freed object, and closed runs last of
        // the object's business, when the object is already gone.
        HWND window = window_;
        window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (large_icon_ != nullptr) DestroyIcon(large_icon_);
        if (small_icon_ != nullptr) DestroyIcon(small_icon_);
        auto closed = std::move(closed_);
        delete this;
        if (closed) closed();
        return DefWindowProcW(window, message, wparam, lparam);
    }
    default:
        break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

} // namespace webshell
