/*
 * Stores what the application configures until the backend's run() needs it. Each setter moves its
 * argument in and returns the builder, so calls can be chained; a repeated call replaces the
 * earlier value, except native_event_prefix, which adds another.
 */
#include "webshell/builder.hpp"

// The setters; run() is the backend's (gtk/gtk_app.cpp, win32/).

namespace webshell {

Builder& Builder::setup(SetupStep step)
{
    setup_ = std::move(step);
    return *this;
}

Builder& Builder::dispatch(CommandDispatch dispatch)
{
    dispatch_ = std::move(dispatch);
    return *this;
}

Builder& Builder::base64_arguments(Base64Arguments declared, std::string skipped)
{
    base64_arguments_ = std::move(declared);
    base64_skipped_ = std::move(skipped);
    return *this;
}

Builder& Builder::native_event_prefix(std::string prefix)
{
    native_event_prefixes_.push_back(std::move(prefix));
    return *this;
}

Builder& Builder::on_load_finished(LoadObserver observer)
{
    load_finished_ = std::move(observer);
    return *this;
}

} // namespace webshell
