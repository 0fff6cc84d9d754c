#pragma once
// Permission requests of pages (clipboard, notifications, location, camera,
// microphone, screen): the engine refuses every one unasked; the user is
// asked instead for pages the policy admits, once per origin.

#include "core/page_permissions.hpp"
#include "webshell/app_context.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

class Views;

// The user's answers, shared by every view; loop thread only.
struct PermissionAnswers {
    PermissionAnswers(const AppContext& context, const Views& views);
    void remember(PagePermission permission, std::string_view origin, bool allowed);

    const AppContext& context;
    const Views& views; // which window a view belongs to, when it asks
    PermissionMemory memory;
};

void ask_before_permissions(WebKitWebView* view, PermissionAnswers& answers);

// Each new web process learns which origins may show notifications, so that
// a page sees its earlier answer without asking again.
void share_notification_answers(WebKitWebContext* context, PermissionAnswers& answers);

} // namespace webshell
