/*
 * Decides whether a page's request is refused, put to the user or allowed, and keeps the user's
 * answers. permission_step asks the policy first, then looks at the frames, and only then at the
 * memory, so a remembered "allow" cannot override either refusal. The memory keys its answers by
 * permission and canonical origin, and text() and from_text() carry them to and from a line format
 * that uses the names in the table here.
 */
#include "core/page_permissions.hpp"

#include <algorithm>
#include <array>

namespace webshell {
namespace {

// One row ties a permission to its stored name and, by member pointer, to its question in
// whichever DialogWords is passed in.
struct Entry {
    PagePermission permission;
    std::string_view name;
    std::string_view DialogWords::*wants;
};

constexpr std::array<Entry, 7> entries{{
    {PagePermission::clipboard, "clipboard", &DialogWords::wants_clipboard},
    {PagePermission::notifications, "notifications", &DialogWords::wants_notifications},
    {PagePermission::location, "location", &DialogWords::wants_location},
    {PagePermission::camera, "camera", &DialogWords::wants_camera},
    {PagePermission::microphone, "microphone", &DialogWords::wants_microphone},
    {PagePermission::camera_and_microphone, "camera-and-microphone", &DialogWords::wants_camera_and_microphone},
    {PagePermission::screen, "screen", &DialogWords::wants_screen},
}};

const Entry& entry_of(PagePermission permission)
{
    // The result is dereferenced without an end check, so each PagePermission value needs a row in
    // entries.
    return *std::ranges::find(entries, permission, &Entry::permission);
}

// "scheme://host[:port]" with the default port left out; empty when it does not parse.
std::string canonical_origin(std::string_view text)
{
    const auto origin = parse_origin(text);
    if (!origin) return {};
    std::string out = origin->scheme + "://" + origin->host;
    if (origin->port) out += ":" + std::to_string(*origin->port);
    return out;
}

} // namespace

std::string_view permission_name(PagePermission permission) { return entry_of(permission).name; }

std::optional<PagePermission> permission_named(std::string_view name)
{
    const auto found = std::ranges::find(entries, name, &Entry::name);
    return found == entries.end() ? std::nullopt : std::optional(found->permission);
}

std::string permission_question(PagePermission permission, std::string_view host, const DialogWords& words)
{
    return dialog_text(words.*entry_of(permission).wants, host);
}

PermissionStep permission_step(const Policy& policy, std::string_view local_origin, const PermissionAsk& ask,
                               const PermissionMemory& memory)
{
    if (!admits_page(policy, local_origin, {ask.window, ask.document_origin})) return PermissionStep::refuse;
    const bool foreign_frame = std::ranges::any_of(ask.frame_origins, [&](const std::string& frame) {
        return frame != ask.document_origin && !same_origin(frame, ask.document_origin);
    });
    if (foreign_frame) return PermissionStep::refuse;
    const auto remembered = memory.answer(ask.permission, ask.document_origin);
    if (!remembered) return PermissionStep::ask;
    return *remembered ? PermissionStep::allow : PermissionStep::refuse;
}

std::optional<bool> PermissionMemory::answer(PagePermission permission, std::string_view origin) const
{
    // An origin that does not parse gives an empty key, which remember() never stores, so the
    // answer is nullopt.
    const auto found = answers_.find({permission, canonical_origin(origin)});
    return found == answers_.end() ? std::nullopt : std::optional(found->second);
}

bool PermissionMemory::remember(PagePermission permission, std::string_view origin, bool allowed)
{
    std::string key = canonical_origin(origin);
    if (key.empty()) return false;
    // Looked up before the size check so that an existing answer can still be changed when the
    // memory is full.
    const auto found = answers_.find({permission, key});
    if (found != answers_.end()) {
        found->second = allowed;
        return true;
    }
    if (answers_.size() >= max_entries) return false;
    answers_.emplace(std::pair{permission, std::move(key)}, allowed);
    return true;
}

std::vector<std::string> PermissionMemory::origins(PagePermission permission, bool allowed) const
{
    std::vector<std::string> out;
    for (const auto& [key, answer] : answers_)
        if (key.first == permission && answer == allowed) out.push_back(key.second);
    return out;
}

std::string PermissionMemory::text() const
{
    std::string out;
    for (const auto& [key, allowed] : answers_) {
        out += allowed ? "allow " : "deny ";
        out += permission_name(key.first);
        out += ' ';
        out += key.second;
        out += '\n';
    }
    return out;
}

PermissionMemory PermissionMemory::from_text(std::string_view text)
{
    PermissionMemory memory;
    // Text over the limit is dropped whole, not cut, and the memory starts empty.
    if (text.size() > max_text_size) return memory;
    while (!text.empty()) {
        // The min turns npos into the text's size, so a last line without a newline is read too.
        // The one below keeps remove_prefix within the text in that case.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));

        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view answer = line.substr(0, first);
        const auto permission = permission_named(line.substr(first + 1, second - first - 1));
        const std::string_view origin = line.substr(second + 1);
        // Only what text() writes: the canonical form, nothing around it.
        if ((answer != "allow" && answer != "deny") || !permission || canonical_origin(origin) != origin) continue;
        const bool allowed = answer == "allow";
        const auto known = memory.answer(*permission, origin);
        // Once a deny is known the result stays false, whichever line comes first: true && false
        // and false && true both deny. An empty origin gets past the canonical test, as "" equals
        // "", but remember() refuses it.
        memory.remember(*permission, origin, known ? *known && allowed : allowed);
    }
    return memory;
}

} // namespace webshell
