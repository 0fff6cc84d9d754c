#pragma once
// How a window and its one web view are built.

#include <optional>
#include <string>
#include <vector>

namespace webshell {

struct WindowContent {
    enum class Kind { external, asset };
    Kind kind;
    std::string address; // an absolute URL, or an asset path such as "index.html"
};

struct Size {
    int width;
    int height;
};

struct WindowOptions {
    std::string label;
    std::string webview_label;
    WindowContent content;
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    bool maximized = false;
    // Shown before the first paint and behind the shell's own pages ("#rrggbb").
    std::string background = "#ffffff";
    // Run in the top frame of every document, before the document's own scripts.
    std::vector<std::string> top_frame_scripts;
};

} // namespace webshell
