#!/bin/sh
# vm_source_bench beside the same algorithms in Lua 5.4: workload, ours (ms),
# Lua (ms) and ours / Lua. The bench program's path is the first argument
# (default: the Release build's).
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../../build/rel/bench/vm_source_bench}"
ours="$(mktemp)"
lua="$(mktemp)"
"$bench" >"$ours" || exit 1
lua5.4 "$here/source.lua" >"$lua" || exit 1
printf '%-10s %10s %10s %7s\n' workload "ours ms" "Lua ms" ratio
awk 'NR == FNR { lua[$1] = $2; next } { r = ($1 in lua && lua[$1] > 0) ? $2 / lua[$1] : 0;
     printf "%-10s %10.1f %10.1f %7.2f\n", $1, $2, lua[$1], r }' "$lua" "$ours"
rm -f "$ours" "$lua"
