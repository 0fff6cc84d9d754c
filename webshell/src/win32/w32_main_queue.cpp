#include "win32/w32_main_queue.hpp"

#include <utility>

namespace webshell {
namespace {

constexpr wchar_t class_name[] = L"webshell.main-queue";
constexpr UINT wake_message = WM_APP + 1;

void register_class()
{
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

MainQueue::MainQueue()
{
    register_class();
    window_ = CreateWindowExW(0, class_name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainQueue::procedure));
    }
}

MainQueue::~MainQueue()
{
    HWND window;
    {
        std::lock_guard guard(mutex_);
        window = std::exchange(window_, nullptr);
    }
    if (window != nullptr) DestroyWindow(window);
}

bool MainQueue::post(std::function<void()> task)
{
    std::lock_guard guard(mutex_);
    if (window_ == nullptr) return false;
    tasks_.push_back(std::move(task));
    if (!scheduled_) {
        if (!PostMessageW(window_, wake_message, 0, 0)) {
            tasks_.pop_back();
            return false;
        }
        scheduled_ = true;
    }
    return true;
}

void MainQueue::drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard guard(mutex_);
        batch.swap(tasks_);
        scheduled_ = false;
    }
    // Tasks may post again; those wait for the next message.
    for (auto& task : batch) task();
}

LRESULT CALLBACK MainQueue::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == wake_message) {
        if (auto* queue = reinterpret_cast<MainQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))) queue->drain();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace webshell
