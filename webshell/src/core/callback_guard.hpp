#pragma once
// Every function that GLib or the web engine calls back runs its body through
// here: an exception must stop at our edge, never unwind through their C frames.

#include <cstdio>
#include <exception>
#include <utility>

namespace webshell {

template <class Body>
void guard_callback(const char* where, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "webshell: %s: %s\n", where, error.what());
    } catch (...) {
        std::fprintf(stderr, "webshell: %s: an exception of unknown type\n", where);
    }
}

} // namespace webshell
