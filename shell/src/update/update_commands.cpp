#include "update/update_commands.hpp"

#include "update/base64.hpp"
#include "update/installer_file.hpp"
#include "update/installer_launch.hpp"
#include "update/installer_name.hpp"
#include "update/path_text.hpp"
#include "update/progress.hpp"
#include "update/update_directory.hpp"
#include "update/update_errors.hpp"

#include <exception>

namespace kelva {
namespace {

void emit_progress(webshell::AppHandle& app, std::uint64_t received, std::uint64_t total)
{
    try {
        app.emit(update_progress_event, progress_payload(received, total));
    } catch (const std::exception&) {
        // The piece is stored; a listener's trouble must not undo that.
    }
}

std::expected<void, std::string> append_to_record(const DownloadRecord& record, std::string_view bytes)
{
    auto directory = UpdateDirectory::open(record.path.parent_path());
    if (!directory) return std::unexpected(directory.error().text);
    return append_to_file(*directory, path_text(record.path.filename()), record.file, bytes);
}

} // namespace

webshell::Outcome kelva_update_begin(DownloadSlot& slot, const std::string& filename, std::uint64_t total)
{
    auto name = clean_installer_name(filename);
    if (!name) return webshell::Outcome::error(name.error());
    auto directory = UpdateDirectory::prepare();
    if (!directory) return webshell::Outcome::error(directory.error().text);
    const auto created = create_empty_file(*directory, *name);
    if (!created) return webshell::Outcome::error(created.error());

    std::filesystem::path path = directory->path() / *name;
    const std::string reply = path_text(path);
    {
        std::lock_guard guard(slot.lock);
        slot.record = DownloadRecord{std::move(path), total, 0, *created};
    }
    return webshell::Outcome::result(reply);
}

webshell::Outcome kelva_update_chunk(webshell::AppHandle& app, DownloadSlot& slot, const std::string& data)
{
    const auto bytes = decode_base64(data);
    if (!bytes) return webshell::Outcome::error("bad base64");
    return kelva_update_chunk_bytes(app, slot, *bytes);
}

webshell::Outcome kelva_update_chunk_bytes(webshell::AppHandle& app, DownloadSlot& slot, std::string_view bytes)
{
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    {
        std::lock_guard guard(slot.lock);
        if (!slot.record) return webshell::Outcome::error(no_download);
        DownloadRecord& record = *slot.record;
        if (auto appended = append_to_record(record, bytes); !appended)
            return webshell::Outcome::error(appended.error());
        record.received += bytes.size();
        received = record.received;
        total = record.total;
    }
    emit_progress(app, received, total);
    return webshell::Outcome::result(received);
}

webshell::Outcome kelva_update_install(webshell::AppHandle& app, DownloadSlot& slot, std::chrono::milliseconds exit_delay)
{
    DownloadRecord record;
    {
        std::lock_guard guard(slot.lock);
        if (!slot.record) return webshell::Outcome::error(no_download);
        record = *slot.record;
    }

    auto directory = UpdateDirectory::open(record.path.parent_path());
    if (!directory) {
        // A directory that is simply gone means the file's size cannot be read.
        if (directory.error().problem == DirectoryProblem::os_error)
            return webshell::Outcome::error(incomplete_download);
        return webshell::Outcome::error(directory.error().text);
    }
    const auto size = installer_file_size(*directory, path_text(record.path.filename()), record.file);
    if (!size || *size == 0 || *size != record.received) return webshell::Outcome::error(incomplete_download);
    if (record.total != 0 && record.total != record.received) return webshell::Outcome::error("size mismatch");

    if (auto launched = launch_installer(*directory, record.path, record.file); !launched)
        return webshell::Outcome::error(launched.error());
    exit_after(app, exit_delay, 0);
    return webshell::Outcome::result(path_text(record.path));
}

} // namespace kelva
