#pragma once
// What a page may ask of the user (clipboard, notifications, devices), who
// is asked at all, and the answers remembered per origin across runs.

#include "webshell/dialog_words.hpp"
#include "webshell/policy.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webshell {

enum class PagePermission {
    clipboard,
    notifications,
    location,
    camera,
    microphone,
    camera_and_microphone,
    screen,
};

// The permission's name in the remembered-answers file.
std::string_view permission_name(PagePermission permission);
std::optional<PagePermission> permission_named(std::string_view name);

enum class PermissionStep { refuse, ask, allow };

struct PermissionAsk {
    PagePermission permission;
    std::string_view window;          // label of the window whose view asks
    std::string_view document_origin; // the view's committed document, as the engine serialises it
    // Origins of the frames the document has held, as the engine gave them to
    // each frame: the engine does not say which frame asks.
    std::span<const std::string> frame_origins;
};

class PermissionMemory;

// Only pages the policy admits are asked about; and none whose document holds
// a frame of another origin, which might be the one asking.
PermissionStep permission_step(const Policy& policy, std::string_view local_origin, const PermissionAsk& ask,
                               const PermissionMemory& memory);

// The user's answers by permission and origin (canonical "scheme://host[:port]").
class PermissionMemory {
public:
    static constexpr std::size_t max_entries = 512;
    static constexpr std::size_t max_text_size = 64 * 1024;

    std::optional<bool> answer(PagePermission permission, std::string_view origin) const;
    // False when the origin does not parse or the memory is full: not remembered.
    bool remember(PagePermission permission, std::string_view origin, bool allowed);
    std::vector<std::string> origins(PagePermission permission, bool allowed) const;

    // One "allow|deny <permission> <origin>" line each. Reading skips every
    // line that is not exactly that; an origin given both answers is denied.
    std::string text() const;
    static PermissionMemory from_text(std::string_view text);

private:
    std::map<std::pair<PagePermission, std::string>, bool> answers_;
};

// The question naming the page's host, in `words`.
std::string permission_question(PagePermission permission, std::string_view host, const DialogWords& words);

} // namespace webshell
