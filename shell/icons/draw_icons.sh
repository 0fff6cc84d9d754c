#!/bin/sh
# Draws the application icons: a deep-teal rounded square with a white "K"
# made of three round-capped strokes (no font). Run by hand; the build only
# reads the files it leaves here.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/install-packages" imagemagick python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The master is drawn large so that every size is a clean downscale.
convert -size 1024x1024 xc:none \
  -fill '#0b5560' -draw 'roundrectangle 40,40 983,983 210,210' \
  -fill '#0f6b78' -draw 'roundrectangle 40,40 983,900 210,210' \
  -fill none -stroke white -strokewidth 128 \
  -draw 'stroke-linecap round stroke-linejoin round line 372,254 372,710' \
  -draw 'stroke-linecap round stroke-linejoin round polyline 664,254 412,498 664,710' \
  "$work/master.png"

size_png() { # size output
  convert "$work/master.png" -filter Lanczos -resize "$1x$1" -strip \
    -define png:exclude-chunks=date,time "PNG32:$2"
}

size_png 32 "$here/32x32.png"
size_png 128 "$here/128x128.png"
size_png 256 "$here/128x128@2x.png"
size_png 512 "$here/icon.png"
for size in 32 16 24 48 64 256; do size_png "$size" "$work/ico-$size.png"; done

# The .ico is assembled by hand: the images must stay PNG-compressed and in this order.
python3 - "$work" "$here/icon.ico" <<'PY'
import struct, sys
work, out = sys.argv[1], sys.argv[2]
sizes = [32, 16, 24, 48, 64, 256]
images = [open(f"{work}/ico-{s}.png", "rb").read() for s in sizes]
offset = 6 + 16 * len(images)
directory = b""
for size, data in zip(sizes, images):
    edge = 0 if size == 256 else size
    directory += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open(out, "wb") as f:
    f.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(images))

# Read the directory back and check every image against it.
blob = open(out, "rb").read()
reserved, kind, count = struct.unpack_from("<HHH", blob, 0)
assert (reserved, kind, count) == (0, 1, len(sizes)), "bad icon header"
for i, size in enumerate(sizes):
    w, h, _, _, planes, bits, length, at = struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i)
    assert (w or 256, h or 256, planes, bits) == (size, size, 1, 32), f"entry {i}"
    png = blob[at:at + length]
    assert png[:8] == b"\x89PNG\r\n\x1a\n", f"entry {i} is not PNG"
    pw, ph, depth, colour = struct.unpack_from(">IIBB", png, 16)
    assert (pw, ph, depth, colour) == (size, size, 8, 6), f"entry {i} is not {size}x{size} 8-bit RGBA"
    print(f"icon.ico image {i}: {size}x{size} PNG RGBA, {length} bytes")
PY
