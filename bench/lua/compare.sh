#!/bin/sh
# vm_source_bench beside the same algorithms in Lua 5.4: workload, ours (ms),
# Lua (ms) and ours / Lua. The two programs run in turn, ROUNDS times (default
# 5), and each column keeps its best: on a shared machine the best of many
# alternated runs is the figure that moves least.
#
#   compare.sh [bench program] [rounds]
#
# The bench program's path defaults to the Release build's.
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../../build/rel/bench/vm_source_bench}"
rounds="${2:-5}"
ours="$(mktemp)"
lua="$(mktemp)"
trap 'rm -f "$ours" "$lua"' EXIT
k=0
while [ "$k" -lt "$rounds" ]; do
    "$bench" >>"$ours" || exit 1
    lua5.4 "$here/source.lua" >>"$lua" || exit 1
    k=$((k + 1))
done
printf '%-10s %10s %10s %7s\n' workload "ours ms" "Lua ms" ratio
awk 'function keep(t, k, v) { if (!(k in t) || v < t[k]) t[k] = v }
     NR == FNR { keep(lua, $1, $2); next }
     { keep(ours, $1, $2); if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
     END { for (i = 1; i <= n; i++) { w = order[i]; r = (w in lua && lua[w] > 0) ? ours[w] / lua[w] : 0;
           printf "%-10s %10.1f %10.1f %7.2f\n", w, ours[w], lua[w], r } }' "$lua" "$ours"
