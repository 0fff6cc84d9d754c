/*
 * Decides what becomes of a page's permission requests, by policy and then by the user's word.
 * ask_before_permissions hangs a ViewPermissions on the view; load and frame signals keep its
 * origins current, and decide reads them when a request comes in. A request that needs the user
 * goes through ask_user into a dialog, whose response reaches answer later, so the page may have
 * moved on by then. Answers land in the PermissionAnswers shared by the views, which is held by
 * reference and must outlive them.
 */
#include "gtk/wkg_permissions.hpp"

#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"
#include "posix/permission_store.hpp"
#include "gtk/wkg_views.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace webshell {
namespace {

// A script world pages cannot reach: what it reports of a frame's origin is
// the engine's, whatever the page's own script does.
constexpr const char* frame_world = "webshell-frames";
// The script, the registration and the signal detail in follow_frames must agree on this name, or
// no report arrives.
constexpr const char* frame_handler = "frameOrigin";

// Only subframes report: in the top frame window equals window.top, and its origin is taken from
// the view's address on commit instead.
std::string frame_script()
{
    return std::string("if (window !== window.top) window.webkit.messageHandlers.") + frame_handler +
           ".postMessage(String(location.origin));";
}

// Owned by the view as object data and deleted with it. The signal handlers hold plain pointers or
// references to it, so it must stay at one address.
struct ViewPermissions {
    // The report handler writes into this object, so it must be cut off before the memory goes.
    // The manager is null where follow_frames found it already taken, and then there is nothing to
    // disconnect.
    ~ViewPermissions()
    {
        // The manager may serve a popup still: it reports here no more.
        if (manager) g_signal_handler_disconnect(manager.get(), frame_reports);
    }

    PermissionAnswers& answers;
    // Empty until the first load is committed.
    std::string document_origin;
    // Grows with each report since the last commit: a frame that navigates adds an entry and its
    // earlier one stays.
    std::vector<std::string> frame_origins;
    // Counts committed loads, to tell whether a late answer still meets the document that asked.
    unsigned document = 0;
    // True while a dialog is open for this view; ~Question clears it.
    bool asking = false;
    // False for a view that shares its content manager with an earlier one (a
    // popup): its frames' reports cannot be told from the other view's.
    bool frames_known = false;
    glib::Owned<WebKitUserContentManager> manager{}; // whose frame reports come here
    gulong frame_reports = 0;
};

ViewPermissions* state_of(WebKitWebView* view)
{
    return static_cast<ViewPermissions*>(g_object_get_data(G_OBJECT(view), "webshell-permissions"));
}

std::string origin_of(const char* uri)
{
    if (!uri) return {};
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    gchar* text = webkit_security_origin_to_string(origin);
    std::string out = text ? text : "";
    g_free(text);
    webkit_security_origin_unref(origin);
    return out;
}

std::optional<PagePermission> permission_of(WebKitPermissionRequest* request)
{
    // The order matters for media: screen capture is tested before the device flags, and both
    // devices together before either alone, or a request for camera and microphone would be put to
    // the user as camera only.
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PagePermission::clipboard;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PagePermission::notifications;
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PagePermission::location;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        if (webkit_user_media_permission_is_for_display_device(media)) return PagePermission::screen;
        const bool audio = webkit_user_media_permission_is_for_audio_device(media);
        const bool video = webkit_user_media_permission_is_for_video_device(media);
        if (audio && video) return PagePermission::camera_and_microphone;
        if (video) return PagePermission::camera;
        if (audio) return PagePermission::microphone;
    }
    return std::nullopt; // device lists, storage access, pointer lock, media keys: refused as before
}

// What the question calls the page: its host, or the product for its own pages.
std::string page_name(const AppContext& context, const std::string& origin)
{
    if (origin == context.page_names.asset_origin()) return std::string(context.identity.name);
    const auto parsed = parse_origin(origin);
    return parsed ? parsed->host : origin;
}

// One open dialog's request. It owns a reference to the request, and the weak pointer is
// registered on the address of its view member, so it must be neither copied nor moved; ask_user
// keeps it on the heap.
struct Question {
    WebKitWebView* view; // weak: null once the view is gone
    WebKitPermissionRequest* request;
    PagePermission permission;
    std::string origin;
    unsigned document;

    // Runs when the dialog's handler is dropped, also when the dialog goes with its parent window.
    // The weak pointer must be removed while the view lives, or the view would later write null
    // into freed memory.
    ~Question()
    {
        if (view) {
            if (ViewPermissions* state = state_of(view)) state->asking = false;
            g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
        }
        // Unanswered, the engine refuses it as it goes.
        g_object_unref(request);
    }
};

// Accept and reject are both remembered for the origin that asked; any other response is denied
// and not remembered. If the question was asked at document 3 and a load has since made it 4, an
// accept is still remembered but this request is denied.
void answer(Question& question, int response)
{
    ViewPermissions* state = question.view ? state_of(question.view) : nullptr;
    const bool answered = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
    // Closing the dialog answers nothing: the page may ask again.
    if (state && answered) state->answers.remember(question.permission, question.origin, response == GTK_RESPONSE_ACCEPT);
    // The answer was for the document that asked, not for one shown since.
    if (state && response == GTK_RESPONSE_ACCEPT && state->document == question.document)
        webkit_permission_request_allow(question.request);
    else
        webkit_permission_request_deny(question.request);
}

// Returns at once with the dialog on screen; the request stays open until the response handler
// runs.
void ask_user(WebKitWebView* view, ViewPermissions& state, WebKitPermissionRequest* request, PagePermission permission)
{
    const AppContext& context = state.answers.context;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "%s",
        permission_question(permission, page_name(context, state.document_origin), dialog_words_of(context)).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(context.identity.name).c_str());
    const DialogWords& words = dialog_words_of(context);
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(words.deny).c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), std::string(words.allow).c_str(), GTK_RESPONSE_ACCEPT);
    // Pressing Enter straight away refuses.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);

    // The extra reference keeps the request alive after the signal that brought it has returned.
    auto question = std::unique_ptr<Question>(new Question{view, WEBKIT_PERMISSION_REQUEST(g_object_ref(request)),
                                                           permission, state.document_origin, state.document});
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&question->view));
    // The question goes with the dialog's handler, answered or not.
    glib::connect(dialog, "response", [question = std::move(question)](GtkDialog* dialog, int response) {
        answer(*question, response);
        // Destroying the dialog releases this handler and the Question with it, so nothing may use
        // the question after this.
        gtk_widget_destroy(GTK_WIDGET(dialog));
    });
    state.asking = true;
    gtk_widget_show(dialog);
}

// Settles the request at once unless the user must be asked. A kind permission_of does not know, a
// view without an entry, or a view whose frames are unknown is refused before the policy is
// consulted.
void decide(WebKitWebView* view, WebKitPermissionRequest* request, ViewPermissions& state)
{
    const auto permission = permission_of(request);
    const AppContext& context = state.answers.context;
    const ViewEntry* entry = state.answers.views.entry(view);
    const PermissionStep step =
        permission && entry && state.frames_known
            ? permission_step(context.policy, context.page_names.asset_origin(),
                              {*permission, entry->window_label, state.document_origin, state.frame_origins},
                              state.answers.memory)
            : PermissionStep::refuse;
    // One question at a time: a page cannot stack dialogs.
    if (step == PermissionStep::ask && !state.asking)
        ask_user(view, state, request, *permission);
    else if (step == PermissionStep::allow)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
}

void follow_frames(WebKitWebView* view, ViewPermissions& state)
{
    // Origin, frame list and counter change together on commit, so a request is judged by the
    // document now shown and not by the frames of the last one.
    glib::connect(view, "load-changed", [&state](WebKitWebView* view, WebKitLoadEvent event) {
        if (event != WEBKIT_LOAD_COMMITTED) return;
        state.document_origin = origin_of(webkit_web_view_get_uri(view));
        state.frame_origins.clear();
        ++state.document;
    });

    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    // The reports of a shared manager's frames go to its first view, which
    // can only make that view refuse more.
    if (g_object_get_data(G_OBJECT(manager), "webshell-frame-origins")) return;
    // Marks the manager as taken; only the presence of this value is tested above.
    g_object_set_data(G_OBJECT(manager), "webshell-frame-origins", &state);
    state.frames_known = true;
    WebKitUserScript* script = webkit_user_script_new_for_world(frame_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                frame_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, frame_handler, frame_world);
    state.manager = glib::Owned<WebKitUserContentManager>::ref(manager);
    state.frame_reports = glib::connect(manager, (std::string("script-message-received::") + frame_handler).c_str(),
                                        [&state](WebKitUserContentManager*, WebKitJavascriptResult* result) {
        // The string is a fresh copy, freed below. Report 257 finds 256 entries and blanks the
        // last one, so the list stops growing and keeps an empty origin until the next commit.
        gchar* origin = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
        // A bound: past it, a page with that many frames is simply refused.
        if (state.frame_origins.size() < 256)
            state.frame_origins.emplace_back(origin ? origin : "");
        else
            state.frame_origins.back() = "";
        g_free(origin);
    });
}

} // namespace

// Starts from the answers stored under the application's identifier, so they outlast a run.
PermissionAnswers::PermissionAnswers(const AppContext& context, const Views& views)
    : context(context), views(views), memory(stored_permissions(context.identity.identifier))
{
}

void PermissionAnswers::remember(PagePermission permission, std::string_view origin, bool allowed)
{
    // The store is written only when the memory reports true for this answer.
    if (memory.remember(permission, origin, allowed)) store_permissions(context.identity.identifier, memory);
}

// Call once per view, before its first load, or that document's origin and frames go unrecorded.
void ask_before_permissions(WebKitWebView* view, PermissionAnswers& answers)
{
    auto* state = new ViewPermissions{answers, {}, {}};
    g_object_set_data_full(G_OBJECT(view), "webshell-permissions", state,
                           [](gpointer data) { delete static_cast<ViewPermissions*>(data); });
    follow_frames(view, *state);
    glib::connect(view, "permission-request", [state](WebKitWebView* view, WebKitPermissionRequest* request) -> gboolean {
        decide(view, request, *state);
        // TRUE ends the signal here, so the engine's default refusal does not run after decide has
        // settled the request or left it to a dialog.
        return TRUE;
    });
}

// The handler keeps a reference to the answers, so they must outlive the context. It reads them
// each time the signal comes, so later answers are included.
void share_notification_answers(WebKitWebContext* context, PermissionAnswers& answers)
{
    glib::connect(context, "initialize-notification-permissions", [&answers](WebKitWebContext* context) {
        auto list = [&](bool allowed) {
            GList* origins = nullptr;
            for (const auto& origin : answers.memory.origins(PagePermission::notifications, allowed))
                origins = g_list_prepend(origins, webkit_security_origin_new_for_uri(origin.c_str()));
            return origins;
        };
        GList* allowed = list(true);
        GList* denied = list(false);
        webkit_web_context_initialize_notification_permissions(context, allowed, denied);
        // The lists and the origins in them were made here and are released here, after the call.
        g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
        g_list_free_full(denied, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    });
}

} // namespace webshell
