// The icon every window shows: the 32x32 image first (the one a title bar
// takes), then the larger sizes, which switchers pick on HiDPI screens.

#include "gtk/gtk_window_icons.hpp"

namespace webshell {
namespace {

GdkPixbuf* pixbuf_of(const RgbaImage& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return nullptr;
    GBytes* bytes = g_bytes_new_static(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                  image.width * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

GdkPixbuf* pixbuf_of_png(std::span<const unsigned char> png)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    // Closed even after a failed write, or the loader complains.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

void set_default_window_icons(const AppContext& context)
{
    GList* icons = nullptr;
    if (GdkPixbuf* icon = pixbuf_of(context.window_icon)) icons = g_list_append(icons, icon);
    for (const auto png : context.larger_icons_png)
        if (GdkPixbuf* icon = pixbuf_of_png(png)) icons = g_list_append(icons, icon);
    if (icons) gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

} // namespace webshell
