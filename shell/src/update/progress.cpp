#include "update/progress.hpp"

#include <cmath>

namespace kelva {

int progress_percent(std::uint64_t received, std::uint64_t total)
{
    if (total == 0) return -1;
    // std::round takes halves away from zero: 12.5 -> 13.
    const double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
    return percent > 100.0 ? 100 : static_cast<int>(percent);
}

webshell::Json progress_payload(std::uint64_t received, std::uint64_t total)
{
    webshell::Json payload = webshell::Json::object();
    payload["received"] = received;
    payload["total"] = total;
    payload["percent"] = progress_percent(received, total);
    return payload;
}

} // namespace kelva
