#pragma once
// What command code may ask of the running application. Implemented by the
// GTK application and by test fakes; safe to use from any thread until
// Builder::run comes back. A thread of the application's own that may outlive
// the loop belongs to an object in the managed state: the state goes at the
// end of the run while exit() and emit() still work.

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

    // Ends the run: Builder::run comes back with `code` (the first asked; one
    // asked before the loop runs ends it as it starts). Returns at once.
    virtual void exit(int code) = 0;

    virtual ManagedState& state() = 0;
};

} // namespace webshell
