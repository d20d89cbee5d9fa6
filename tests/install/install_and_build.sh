#!/usr/bin/env bash
# Usage: install_and_build.sh BUILD_DIR SOURCE_DIR SCRATCH_DIR C_COMPILER CMAKE
set -euo pipefail
build=$1 source=$2 scratch=$3 cc=$4 cmake=$5
rm -rf "$scratch"
prefix="$scratch/prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# The starter effect scripts come with the library.
for folder in backgrounds patterns grit; do
  count=$(find "$prefix/share/pollux/effects/$folder" -name '*.effect' | wc -l)
  [ "$count" -ge 4 ] || { echo "only $count effect scripts installed in $folder" >&2; exit 1; }
done

pc_dir=$(dirname "$(find "$prefix" -name pollux.pc | head -n 1)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs pollux)
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir pollux)
"$cc" -std=c99 -o "$scratch/host_pkgconfig" "$source/host.c" $flags
# The plug-in header and the example plug-ins come with the library, and a plug-in builds against
# the installed header alone.
test -f "$prefix/include/pollux_plugin.h"
for plugin in invert sepia; do test -f "$libdir/pollux/plugins/$plugin.so"; done
"$cc" -std=c99 -Wall -Werror -shared -fPIC -I"$prefix/include" -o "$scratch/invert_again.so" "$source/../../plugins/invert/invert.c"
LD_LIBRARY_PATH="$libdir" "$scratch/host_pkgconfig"

"$cmake" -S "$source/find_package" -B "$scratch/find_package" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$scratch/find_package" >/dev/null
"$scratch/find_package/host"

# The installed example scripts run through the installed command: a 2 x 2 BMP inverted, a paint
# script recorded under the start directory, and a failing script gives exit code 1.
lua_dir="$prefix/share/pollux/lua"
for example in invert sepia gradient_map checker_pattern record_spiral; do test -f "$lua_dir/$example.lua"; done
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\x10\x20\x30\x40\x50\x60\0\0\x70\x80\x90\xa0\xb0\xc0\0\0' > "$scratch/in.bmp"
LD_LIBRARY_PATH="$libdir" "$prefix/bin/pollux" lua "$lua_dir/invert.lua" "$scratch/in.bmp" "$scratch/inverted.png" >/dev/null
test -s "$scratch/inverted.png"
mkdir -p "$scratch/scripts"
LD_LIBRARY_PATH="$libdir" "$prefix/bin/pollux" lua "$lua_dir/record_spiral.lua" "$scratch/in.bmp" "$scratch/spiral.png" --start-dir "$scratch" >/dev/null
tail -c 11 "$scratch/scripts/luapaint.srp" | od -c | grep -q 'S   c   r   i   p   t   E   n   d  \\r  \\n'
printf 'error("on purpose")\n' > "$scratch/fails.lua"
status=0
LD_LIBRARY_PATH="$libdir" "$prefix/bin/pollux" lua "$scratch/fails.lua" "$scratch/in.bmp" "$scratch/never.png" 2>/dev/null || status=$?
test "$status" -eq 1 && test ! -e "$scratch/never.png"
