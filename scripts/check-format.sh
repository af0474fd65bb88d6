#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it,
# naming each such file; `make format` rewrites them.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top" || exit 2
fmt=${CLANG_FORMAT:-clang-format}
if ! command -v "$fmt" >/dev/null 2>&1; then
    echo "check-format: $fmt not found (scripts/install-deps.sh installs it)"
    exit 1
fi
files=$(find src tests bench tools fuzz \( -name '*.cpp' -o -name '*.h' \) -not -path 'fuzz/corpus/*' | sort)
[ -n "$files" ] || { echo "check-format: no sources found under $top"; exit 2; }
out=$(echo "$files" | xargs "$fmt" --dry-run --Werror 2>&1)
if [ -n "$out" ]; then
    echo "$out" | grep -o '^[^:]*\.\(cpp\|h\):' | sort -u | sed 's/:$//; s/^/not formatted: /'
    echo "check-format: run 'make format'"
    exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files formatted"
