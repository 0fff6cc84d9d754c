// The icon every window shows: the 32x32 image first (the one a title bar
// takes), then the larger sizes, which switchers pick on HiDPI screens.

#include "gtk/gtk_window_icons.hpp"

#include "glib/glib_owned.hpp"

#include <vector>

namespace webshell {
namespace {

using Pixbuf = glib::Owned<GdkPixbuf>;

Pixbuf pixbuf_of(const RgbaImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return {};
    const auto bytes = glib::Owned<GBytes>::adopt(g_bytes_new_static(image.pixels.data(), image.pixels.size()));
    return Pixbuf::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                   image.width * 4));
}

Pixbuf pixbuf_of_png(std::span<const unsigned char> png)
{
    const auto loader = glib::Owned<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return {};
    const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr);
    // Closed even after a failed write, or the loader complains.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    return written && closed ? Pixbuf::ref(gdk_pixbuf_loader_get_pixbuf(loader.get())) : Pixbuf();
}

} // namespace

void set_default_window_icons(const AppContext& context)
{
    std::vector<Pixbuf> owned;
    if (auto icon = pixbuf_of(context.window_icon)) owned.push_back(std::move(icon));
    for (const auto png : context.larger_icons_png)
        if (auto icon = pixbuf_of_png(png)) owned.push_back(std::move(icon));
    // GTK takes its own references.
    GList* icons = nullptr;
    for (const auto& icon : owned) icons = g_list_append(icons, icon.get());
    if (icons) gtk_window_set_default_icon_list(icons);
    g_list_free(icons);
}

} // namespace webshell
