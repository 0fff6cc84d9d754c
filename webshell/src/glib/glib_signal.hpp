#pragma once
// The one way the layer connects to a GLib signal. The handler is a lambda
// (or a function) that takes the signal's arguments (the instance first, no
// user data) and owns what it captures: GLib frees it when the handler is
// disconnected or the instance finalized. It runs through the callback guard;
// when it throws, the signal gets a zero result (FALSE: not handled; nullptr:
// no widget).

#include "core/callback_guard.hpp"

#include <glib-object.h>

#include <type_traits>
#include <utility>

namespace webshell::glib {
namespace detail {

template <class Handler, class Result, class... Args>
struct Slot {
    Handler handler;
    const char* signal;

    static Result call(Args... args, gpointer data)
    {
        auto* slot = static_cast<Slot*>(data);
        if constexpr (std::is_void_v<Result>) {
            guard_callback(slot->signal, [&] { slot->handler(args...); });
        } else {
            Result result{};
            guard_callback(slot->signal, [&] { result = slot->handler(args...); });
            return result;
        }
    }
    static void destroy(gpointer data, GClosure*) noexcept { delete static_cast<Slot*>(data); }
};

// A lambda's call operator, or a plain function.
template <class Handler, class = void>
struct CallOf {
    using type = Handler;
};
template <class Handler>
struct CallOf<Handler, std::void_t<decltype(&Handler::operator())>> {
    using type = decltype(&Handler::operator());
};

template <class Handler, class Call>
struct SlotFor;
template <class Handler, class Result, class Lambda, class... Args>
struct SlotFor<Handler, Result (Lambda::*)(Args...) const> {
    using type = Slot<Handler, Result, Args...>;
};
template <class Handler, class Result, class Lambda, class... Args>
struct SlotFor<Handler, Result (Lambda::*)(Args...)> {
    using type = Slot<Handler, Result, Args...>;
};
template <class Handler, class Result, class... Args>
struct SlotFor<Handler, Result (*)(Args...)> {
    using type = Slot<Handler, Result, Args...>;
};

template <class Handler>
gulong connect(gpointer instance, const char* signal, Handler&& handler, GConnectFlags flags)
{
    using Plain = std::decay_t<Handler>;
    using S = typename SlotFor<Plain, typename CallOf<Plain>::type>::type;
    // Interned: the name outlives any handler, and names the guard's report.
    return g_signal_connect_data(instance, signal, G_CALLBACK(&S::call),
                                 new S{std::forward<Handler>(handler), g_intern_string(signal)}, &S::destroy, flags);
}

} // namespace detail

template <class Handler>
gulong connect(gpointer instance, const char* signal, Handler&& handler)
{
    return detail::connect(instance, signal, std::forward<Handler>(handler), G_CONNECT_DEFAULT);
}

// After the class's own handler (and the default ones connected before).
template <class Handler>
gulong connect_after(gpointer instance, const char* signal, Handler&& handler)
{
    return detail::connect(instance, signal, std::forward<Handler>(handler), G_CONNECT_AFTER);
}

} // namespace webshell::glib
