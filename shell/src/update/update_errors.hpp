#pragma once
// The update commands' own refusal texts, shared by the checks that give them.

namespace kelva {

inline constexpr const char* no_download = "no download in progress";
inline constexpr const char* incomplete_download = "incomplete download";

} // namespace kelva
