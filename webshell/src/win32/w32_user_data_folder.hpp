#pragma once
// Where the web view keeps cookies, storage and zoom: the user's local
// application data, in a folder named by the application's identifier. Never
// beside the program, whose folder a user may not be able to write.

#include <expected>
#include <string>
#include <string_view>

namespace webshell {

// "<local application data>\<identifier>", where the layer keeps its own
// files; not created here. An error as for user_data_folder.
std::expected<std::wstring, std::string> application_folder(std::string_view identifier);

// "<local application data>\<identifier>\WebView2"; not created here (the
// runtime makes it when it starts). An error when the identifier cannot be one
// folder name or the system names no such folder.
std::expected<std::wstring, std::string> user_data_folder(std::string_view identifier);

} // namespace webshell
