#pragma once
// The running application: windows by label, managed state, events and exit.

#include "webshell/app_handle.hpp"
#include "webshell/window_options.hpp"

#include <expected>
#include <memory>
#include <string>

namespace webshell {

class Builder;

class App final : public AppHandle {
public:
    ~App() override;

    void emit(std::string_view event, const Json& payload) override;
    void exit(int code) override;
    ManagedState& state() override;

    // Builds and shows a window with one web view; call on the loop thread.
    std::expected<void, std::string> create_window(const WindowOptions& options);

private:
    friend class Builder;
    struct Impl; // the backend's, defined where it is built
    explicit App(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace webshell
