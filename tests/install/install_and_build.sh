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
LD_LIBRARY_PATH="$libdir" "$scratch/host_pkgconfig"

"$cmake" -S "$source/find_package" -B "$scratch/find_package" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$scratch/find_package" >/dev/null
"$scratch/find_package/host"
