#include "speech/speech_rate.hpp"

#include <algorithm>
#include <cmath>

namespace kelva {

std::string engine_rate_argument(float rate)
{
    // Single precision throughout: rates such as 1.135 land on the other side of .5 in double.
    const float clamped = std::clamp(rate, 0.1f, 2.0f);
    const float scaled = (clamped - 1.0f) * 100.0f;
    return std::to_string(static_cast<int>(std::round(scaled)));
}

} // namespace kelva
