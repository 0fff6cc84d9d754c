#pragma once

#include <string>

namespace kelva {

// The engine's "-r" value for a page rate (1.0 is normal speed): -90 to 100, in decimal.
std::string engine_rate_argument(float rate);

} // namespace kelva
