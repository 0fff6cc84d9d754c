#!/bin/sh
# Makes, on the Linux side, update directories that Wine cannot make itself:
# a symbolic link, a foreign owner (only as root) and a world-writable mode.
set -eu
root="$1"
rm -rf "$root"
mkdir -p "$root/linked" "$root/elsewhere" "$root/foreign/kelva-update" "$root/other-writable/kelva-update"
ln -s "$root/elsewhere" "$root/linked/kelva-update"
chmod 0700 "$root/foreign/kelva-update"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$root/foreign/kelva-update"
else
  rm -rf "$root/foreign"
fi
chmod 0777 "$root/other-writable/kelva-update"
