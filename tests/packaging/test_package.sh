#!/usr/bin/env bash
# test_package.sh SOURCE BUILD: makes the Debian packages of the build tree
# with CPack, checks them with lintian (no error allowed), unpacks them into
# a temporary root with dpkg-deb -x and runs znm-host --help and the batch
# demo from there.
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d /tmp/znm-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/packages/*.deb)
printf '%s\n' "${debs[@]##*/}"
for name in znmprgse_ znmprgse-dev_ znm-appserver_; do
    ls "$work"/packages/"$name"*.deb >/dev/null
done

lintian --no-tag-display-limit "${debs[@]}" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then
    echo "lintian reports errors" >&2
    exit 1
fi

for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$work/root"
done
bash "$src/tests/packaging/run_demo.sh" "$work/root/usr" "$work/demo"
# The server program starts far enough to refuse a settings file it cannot read.
set +e
"$work/root/usr/bin/znm-appserver" --config "$work/missing.ini" >"$work/appserver.log" 2>&1
status=$?
set -e
cat "$work/appserver.log"
[ "$status" -eq 2 ] || { echo "znm-appserver: exit $status, expected 2" >&2; exit 1; }
