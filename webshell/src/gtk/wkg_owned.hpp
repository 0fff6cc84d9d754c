/*
 * Maps taking and dropping a reference onto each type's own functions, since boxed types are not
 * GObjects and g_object_ref does not work on them.
 */
#pragma once
// WebKit's boxed types that count references, for glib::Owned.

#include "glib/glib_owned.hpp"

#include <webkit2/webkit2.h>

namespace webshell::glib {

// The link click script is held through this: its creation reference is adopted and dropped when
// the owner goes out of scope.
template <>
struct RefCount<WebKitUserScript> {
    static WebKitUserScript* ref(WebKitUserScript* script) { return webkit_user_script_ref(script); }
    static void unref(WebKitUserScript* script) { webkit_user_script_unref(script); }
};
template <>
struct RefCount<WebKitApplicationInfo> {
    static WebKitApplicationInfo* ref(WebKitApplicationInfo* info) { return webkit_application_info_ref(info); }
    static void unref(WebKitApplicationInfo* info) { webkit_application_info_unref(info); }
};

template <>
struct RefCount<WebKitSecurityOrigin> {
    static WebKitSecurityOrigin* ref(WebKitSecurityOrigin* origin) { return webkit_security_origin_ref(origin); }
    static void unref(WebKitSecurityOrigin* origin) { webkit_security_origin_unref(origin); }
};

} // namespace webshell::glib
