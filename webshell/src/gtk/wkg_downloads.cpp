/*
 * Turns a download into a question to the user, and the answer into a file. When the engine asks
 * for a destination, the page behind the download is judged first, then a save dialog opens; its
 * answer cancels the download or points it at a partial name in the chosen folder. At the end the
 * partial file is moved to the chosen name, or deleted after a failure. One Guard per web context
 * holds the single open dialog, and one Saving per accepted download carries its names and any
 * failure to the end.
 */
#include "gtk/wkg_downloads.hpp"

#include "core/download_name.hpp"
#include "core/download_notice.hpp"
#include "core/download_origin.hpp"
#include "glib/glib_owned.hpp"
#include "glib/glib_signal.hpp"
#include "gtk/gtk_notice.hpp"
#include "posix/download_placement.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace webshell {
namespace {

// The downloads of one web context.
struct Guard {
    // Borrowed, as the views are: both must outlive the signal handler that owns this.
    const AppContext& app;
    const Views& views;
    glib::Owned<GtkFileChooserNative> save_dialog; // the one open, if any
};

// One download the user agreed to save: written under `partial`, in the
// folder the user chose, and moved to `chosen` only once it is complete.
struct Saving {
    std::string chosen;
    std::string partial;
    // Whether the chosen name existed when the dialog let it through, which means the user agreed
    // to replace it.
    bool replace_confirmed = false;
    std::string title; // of what the user is told
    const DialogWords* words;
    std::optional<std::string> failure;
};

// For showing only: the name is converted to UTF-8, so it may no longer open the file.
std::string display_name(const std::string& path)
{
    gchar* name = g_filename_display_basename(path.c_str());
    std::string shown = name;
    g_free(name);
    return shown;
}

void tell(WebKitDownload* download, const std::string& title, GtkMessageType type, const std::string& text,
          const std::string& detail)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    show_notice(view ? GTK_WIDGET(view) : nullptr, title, type, text, detail);
}

std::optional<std::string> header(WebKitURIRequest* request, const char* name)
{
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Judges the download by the label of its window and by the initiator worked out from the address,
// Referer and Sec-Fetch-Site. Without a known view there is no label, and the download is refused.
bool admitted(const Guard& guard, WebKitDownload* download)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    const ViewEntry* entry = view ? guard.views.entry(view) : nullptr;
    if (!entry) return false;
    WebKitURIRequest* request = webkit_download_get_request(download);
    const auto referer = header(request, "Referer");
    const auto fetch_site = header(request, "Sec-Fetch-Site");
    const std::string initiator = download_initiator(
        {webkit_uri_request_get_uri(request), referer ? std::optional<std::string_view>(*referer) : std::nullopt,
         fetch_site ? std::optional<std::string_view>(*fetch_site) : std::nullopt});
    return admits_page(guard.app.policy, guard.app.page_names.asset_origin(), {entry->window_label, initiator});
}

std::string download_folder()
{
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
    return g_get_home_dir();
}

// A name beside the chosen one that nothing uses yet, hidden from file lists,
// that the file system takes; empty, with errno, when there is none.
std::string partial_name_for(const std::string& chosen)
{
    gchar* folder = g_path_get_dirname(chosen.c_str());
    gchar* base = g_path_get_basename(chosen.c_str());
    const std::size_t name_max = file_name_max(folder);
    // The engine writes under "<destination>.wkdownload" until the end.
    constexpr std::size_t engine_suffix = sizeof ".wkdownload" - 1;
    // With a limit of 255 the suffix's 11 characters leave 244 for our name; a limit of 11 or less
    // gives 0 instead of wrapping round.
    const std::size_t room = name_max > engine_suffix ? name_max - engine_suffix : 0;
    std::string partial;
    // EEXIST keeps the loop going, and is what remains after 100 taken names. A chosen name that
    // is itself too long skips the loop.
    int error = std::strlen(base) > name_max ? ENAMETOOLONG : EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        char tag[9];
        std::snprintf(tag, sizeof tag, "%08x", g_random_int());
        gchar* path = g_build_filename(folder, partial_file_name(base, tag, room).c_str(), nullptr);
        struct stat status {};
        // lstat() counts a dangling symbolic link as taken too. ENOENT means that the name is free
        // and ends the loop with 0; another error ends it without a name.
        if (::lstat(path, &status) != 0) error = errno == ENOENT ? 0 : errno;
        if (error == 0) partial = path;
        g_free(path);
    }
    g_free(base);
    g_free(folder);
    // Set last, because the calls above may change it.
    errno = error;
    return partial;
}

void tell(WebKitDownload* download, const std::string& title, const std::optional<DownloadNotice>& notice)
{
    if (notice)
        tell(download, title, notice->failed ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO, notice->text, notice->detail);
}

// Deletes the partial file of a failed download and moves a complete one into place. If the move
// fails, the file is not deleted here, and the notice gets its partial name with the error.
void finish(WebKitDownload* download, const Saving& saving)
{
    DownloadEnd end{display_name(saving.chosen), saving.failure, std::nullopt, display_name(saving.partial), {}};
    if (saving.failure) {
        ::unlink(saving.partial.c_str());
    } else if (const auto placed = place_download(saving.partial, saving.chosen, saving.replace_confirmed)) {
        end.placed = display_name(*placed);
    } else {
        end.unplaced = g_strerror(placed.error());
    }
    tell(download, saving.title, download_notice(*saving.words, end));
}

// Both handlers share one Saving: the first notes the failure, the second acts on it.
void follow(WebKitDownload* download, const std::shared_ptr<Saving>& saving)
{
    glib::connect(download, "failed", [saving](WebKitDownload*, GError* error) { saving->failure = error->message; });
    // "finished" comes after "failed" too.
    glib::connect(download, "finished", [saving](WebKitDownload* download) { finish(download, *saving); });
}

// A dismissed dialog cancels the download without a notice. An accepted name that yields no
// partial name cancels it too, but the user is told why.
void answer(Guard& guard, WebKitDownload* download, GtkFileChooserNative* dialog, int response)
{
    gchar* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
    std::string partial = chosen ? partial_name_for(chosen) : std::string();
    if (partial.empty()) {
        const int error = errno;
        webkit_download_cancel(download);
        if (chosen)
            tell(download, std::string(guard.app.identity.name),
                 download_notice(dialog_words_of(guard.app), {display_name(chosen), g_strerror(error), std::nullopt, {}, {}}));
    } else {
        // The dialog asked before it let an existing name through.
        follow(download, std::make_shared<Saving>(Saving{chosen, partial, g_file_test(chosen, G_FILE_TEST_EXISTS) != FALSE,
                                                         std::string(guard.app.identity.name),
                                                         &dialog_words_of(guard.app), std::nullopt}));
        // The partial name was free when checked; if something has taken it since, the download is
        // to fail rather than overwrite it.
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, partial.c_str());
    }
    g_free(chosen);
    // The dialog goes once its answer is out; the download's reference with it.
    guard.save_dialog.reset();
}

void ask_where_to_save(Guard& guard, WebKitDownload* download, const char* suggested)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    GtkWidget* toplevel = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    auto owned = glib::Owned<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
        std::string(guard.app.identity.name).c_str(), GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
        GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
    GtkFileChooserNative* dialog = owned.get();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // answer() relies on this question when it counts an existing name as confirmed.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const std::string folder = download_folder();
    const std::string proposed = proposed_download_name(suggested ? suggested : "", file_name_max(folder));
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, proposed.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

    // The handler's own reference keeps the download alive while the user decides.
    glib::connect(dialog, "response", [guard = &guard, download = glib::Owned<WebKitDownload>::ref(download)](
                                          GtkNativeDialog* dialog, int response) {
        answer(*guard, download.get(), GTK_FILE_CHOOSER_NATIVE(dialog), response);
    });
    // No widget tree owns a native dialog: this reference keeps it alive and marks a question as
    // open.
    guard.save_dialog = std::move(owned);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

gboolean decide_destination(Guard& guard, WebKitDownload* download, const char* suggested)
{
    // One question at a time: a page cannot stack dialogs or slip a second
    // file in behind the first answer.
    if (guard.save_dialog || !admitted(guard, download))
        webkit_download_cancel(download);
    else
        ask_where_to_save(guard, download, suggested);
    return TRUE; // the engine's own choice would write without asking
}

} // namespace

// The engine's default saves every download unasked into the download folder
// (or home), replacing a file of the same name.
void guard_downloads(WebKitWebContext* context, const AppContext& app, const Views& views)
{
    // The closure owns the Guard for as long as the handler is connected; the handlers of single
    // downloads only borrow it.
    glib::connect(context, "download-started",
                  [guard = std::make_unique<Guard>(app, views)](WebKitWebContext*, WebKitDownload* download) {
                      glib::connect(download, "decide-destination",
                                    [guard = guard.get()](WebKitDownload* download, const char* suggested) {
                                        return decide_destination(*guard, download, suggested);
                                    });
                  });
}

} // namespace webshell
