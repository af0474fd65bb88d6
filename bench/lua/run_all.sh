#!/bin/sh
# The same workloads in Lua 5.4, for comparison with vm_bench.
cd "$(dirname "$0")" && for f in fib loop string array instance; do lua5.4 "$f.lua"; done
