/*
 * Decides which process is the first instance by a named mutex, and reaches that process through a
 * message-only window whose class name carries the same identifier. claim either returns a hold,
 * which owns both mutex and window, or posts a message to the first instance's window, where
 * procedure calls present_. The hold must be destroyed on the thread that claimed it, because both
 * the mutex and the window belong to that thread.
 */
#include "win32/w32_single_instance.hpp"

#include "webshell/wide_text_win32.hpp"

#include <chrono>

namespace webshell {
namespace {

constexpr UINT present_message = WM_APP + 3;

// The identifier is the program's own, fixed at build time; a backslash would
// make it a path in the object namespace.
std::wstring object_name(const std::string& identifier)
{
    std::wstring name = wide(identifier);
    for (wchar_t& c : name)
        if (c == L'\\') c = L'_';
    return name;
}

// An abandoned mutex counts as owned: its last owner's thread ended without releasing it, and the
// wait still passes ownership on.
bool owned(DWORD waited) { return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED; }

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& identifier, std::function<void()> present)
{
    const std::wstring name = object_name(identifier);
    const std::wstring class_name = L"webshell.instance." + name;
    // The "Local\" prefix limits the name to the user's session. If the mutex already exists, the
    // request for initial ownership is ignored, hence the wait further down.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + name).c_str());
    if (mutex == nullptr) return std::unique_ptr<SingleInstance>(new SingleInstance(nullptr, {}, nullptr));
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return std::unique_ptr<SingleInstance>(new SingleInstance(mutex, class_name, std::move(present)));
    // The first may not have made its window yet, or may be ending: whichever
    // comes first, its window or the mutex given up, decides.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Each pass looks for the window, then waits up to 50 ms for the mutex, which also paces the
    // loop.
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND first = FindWindowExW(HWND_MESSAGE, nullptr, class_name.c_str(), nullptr)) {
            DWORD process = 0;
            GetWindowThreadProcessId(first, &process);
            // This start came from the user and may give the first the foreground.
            AllowSetForegroundWindow(process);
            PostMessageW(first, present_message, 0, 0);
            CloseHandle(mutex);
            return nullptr;
        }
        if (owned(WaitForSingleObject(mutex, 50)))
            return std::unique_ptr<SingleInstance>(new SingleInstance(mutex, class_name, std::move(present)));
    }
    CloseHandle(mutex);
    return nullptr;
}

SingleInstance::SingleInstance(HANDLE mutex, const std::wstring& class_name, std::function<void()> present)
    : mutex_(mutex), present_(std::move(present))
{
    // A hold on nothing makes no window, so later starts have nothing to find.
    if (mutex_ == nullptr) return;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = class_name.c_str();
    RegisterClassExW(&window_class);
    window_ = CreateWindowExW(0, class_name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    // Messages sent during creation find no pointer yet; procedure checks for null.
    if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

SingleInstance::~SingleInstance()
{
    if (window_ != nullptr) DestroyWindow(window_);
    // ReleaseMutex comes before CloseHandle so that a start waiting in claim gets the mutex at
    // once, as a normal release and not an abandoned one.
    if (mutex_ != nullptr) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

LRESULT CALLBACK SingleInstance::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == present_message) {
        auto* instance = reinterpret_cast<SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (instance && instance->present_) instance->present_();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void present_window(HWND window)
{
    if (window == nullptr) return;
    // Bringing a window to the foreground does not restore it from its minimised state, so that is
    // done first.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

} // namespace webshell
