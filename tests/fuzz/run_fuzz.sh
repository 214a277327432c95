#!/usr/bin/env bash
# Runs one libFuzzer target on a scratch copy of its checked-in corpus, so fresh
# inputs and crash reproducers land in the build tree, never in the sources.
# Usage: run_fuzz.sh TARGET CORPUS SCRATCH [libFuzzer flags...]
set -euo pipefail
target=$1
corpus=$2
scratch=$3
shift 3

rm -rf "$scratch"
mkdir -p "$scratch/inputs" "$scratch/artifacts"
# A target may have no seeds yet; it then starts from nothing.
if [ -d "$corpus" ]; then
  cp -R "$corpus"/. "$scratch/inputs/"
fi

# libFuzzer exits non-zero on a crash, a leak, a timeout or an invariant abort.
exec "$target" "$scratch/inputs" -artifact_prefix="$scratch/artifacts/" \
  -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$@"
