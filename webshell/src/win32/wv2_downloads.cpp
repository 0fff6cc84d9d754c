#include "win32/wv2_downloads.hpp"

#include "core/download_name.hpp"
#include "core/download_origin.hpp"
#include "webshell/wide_text_win32.hpp"

#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <memory>

namespace webshell {
namespace {

using StateChanged = Callback<ICoreWebView2StateChangedEventHandler, IID_ICoreWebView2StateChangedEventHandler,
                              ICoreWebView2DownloadOperation*, IUnknown*>;

std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }
std::wstring name_of(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string source_of(ICoreWebView2* webview)
{
    LPWSTR uri = nullptr;
    if (FAILED(webview->get_Source(&uri))) return {};
    return narrow(take_com_string(uri));
}

std::string system_error_text(DWORD error)
{
    LPWSTR text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = length ? std::wstring(text, length) : L"Error " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    return narrow(message);
}

// The runtime gives a reason, not a text; these name its groups.
std::string interruption_text(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason)
{
    if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED &&
        reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_HASH_MISMATCH)
        return "The file could not be written";
    if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED &&
        reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST)
        return "The network failed";
    if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_FAILED &&
        reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_SERVER_CROSS_ORIGIN_REDIRECT)
        return "The server did not send the file";
    if (reason >= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED &&
        reason <= COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED)
        return "The download was stopped";
    return "The download was interrupted";
}

// The runtime's own download UI is hidden, so the user cannot take up an
// interrupted download: the binding resumes one the runtime can resume. Each
// resume asks the server for the rest again; a cause that comes back this
// often is no passing one, and without a bound a download that fails on every
// resume would go on for ever with no word to the user.
constexpr int resumes_per_download = 3;

// One download saved where the user chose, from the save dialog to its end.
struct Saving {
    std::wstring partial;
    std::wstring chosen;
    bool replace;
    int resumes_left = resumes_per_download;
    bool ended = false; // what the runtime reports after the end (a cancel's own) is no news
};

// Where the download went, and what the user is told of it. An interruption
// that is not a pause is resumed while it can be; otherwise the download is
// cancelled, so the runtime writes nothing more, and its partial file goes.
std::optional<DownloadNotice> follow_download(const DialogWords& words, ICoreWebView2DownloadOperation* download,
                                              Saving& saving)
{
    COREWEBVIEW2_DOWNLOAD_STATE state{};
    download->get_State(&state);
    if (saving.ended || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return std::nullopt;
    DownloadEnd end{narrow(name_of(saving.chosen)), std::nullopt, std::nullopt, narrow(name_of(saving.partial)), {}};
    if (state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED) {
        COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
        download->get_InterruptReason(&reason);
        if (reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED) return std::nullopt;
        BOOL can_resume = FALSE;
        download->get_CanResume(&can_resume);
        if (can_resume && saving.resumes_left > 0) {
            --saving.resumes_left;
            if (SUCCEEDED(download->Resume())) return std::nullopt;
        }
        saving.ended = true;
        download->Cancel();
        DeleteFileW(saving.partial.c_str());
        end.failure = interruption_text(reason);
    } else {
        saving.ended = true;
        if (const auto placed = place_download(saving.partial, saving.chosen, saving.replace))
            end.placed = narrow(name_of(*placed));
        else
            end.unplaced = system_error_text(placed.error());
    }
    return download_notice(words, end);
}

std::wstring partial_path_for(const std::wstring& chosen)
{
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08lx", static_cast<unsigned long>(GetTickCount64() ^ GetCurrentProcessId()));
    return folder_of(chosen) + wide(partial_file_name(narrow(name_of(chosen)), tag, usual_name_max));
}

} // namespace

std::optional<SaveChoice> ask_where_to_save(HWND owner, const std::wstring& proposed)
{
    ComPtr<IFileSaveDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                reinterpret_cast<void**>(dialog.GetAddressOf()))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_NOREADONLYRETURN);
    dialog->SetFileName(proposed.c_str());
    PWSTR downloads = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &downloads))) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(downloads, nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(folder.GetAddressOf()))))
            dialog->SetFolder(folder.Get());
    }
    CoTaskMemFree(downloads);
    if (FAILED(dialog->Show(owner))) return std::nullopt;
    ComPtr<IShellItem> item;
    PWSTR path = nullptr;
    if (FAILED(dialog->GetResult(&item)) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
    std::wstring chosen = take_com_string(path);
    // The dialog asked before it let an existing name through.
    return SaveChoice{chosen, exists(chosen)};
}

void show_download_notice(HWND owner, const std::string& title, const DownloadNotice& notice)
{
    const std::string text = notice.detail.empty() ? notice.text : notice.text + "\n\n" + notice.detail;
    MessageBoxW(IsWindow(owner) ? owner : nullptr, wide(text).c_str(), wide(title).c_str(),
                (notice.failed ? MB_ICONERROR : MB_ICONINFORMATION) | MB_OK);
}

std::expected<std::wstring, DWORD> place_download(const std::wstring& partial, const std::wstring& chosen, bool replace)
{
    if (replace) {
        if (MoveFileExW(partial.c_str(), chosen.c_str(), MOVEFILE_REPLACE_EXISTING)) return chosen;
        return std::unexpected(GetLastError());
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a taken name instead of replacing it.
    const std::string name = narrow(name_of(chosen));
    for (unsigned n = 0; n < 1000; ++n) {
        const std::wstring target = n == 0 ? chosen : folder_of(chosen) + wide(numbered_file_name(name, n, usual_name_max));
        if (MoveFileExW(partial.c_str(), target.c_str(), 0)) return target;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return std::unexpected(error);
    }
    return std::unexpected(static_cast<DWORD>(ERROR_FILE_EXISTS));
}

HRESULT start_download(const DownloadRules& rules, ICoreWebView2* webview, ICoreWebView2DownloadStartingEventArgs* args)
{
    const std::string initiator = origin_of_address(source_of(webview));
    if (!admits_page(rules.context.policy, rules.context.page_names.asset_origin(), {rules.window_label, initiator}))
        return args->put_Cancel(TRUE);

    LPWSTR suggested = nullptr;
    args->get_ResultFilePath(&suggested);
    const std::wstring proposed = wide(proposed_download_name(narrow(name_of(take_com_string(suggested)))));
    ComPtr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(&deferral))) return args->put_Cancel(TRUE);
    // The dialog runs after the event has returned, as the runtime asks of UI.
    ComPtr<ICoreWebView2DownloadStartingEventArgs> held(args);
    const bool posted = rules.main_queue.post([held, deferral, proposed, choose = rules.choose, owner = rules.owner,
                                               notify = rules.notify, &queue = rules.main_queue,
                                               title = std::string(rules.context.identity.name),
                                               words = &dialog_words_of(rules.context)] {
        const auto choice = choose(owner, proposed);
        ComPtr<ICoreWebView2DownloadOperation> operation;
        if (!choice || FAILED(held->get_DownloadOperation(&operation)) || !operation) {
            held->put_Cancel(TRUE);
            deferral->Complete();
            return;
        }
        const std::wstring partial = partial_path_for(choice->path);
        held->put_ResultFilePath(partial.c_str());
        held->put_Handled(TRUE);
        EventRegistrationToken token;
        operation->add_StateChanged(
            StateChanged::make([saving = std::make_shared<Saving>(Saving{partial, choice->path, choice->replace_confirmed}),
                                notify, &queue, owner, title, words](ICoreWebView2DownloadOperation* download, IUnknown*) {
                // The notice waits until the runtime's handler has returned.
                if (const auto notice = follow_download(*words, download, *saving))
                    queue.post([notify, owner, title, notice = *notice] { notify(owner, title, notice); });
                return S_OK;
            }).Get(),
            &token);
        deferral->Complete();
    });
    if (!posted) {
        args->put_Cancel(TRUE);
        deferral->Complete();
    }
    return S_OK;
}

} // namespace webshell
