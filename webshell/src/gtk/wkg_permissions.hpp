#pragma once
// Permission requests of pages (clipboard, notifications, location, camera,
// microphone, screen): the engine refuses every one unasked; the user is
// asked instead for pages the policy admits, once per origin.

#include "core/page_permissions.hpp"
#include "webshell/app_context.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell {

// The user's answers, shared by every view; loop thread only.
struct PermissionAnswers {
    explicit PermissionAnswers(const AppContext& context);
    void remember(PagePermission permission, std::string_view origin, bool allowed);

    const AppContext& context;
    PermissionMemory memory;
};

void ask_before_permissions(WebKitWebView* view, PermissionAnswers& answers, std::string_view window_label);

// Each new web process learns which origins may show notifications, so that
// a page sees its earlier answer without asking again.
void share_notification_answers(WebKitWebContext* context, PermissionAnswers& answers);

} // namespace webshell
