#pragma once
// Every function that GLib or the web engine calls back runs its body through
// here: an exception must stop at our edge, never unwind through their C frames.

#include "webshell/outcome.hpp"

#include <cstdio>
#include <exception>
#include <string>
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

// A command's body, with an exception turned into the page's rejection: every
// call is answered, whatever its body does.
template <class Body>
Outcome guard_command(Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        return Outcome::error(std::string("internal error: ") + error.what());
    } catch (...) {
        return Outcome::error("internal error: an exception of unknown type");
    }
}

} // namespace webshell
