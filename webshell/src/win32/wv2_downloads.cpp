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
    const bool posted = rules.main_queue.post([held, deferral, proposed, choose = rules.choose, owner = rules.owner] {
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
            StateChanged::make([partial, chosen = choice->path, replace = choice->replace_confirmed](
                                   ICoreWebView2DownloadOperation* download, IUnknown*) {
                COREWEBVIEW2_DOWNLOAD_STATE state{};
                download->get_State(&state);
                if (state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED)
                    place_download(partial, chosen, replace);
                else if (state == COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED)
                    DeleteFileW(partial.c_str());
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
