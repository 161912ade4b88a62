#!/usr/bin/env bash
# run-one.sh FUZZER SEEDS CORPUS SECONDS: fuzzes from the seeds into a
# corpus folder of the build tree for a fixed time; any crash, leak,
# sanitizer report or input slower than a second fails.
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
mkdir -p "$corpus" "$corpus.crashes"
exec "$fuzzer" -max_total_time="$seconds" -timeout=1 -max_len=65536 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$corpus.crashes/" "$corpus" "$seeds"
