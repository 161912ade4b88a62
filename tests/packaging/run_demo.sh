#!/usr/bin/env bash
# run_demo.sh PREFIX WORKDIR: the batch demo from an installed tree. Makes
# the demo database with PREFIX/bin/znm-demodb, runs year 2026 from
# sequence 1 to 2 (finished) and again (refused, exit 2), with nothing but
# the installed files: no library path, no module path.
set -euo pipefail
prefix=$1 work=$2
mkdir -p "$work"
rm -f "$work/demo.sqlite"
unset LD_LIBRARY_PATH
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$work/run"
"$prefix/bin/znm-host" --help | grep -q -- "--year"
"$prefix/bin/znm-demodb" --driver SQLite --database "$work/demo.sqlite"
cat >"$work/host.ini" <<INI
[Database]
Driver=SQLite
Database=$work/demo.sqlite
[Session]
Company=1
User=ANA
SessionID=1
INI
out=$("$prefix/bin/znm-host" --config "$work/host.ini" --year 2026 --from 1 --to 2 2>&1)
echo "$out"
grep -q "Proceso Terminado Exitosamente" <<<"$out"
set +e
again=$("$prefix/bin/znm-host" --config "$work/host.ini" --year 2026 --from 1 --to 2 2>&1)
status=$?
set -e
echo "$again"
[ "$status" -eq 2 ] || { echo "second run: exit $status, expected 2" >&2; exit 1; }
grep -q "Ya Existe Ese Secuencial para el Año Seleccionado" <<<"$again"
