#pragma once
// One instance per user session and identifier, as on Linux: one window,
// one user data folder. A second start hands over to the first, which brings
// its window to the front, and ends.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace webshell {

class SingleInstance {
public:
    // This process's hold on the instance of `identifier`, with `present`
    // called on this thread when a later start hands over; nullptr when
    // another process holds it and was asked to present its window. When the
    // system makes no named object the process runs on its own (a hold on
    // nothing).
    static std::unique_ptr<SingleInstance> claim(const std::string& identifier, std::function<void()> present);

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

private:
    SingleInstance(HANDLE mutex, const std::wstring& class_name, std::function<void()> present);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HANDLE mutex_;
    HWND window_ = nullptr;
    std::function<void()> present_;
};

// Brings `window` to the front, restored if it was minimised.
void present_window(HWND window);

} // namespace webshell
