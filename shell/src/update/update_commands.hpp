#pragma once
// The self-update commands: receive an installer in pieces, then start it.

#include "update/delayed_exit.hpp"
#include "update/download_slot.hpp"
#include "webshell/app_handle.hpp"
#include "webshell/outcome.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelva {

// Creates the empty installer file and starts a new download record; answers its path.
webshell::Outcome kelva_update_begin(DownloadSlot& slot, const std::string& filename, std::uint64_t total);

// Appends one Base64 piece, emits the progress event; answers the bytes received so far.
webshell::Outcome kelva_update_chunk(webshell::AppHandle& app, DownloadSlot& slot, const std::string& data);

// The same for a piece that arrived decoded.
webshell::Outcome kelva_update_chunk_bytes(webshell::AppHandle& app, DownloadSlot& slot, std::string_view bytes);

// Checks the finished file, starts it and schedules the exit after `exit_delay`
// (shorter only in tests); answers its path.
webshell::Outcome kelva_update_install(webshell::AppHandle& app, DownloadSlot& slot,
                                       std::chrono::milliseconds exit_delay = handoff_exit_delay);

} // namespace kelva
