/*
 * Zoom levels live in one small file that is read whole for each lookup and rewritten whole for
 * each change; no copy stays in memory between calls. A lookup finds the application's folder,
 * reads and parses the file there and picks one origin's level. A store reads the same way, sets
 * the one entry and moves a freshly written file over the old one. Neither reports failure: a
 * lookup falls back on the default zoom, a store just returns.
 */
#include "win32/w32_zoom_store.hpp"

#include "core/zoom_levels.hpp"
#include "win32/w32_user_data_folder.hpp"
#include "webshell/wide_text_win32.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace webshell {
namespace {

std::wstring levels_path(const std::wstring& folder) { return folder + L"\\" + wide(zoom_levels_file); }

// Nothing for a missing file, a link or anything larger than ours.
std::optional<std::string> read_levels_text(const std::wstring& path)
{
    // The reparse flag opens a link itself instead of its target, which is what lets the attribute
    // check below see and refuse it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    std::optional<std::string> text;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        GetFileSizeEx(file, &size) && size.QuadPart <= static_cast<LONGLONG>(largest_zoom_levels_file)) {
        std::string read(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        // An empty file gives empty text, not nullopt, without a read; a read that comes up short
        // leaves nullopt.
        if (read.empty() || (ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) &&
                             got == read.size()))
            text = std::move(read);
    }
    CloseHandle(file);
    return text;
}

ZoomLevels read_levels(const std::wstring& folder)
{
    const auto text = read_levels_text(levels_path(folder));
    return text ? parse_zoom_levels(*text) : ZoomLevels{};
}

// Written aside and moved over the file, so that a crash never leaves half of one.
void write_levels(const std::wstring& folder, const ZoomLevels& levels)
{
    const std::string text = format_zoom_levels(levels);
    const std::wstring path = levels_path(folder);
    // In the same folder as the target, so the move is a rename and not a copy across volumes.
    // CREATE_ALWAYS overwrites one left by an earlier run.
    const std::wstring temporary = path + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    // Flushed before the move, so that the final name is not given to data still waiting in the
    // cache.
    const bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size() && FlushFileBuffers(file);
    // Closed first: the handle shares nothing, so the move would fail while it is open.
    CloseHandle(file);
    if (!whole || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        DeleteFileW(temporary.c_str());
}

} // namespace

double stored_zoom(std::string_view identifier, std::string_view origin)
{
    const auto folder = application_folder(identifier);
    if (!folder || origin.empty()) return default_zoom;
    return zoom_of(read_levels(*folder), origin);
}

void store_zoom(std::string_view identifier, std::string_view origin, double level)
{
    const auto folder = application_folder(identifier);
    if (!folder || origin.empty()) return;
    // Creates the last folder of the path only; one that already exists is the usual case, not a
    // failure.
    if (!CreateDirectoryW(folder->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return;
    // The file is replaced whole, so the other origins' levels must be carried over.
    ZoomLevels levels = read_levels(*folder);
    levels.insert_or_assign(std::string(origin), level);
    write_levels(*folder, levels);
}

} // namespace webshell
