#pragma once
// Downloads with the Linux rules: refused from pages the policy does not
// admit in the view's window, saved only where the user chose in the save
// dialog (which asks before replacing a file), written under a hidden
// temporary name beside it until complete, then moved there, never over a
// file the user did not agree to replace. A paused download keeps its
// partial file; another interruption the runtime can resume is resumed a few
// times; past that, or when it cannot be, the download is cancelled, its
// partial file removed and the user told.
//
// The runtime does not say which frame started a download: the view's top
// document is judged, so a frame of another origin inside an admitted page
// is judged as that page.

#include "core/download_notice.hpp"
#include "core/main_queue.hpp"
#include "win32/wv2_com.hpp"

#include "webshell/app_context.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace webshell {

struct SaveChoice {
    std::wstring path;
    bool replace_confirmed; // the file existed and the user agreed to replace it
};

// Asks where to save a file proposed as `proposed`; nullopt when the user declined.
using SaveChooser = std::function<std::optional<SaveChoice>(HWND owner, const std::wstring& proposed)>;

// The system's save dialog, in the user's Downloads folder.
std::optional<SaveChoice> ask_where_to_save(HWND owner, const std::wstring& proposed);

// Tells the user how a download ended, over `owner`.
using DownloadNotifier = std::function<void(HWND owner, const std::string& title, const DownloadNotice& notice)>;

// A message box. It runs from the main queue, never inside the runtime's
// event handler; its loop goes on dispatching the thread's messages, so the
// other windows and the queue's later tasks keep running while it is open.
void show_download_notice(HWND owner, const std::string& title, const DownloadNotice& notice);

// Moves the finished `partial` to `chosen`, or, when that name is taken and
// replacing it was not agreed, to the first free "name (n).ext" beside it.
// The path it went to, or the system's error (`partial` then stays).
std::expected<std::wstring, DWORD> place_download(const std::wstring& partial, const std::wstring& chosen, bool replace);

struct DownloadRules {
    const AppContext& context;
    MainQueue& main_queue;
    std::string window_label;
    HWND owner;
    SaveChooser choose = ask_where_to_save;
    DownloadNotifier notify = show_download_notice;
};

// Handles the runtime's DownloadStarting event of `webview`.
HRESULT start_download(const DownloadRules& rules, ICoreWebView2* webview, ICoreWebView2DownloadStartingEventArgs* args);

} // namespace webshell
