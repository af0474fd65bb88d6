#!/usr/bin/env bash
# Runs the layering check over a small tree with known faults and compares
# what it reports with what it must report.
#   check-layers_test.sh CHECK_SCRIPT FIXTURE_DIR
set -u
check=$1
fixture=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  failed=1
}

# Every fault of the tree, and nothing else.
bash "$check" "$fixture/src" >"$work/out" 2>&1
rc=$?
[ "$rc" = 1 ] || fail "exit status $rc, expected 1"
grep -v '^[0-9]* layering violation' "$work/out" | LC_ALL=C sort >"$work/got"
LC_ALL=C sort >"$work/want" <<'WANT'
Files/Base/Base.h:5: #include "Files/Room/Room_Main.h": includes layer 6 (Files/Room) from layer 2 (Files/Base)
Files/Sound/Sound.cpp:1: #include "Files/Graphics/Graphics.h": a service includes another service (Files/Graphics)
Files/Sprite/Sprite_Main.cpp:4: #include "Files/Room/Room_Local.h": includes another folder's internals (Files/Room)
Files/Support/Linux/Support_FileM.cpp:1: #include "Files/Trundor/Trundor.h": includes layer 7 (Files/Trundor) from layer 3 (Files/Support)
WANT
diff -u "$work/want" "$work/got" || fail "the report differs from the expected one"
grep -q '^4 layering violation(s)$' "$work/out" || fail "no count line of 4 violations"

# An allowed violation is let through and counted; a stale entry is noted.
cat >"$work/allow" <<'ALLOW'
# comment lines and trailing comments are ignored
Files/Sound/Sound.cpp  Files/Graphics/Graphics.h   # being fixed
Files/Room/Room_Main.cpp  Files/Base/Gone.h
ALLOW
bash "$check" "$fixture/src" "$work/allow" >"$work/out2" 2>&1
grep -q 'Sound.cpp' "$work/out2" && fail "an allowed include was reported"
grep -q '^note: allow-list entry no longer needed: Files/Room/Room_Main.cpp Files/Base/Gone.h$' "$work/out2" ||
  fail "the stale allow-list entry was not noted"
grep -q '^3 layering violation(s)$' "$work/out2" || fail "expected 3 violations with the allow-list"

# A tree without faults passes; a missing tree is a usage error, not a pass.
mkdir -p "$work/clean/Files/Room" "$work/clean/Files/Base"
printf '#pragma once\n' >"$work/clean/Files/Base/Base.h"
printf '#include "Files/Base/Base.h"\n#include "Room_Local.h"\n' >"$work/clean/Files/Room/Room.cpp"
printf '#pragma once\n' >"$work/clean/Files/Room/Room_Local.h"
bash "$check" "$work/clean" >"$work/out3" 2>&1 || fail "a clean tree failed: $(cat "$work/out3")"
bash "$check" "$work/missing" >/dev/null 2>&1
[ $? = 2 ] || fail "a missing tree did not give the usage error"

if [ "$failed" != 0 ]; then
  echo "--- report over the fixture:"
  cat "$work/out"
  exit 1
fi
echo "layering check: all cases pass"
