#pragma once
// The environment options the binding hands to the runtime, as our own COM
// objects (the vendor's helper header needs a library mingw lacks): the
// application's custom schemes, each with the origins allowed to reach it.

#include "win32/wv2_com.hpp"

#include <string>
#include <vector>

namespace webshell {

struct SchemeRegistration {
    std::wstring scheme;
    std::vector<std::wstring> allowed_origins; // "*" and "?" wildcards, as the runtime reads them
};

// The options object, holding one registration per entry of `schemes`, each
// secure and with an authority component (<scheme>://localhost/...).
// `target_version` is the runtime version the SDK was made for.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::vector<SchemeRegistration> schemes,
                                                                 std::wstring target_version);

} // namespace webshell
