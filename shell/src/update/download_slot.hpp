#pragma once
// The download slot: the download record under way, if any, behind its lock;
// shared by the update commands.

#include "update/file_identity.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace kelva {

struct DownloadRecord {
    std::filesystem::path path;
    std::uint64_t total = 0;    // announced size; 0 when the page announced none
    std::uint64_t received = 0; // decoded bytes appended since begin
    FileIdentity file;          // the file that begin created at `path`
};

struct DownloadSlot {
    std::mutex lock;
    std::optional<DownloadRecord> record;
};

} // namespace kelva
