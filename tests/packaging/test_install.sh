#!/usr/bin/env bash
# test_install.sh SOURCE BUILD: installs the build tree into a staging
# folder, builds examples/other-module against it with CMAKE_PREFIX_PATH
# alone and runs it, then runs the batch demo from the staging folder with
# the build tree out of sight (a private mount hides it where the machine
# allows one; the staging folder is moved elsewhere in any case).
set -euo pipefail
src=$1 build=$2
# Outside both trees, which are hidden below.
work=$(mktemp -d /tmp/znm-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

cmake --install "$build" --prefix "$stage" --strip >/dev/null

# Nothing installed may name the build tree or the sources.
if grep -rlF -e "$build" -e "$src/" "$stage" --exclude='*.cmake' --exclude='*.md' --exclude='*.a'; then
    echo "installed files name the build or source tree (above)" >&2
    exit 1
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$src/examples/other-module" -B "$work/other" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/other" >/dev/null
[ "$(QT_QPA_PLATFORM=offscreen "$work/other/znm-otro" 1234.5 2>/dev/null)" = "1234,50" ]

# Relocated: an installed tree finds its parts relative to itself.
mv "$stage" "$work/moved"
cp "$src/tests/packaging/run_demo.sh" "$work/"
if unshare -m true 2>/dev/null; then
    unshare -m bash -c 'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && "$3" "$4" "$5"' \
      _ "$build" "$src" "$work/run_demo.sh" "$work/moved" "$work/demo"
else
    echo "no private mount here: the build tree stays visible, the tree is only moved"
    "$work/run_demo.sh" "$work/moved" "$work/demo"
fi
