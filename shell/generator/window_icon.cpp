#include "window_icon.hpp"

#include "generator_error.hpp"
#include "text_file.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kelva::tools {
namespace {

constexpr std::size_t header_size = 6;
constexpr std::size_t entry_size = 16;
constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";

unsigned u16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t u32(std::string_view bytes, std::size_t at)
{
    return u16(bytes, at) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// A directory entry writes 256 as 0.
int dimension(std::string_view bytes, std::size_t at)
{
    const int value = static_cast<unsigned char>(bytes[at]);
    return value == 0 ? 256 : value;
}

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

std::string rgba_pixels(GdkPixbuf* pixbuf)
{
    std::unique_ptr<GdkPixbuf, Unref> rgba(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
    const int width = gdk_pixbuf_get_width(rgba.get());
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(rgba.get()));
    std::string out;
    for (int row = 0; row < gdk_pixbuf_get_height(rgba.get()); ++row)
        out.append(pixels + static_cast<std::ptrdiff_t>(row) * stride, static_cast<std::size_t>(width) * 4);
    return out;
}

// Width and height from the IHDR chunk, which a PNG file must start with.
std::pair<std::uint32_t, std::uint32_t> png_size(std::string_view bytes)
{
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

} // namespace

std::vector<std::string> larger_window_icons(const std::vector<std::filesystem::path>& pngs)
{
    std::vector<std::string> out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes{{window_icon_size, window_icon_size}};
    for (const auto& png : pngs) {
        std::string bytes = read_file(png);
        if (bytes.size() < 24 || !std::string_view(bytes).starts_with(png_signature) || bytes.substr(12, 4) != "IHDR")
            throw GeneratorError(png.string(), "header", "not a PNG file");
        const auto size = png_size(bytes);
        if (std::ranges::find(sizes, size) != sizes.end()) continue;
        sizes.push_back(size);
        out.push_back(std::move(bytes));
    }
    return out;
}

std::string decode_window_icon(const std::filesystem::path& ico)
{
    const std::string file = ico.string();
    const std::string bytes = read_file(ico);
    const auto fail = [&](std::string_view key, std::string_view problem) { throw GeneratorError(file, key, problem); };

    if (bytes.size() < header_size) fail("header", "shorter than the 6-byte icon header");
    if (u16(bytes, 0) != 0 || u16(bytes, 2) != 1) fail("header", "not an icon file (reserved 0, type 1)");
    const std::size_t count = u16(bytes, 4);
    if (count == 0) fail("header", "holds no image");
    if (bytes.size() < header_size + count * entry_size) fail("header", "directory runs past the end of the file");

    const int width = dimension(bytes, header_size);
    const int height = dimension(bytes, header_size + 1);
    const std::size_t length = u32(bytes, header_size + 8);
    const std::size_t offset = u32(bytes, header_size + 12);
    if (offset < header_size + count * entry_size || offset > bytes.size() || length > bytes.size() - offset)
        fail("first image", "data lies outside the file");
    if (width != window_icon_size || height != window_icon_size)
        fail("first image", "is " + std::to_string(width) + "x" + std::to_string(height) + ", expected 32x32");
    const std::string_view image = std::string_view(bytes).substr(offset, length);
    if (!image.starts_with(png_signature)) fail("first image", "not PNG-compressed");

    std::unique_ptr<GdkPixbufLoader, Unref> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) fail("first image", "no PNG decoder available");
    GError* error = nullptr;
    const bool written =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(image.data()), image.size(), &error);
    // A loader must be closed even after a failed write, or it complains on stderr.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!written || !closed || !pixbuf) {
        const std::string reason = error ? error->message : "no image";
        g_clear_error(&error);
        fail("first image", "PNG does not decode: " + reason);
    }
    if (gdk_pixbuf_get_width(pixbuf) != window_icon_size || gdk_pixbuf_get_height(pixbuf) != window_icon_size ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        fail("first image", "the PNG inside is not 32x32 with 8 bits per sample");
    return rgba_pixels(pixbuf);
}

} // namespace kelva::tools
