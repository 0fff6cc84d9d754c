#pragma once
// What command code may ask of the running application. Implemented by the
// GTK application and by test fakes; safe to use from any thread.

#include "webshell/managed_state.hpp"
#include "webshell/outcome.hpp"

#include <string_view>

namespace webshell {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Delivers `payload` to every page and native listener of `event`.
    // Listeners see it before the reply of the call that emitted it.
    virtual void emit(std::string_view event, const Json& payload) = 0;

    // Ends the application with `code`; returns at once.
    virtual void exit(int code) = 0;

    virtual ManagedState& state() = 0;
};

} // namespace webshell
