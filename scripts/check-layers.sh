#!/usr/bin/env bash
# Checks that the sources form layers: no file includes a header of a higher
# layer, a service of layer 5 includes no other service, and no folder
# includes another folder's *_Local.h.
#
#   scripts/check-layers.sh SRC_DIR [ALLOW_LIST]
#
# Layers, bottom to top:
#   1 Platform, Files/Platform         foundation: memory manager, containers
#   2 Files/Base                       console, exit seam, byte reader, text helpers
#   3 Files/Support                    streams, files, data structures
#   4 Files/GameFile                   framing, chunk helpers, header, room order
#   5 Host/*, Files/Graphics, Files/Sound, Files/Physics, Files/Particle, Files/Font
#                                      services: each includes layers 1-4, Host and itself;
#                                      Files/Particle and Files/Font draw through Files/Graphics too
#   6 every other Files/<Module>       the game world; its modules use each other
#   7 Files/Trundor, Vantaloom.cpp     the entry
#
# ALLOW_LIST names violations being fixed elsewhere, one a line:
#   <file relative to SRC_DIR> <included path as written>   # why
# Prints each violation as "file:line: ..." and exits 1 when any is not allowed.
# Plain bash and POSIX awk, so it runs wherever the build does.
set -eu

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 SRC_DIR [ALLOW_LIST]" >&2
  exit 2
fi
src=$(cd "$1" && pwd)
allow=${2:-/dev/null}
if [ ! -r "$allow" ]; then
  echo "$0: cannot read the allow-list $allow" >&2
  exit 2
fi

# Every include of a project header: "file<TAB>line<TAB>included path".
list_includes() {
  (cd "$src" && find . \( -name '*.cpp' -o -name '*.h' \) -type f | sed 's|^\./||' | LC_ALL=C sort |
    while IFS= read -r f; do
      awk -v f="$f" '
        /^[ \t]*#[ \t]*include[ \t]*"/ {
          s = $0
          sub(/^[^"]*"/, "", s)
          sub(/".*$/, "", s)
          printf "%s\t%d\t%s\n", f, FNR, s
        }' "$f"
    done)
}

list_includes | awk -F '\t' -v src="$src" -v allowfile="$allow" '
  # The module a path belongs to: Files/X (its Linux/ twins included), Host/X,
  # Platform, or the entry file itself.
  function module(p,    n, a) {
    n = split(p, a, "/")
    if (a[1] == "Files" && n >= 3) return "Files/" a[2]
    if (a[1] == "Host" && n >= 3) return "Host/" a[2]
    if (a[1] == "Platform") return "Platform"
    return p
  }
  function layer(m) {
    if (m == "Platform" || m == "Files/Platform") return 1
    if (m == "Files/Base") return 2
    if (m == "Files/Support") return 3
    if (m == "Files/GameFile") return 4
    if (m ~ /^Host\// || m == "Files/Graphics" || m == "Files/Sound" || m == "Files/Physics" ||
        m == "Files/Particle" || m == "Files/Font") return 5
    if (m == "Files/Trundor" || m == "Vantaloom.cpp") return 7
    if (m ~ /^Files\//) return 6
    return 0
  }
  function exists(p,    line, r) {
    if (p in seen) return seen[p]
    r = (getline line < (src "/" p)) >= 0
    close(src "/" p)
    seen[p] = r
    return r
  }
  # Resolves "X" the way the compiler does here: beside the including file
  # first, then from the source root.
  function resolve(file, inc,    dir) {
    dir = file
    if (dir ~ /\//) sub(/\/[^\/]*$/, "", dir); else dir = ""
    if (dir != "" && exists(dir "/" inc)) return normal(dir "/" inc)
    if (exists(inc)) return normal(inc)
    return ""
  }
  function normal(p,    n, a, i, out, k, st) {
    n = split(p, a, "/")
    k = 0
    for (i = 1; i <= n; i++) {
      if (a[i] == "." || a[i] == "") continue
      if (a[i] == ".." && k > 0) { k--; continue }
      st[++k] = a[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out (i > 1 ? "/" : "") st[i]
    return out
  }
  BEGIN {
    while ((getline line < allowfile) > 0) {
      sub(/#.*/, "", line)
      n = split(line, w, /[ \t]+/)
      j = 0
      for (i = 1; i <= n; i++) if (w[i] != "") ww[++j] = w[i]
      if (j >= 2) { allowed[ww[1] "\t" ww[2]] = 1; used[ww[1] "\t" ww[2]] = 0 }
    }
    close(allowfile)
    bad = 0
    known = 0
  }
  {
    file = $1; ln = $2; inc = $3
    target = resolve(file, inc)
    if (target == "") next  # not a project header (a generated or system one)
    fm = module(file); tm = module(target)
    if (fm == tm) next
    fl = layer(fm); tl = layer(tm)
    why = ""
    base = target; sub(/^.*\//, "", base)
    if (base ~ /_Local\.h$/)
      why = "includes another folder'\''s internals (" tm ")"
    else if (tl > fl)
      why = "includes layer " tl " (" tm ") from layer " fl " (" fm ")"
    else if (fl == 5 && tl == 5 && tm !~ /^Host\// && !((fm == "Files/Particle" || fm == "Files/Font") && tm == "Files/Graphics"))
      why = "a service includes another service (" tm ")"
    if (why == "") next
    key = file "\t" inc
    if (key in allowed) { used[key] = 1; known++; next }
    printf "%s:%d: #include \"%s\": %s\n", file, ln, inc, why
    bad++
  }
  END {
    for (k in used)
      if (!used[k]) {
        split(k, p, "\t")
        printf "note: allow-list entry no longer needed: %s %s\n", p[1], p[2]
      }
    if (known) printf "note: %d allowed violation(s) still to fix (see the allow-list)\n", known
    if (bad) { printf "%d layering violation(s)\n", bad; exit 1 }
  }'
