#pragma once
// Which file a name stood for when it was made: a later open of the same name
// must find that file again, not one put in its place.

#include <cstdint>

namespace kelva {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

} // namespace kelva
