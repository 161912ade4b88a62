#!/usr/bin/env bash
# scripts/check-includes on small trees: each wrong include, cycle or test
# hook fails the check, and the directions the layout allows pass.
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# case NAME EXPECTED(pass|fail) then FILE=TEXT pairs
case_() {
    local name=$1 expected=$2
    shift 2
    local tree="$tmp/$name"
    mkdir -p "$tree"
    for entry in "$@"; do
        local file=${entry%%=*} text=${entry#*=}
        mkdir -p "$tree/$(dirname "$file")"
        printf '%b\n' "$text" > "$tree/$file"
    done
    local got=pass
    "$check" "$tree" > "$tree.out" 2>&1 || got=fail
    if [[ $got != "$expected" ]]; then
        echo "FAIL $name: expected $expected, got $got"
        cat "$tree.out"
        failures=$((failures + 1))
    fi
}

case_ allowed pass \
    'platform/rtl/A.h=#pragma once' \
    'platform/ui/B.h=#include "platform/rtl/A.h"' \
    'host/data/C.h=#include "platform/ui/B.h"\n#include <QString>' \
    'library/D.h=#include "host/data/C.h"\n#include "server/CleanupStatements.h"' \
    'server/Identity.h=#pragma once' \
    'server/CleanupStatements.h=#pragma once' \
    'process/E.cpp=#include "library/D.h"\n#include "server/Identity.h"\n#include "ui_E.h"' \
    'module/F.cpp=#include "process/E.h"\n#include "server/Identity.h"' \
    'apps/x/main.cpp=#include "server/Registrar.h"\n#include "module/F.h"'
case_ platform_includes_server fail \
    'platform/rtl/A.h=#include "server/NmPrgseServer.h"'
case_ host_includes_library fail \
    'host/data/C.cpp=#include "library/UGnLibre.h"'
case_ host_includes_process fail \
    'host/forms/C.cpp=#include "process/UNmPrgse.h"'
case_ library_includes_the_server fail \
    'library/D.cpp=#include "server/NmPrgseServer.h"'
case_ library_includes_the_identity fail \
    'library/D.cpp=#include "server/Identity.h"'
case_ production_includes_a_test fail \
    'process/E.cpp=#include "tests/support/FaultPlan.h"'
case_ test_hook_in_the_server fail \
    'server/S.cpp=// FaultPlan armed here'
case_ cycle_between_units fail \
    'platform/rtl/A.h=#include "platform/ui/B.h"' \
    'platform/ui/B.h=#include "platform/rtl/A.h"'
case_ longer_cycle fail \
    'host/session/A.h=#include "host/data/B.h"' \
    'host/data/B.h=#include "host/forms/C.h"' \
    'host/forms/C.h=#include "host/session/A.h"'
case_ relative_include_inside_a_unit pass \
    'library/records/A.cpp=#include "A.h"' \
    'library/records/A.h=#pragma once'

exit $((failures > 0))
