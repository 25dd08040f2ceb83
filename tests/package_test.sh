#!/usr/bin/env bash
# Builds the Debian package with CPack and checks what it installs and
# what it depends on.
# Usage: package_test.sh BUILD_DIRECTORY
set -euo pipefail
build=$(realpath "$1")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quillmere ./usr/share/man/man1/quillmere.1.gz \
            ./usr/share/bash-completion/completions/quillmere ./usr/share/doc/quillmere/copyright; do
  grep -q " $path\$" <<< "$contents" || { echo "the package lacks $path"; echo "$contents"; exit 1; }
done
test "$(dpkg-deb -f "$deb" Package)" = quillmere
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quillmere/copyright | grep -q '^MIT License$' ||
  { echo "the copyright file does not give the MIT licence"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
grep -q quillmere-csv <<< "$contents" && { echo "the package holds quillmere-csv still"; exit 1; }
# The package shares the system's C++ runtime, as Debian's policy asks.
for library in libcsv3 libedit2 libutf8proc2 libstdc++6; do
  grep -q "$library" <<< "$depends" || { echo "Depends lacks $library: $depends"; exit 1; }
done
echo "$(basename "$deb"): Depends: $depends"
