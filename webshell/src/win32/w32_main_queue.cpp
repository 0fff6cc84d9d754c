/*
 * Carries wake-ups for queued work to the UI thread through a message-only window. schedule_wakeup
 * posts one message to that window, and its procedure calls drain on the thread that built the
 * queue. The window handle is the state the methods share: the constructor fills it, the
 * destructor clears it under the mutex, and while it is null schedule_wakeup reports failure.
 */
#include "core/main_queue.hpp"

#include <windows.h>

#include <utility>

namespace webshell {
namespace {

constexpr wchar_t class_name[] = L"webshell.main-queue";
constexpr UINT wake_message = WM_APP + 1;

void register_class()
{
    // The static initialiser registers the class once per process; registering the same name again
    // would fail.
    static const ATOM atom = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = class_name;
        return RegisterClassExW(&window_class);
    }();
    (void)atom;
}

} // namespace

// One message-only window of the UI thread; one message wakes it per batch.
struct MainQueue::Wakeup {
    HWND window = nullptr;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        if (message == wake_message) {
            if (auto* queue = reinterpret_cast<MainQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))) queue->drain();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

MainQueue::MainQueue() : wakeup_(std::make_unique<Wakeup>())
{
    register_class();
    HWND window =
        CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window != nullptr) {
        // The queue pointer is stored before the procedure is swapped in. Until then
        // DefWindowProcW handles the messages sent during creation.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Wakeup::procedure));
    }
    wakeup_->window = window;
}

MainQueue::~MainQueue()
{
    HWND window;
    {
        // DestroyWindow sends messages to the procedure before it returns, so only the handle is
        // taken under the lock. It also works only on the thread that created the window.
        std::lock_guard lock(mutex_);
        window = std::exchange(wakeup_->window, nullptr);
    }
    if (window != nullptr) DestroyWindow(window);
}

bool MainQueue::schedule_wakeup()
{
    return wakeup_->window != nullptr && PostMessageW(wakeup_->window, wake_message, 0, 0);
}

void MainQueue::wakeup_arrived() {}

} // namespace webshell
