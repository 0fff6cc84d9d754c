#pragma once
// The words of the layer's own dialogs and menu items, neutral English; GTK's
// mnemonic marks ("_") included. (The questions themselves are built where
// their subject lives: permission_question.)

#include <string_view>

namespace webshell {

inline constexpr std::string_view permission_allow_label = "_Allow";
inline constexpr std::string_view permission_deny_label = "_Don't Allow";
inline constexpr std::string_view undo_label = "_Undo";
inline constexpr std::string_view redo_label = "_Redo";

} // namespace webshell
