/*
 * Ties a link click in a frame to the navigation it causes. An injected script posts the frame's
 * origin and the link's address; the message handler checks the pair and records it in a short
 * queue, oldest first. When an address is to be opened outside, the newest click with exactly that
 * address is taken from the queue. Both recording and taking drop expired clicks first, so no
 * timer is needed.
 */
#include "gtk/wkg_link_clicks.hpp"

#include "glib/glib_signal.hpp"
#include "gtk/wkg_owned.hpp"

#include <jsc/jsc.h>

#include <iterator>
#include <string>

namespace webshell {
namespace {

constexpr const char* world = "webshell-links";
// The injected script and the signal detail use this same name; change all of them together.
constexpr const char* handler = "linkClicked";
// A click's navigation reaches the policy check within milliseconds; later
// ones are not the click's.
constexpr auto click_lifetime = std::chrono::seconds(2);
// A page cannot pile up clicks the user never made; a few are enough.
constexpr std::size_t kept_clicks = 8;
constexpr std::size_t longest_address = 64 * 1024;

// Web addresses go to the user's browser whoever asks; only the others are told.
// self.origin is the document's own, an opaque one reading "null".
constexpr const char* script = R"js((() => {
  const tell = (event) => {
    if (!event.isTrusted) return;
    for (const node of event.composedPath()) {
      if (!(node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) || !node.href) continue;
      if (node.protocol !== 'http:' && node.protocol !== 'https:')
        window.webkit.messageHandlers.linkClicked.postMessage([self.origin, node.href]);
      return;
    }
  };
  addEventListener('click', tell, true);
  addEventListener('auxclick', tell, true);
})();)js";

// Empty for a missing element as well as a non-string one: an index past the end gives undefined,
// which is not converted to text.
std::optional<std::string> string_at(JSCValue* array, unsigned index)
{
    const auto item = glib::Owned<JSCValue>::adopt(jsc_value_object_get_property_at_index(array, index));
    std::optional<std::string> text;
    if (jsc_value_is_string(item.get())) {
        char* value = jsc_value_to_string(item.get());
        text = value;
        g_free(value);
    }
    return text;
}

void on_message(LinkClicks& clicks, WebKitJavascriptResult* result)
{
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_array(message)) return;
    auto origin = string_at(message, 0);
    auto address = string_at(message, 1);
    // The limit counts bytes: an address of 65536 is still recorded, one of 65537 is dropped.
    if (!origin || !address || address->size() > longest_address) return;
    clicks.record(std::move(*origin), std::move(*address));
}

} // namespace

void LinkClicks::record(std::string origin, std::string address)
{
    const auto now = Clock::now();
    forget_old(now);
    // A ninth live click pushes out the oldest, so the queue never exceeds eight.
    if (clicks_.size() == kept_clicks) clicks_.pop_front();
    clicks_.push_back(Click{std::move(origin), std::move(address), now});
}

std::optional<std::string> LinkClicks::take(std::string_view address)
{
    forget_old(Clock::now());
    // Newest first: if two frames link to the same address, the later click answers and the
    // earlier one stays until taken or expired.
    for (auto click = clicks_.rbegin(); click != clicks_.rend(); ++click) {
        if (click->address != address) continue;
        std::string origin = std::move(click->origin);
        // A reverse iterator's base is one element further on, hence the step: for the last of
        // three clicks, base alone would be the end, after the step it is index 2.
        clicks_.erase(std::next(click).base());
        return origin;
    }
    return std::nullopt;
}

// Clicks are queued in time order, so the first one still fresh ends the search.
void LinkClicks::forget_old(Clock::time_point now)
{
    while (!clicks_.empty() && now - clicks_.front().at > click_lifetime) clicks_.pop_front();
}

void watch_link_clicks(WebKitUserContentManager* manager, LinkClicks& clicks)
{
    const auto user_script = glib::Owned<WebKitUserScript>::adopt(webkit_user_script_new_for_world(
        script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, user_script.get());
    // Same world as the script, which would not find the handler otherwise.
    webkit_user_content_manager_register_script_message_handler_in_world(manager, handler, world);
    glib::connect(manager, (std::string("script-message-received::") + handler).c_str(),
                  [clicks = &clicks](WebKitUserContentManager*, WebKitJavascriptResult* result) { on_message(*clicks, result); });
}

} // namespace webshell
