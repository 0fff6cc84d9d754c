#include "win32/w32_ui_timer.hpp"

#include <map>

namespace webshell {
namespace {

// Timers without a window are told apart by their id, per thread.
thread_local std::map<UINT_PTR, std::function<void()>> waiting;

void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    const auto found = waiting.find(id);
    if (found == waiting.end()) return;
    auto task = std::move(found->second);
    waiting.erase(found);
    try {
        task();
    } catch (...) {
        // A timer's task must not end the loop; it had nothing to tell.
    }
}

} // namespace

bool run_later(UINT milliseconds, std::function<void()> task)
{
    const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, &fire);
    if (id == 0) return false;
    waiting[id] = std::move(task);
    return true;
}

} // namespace webshell
