#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# kestrova-cli's -o files on failure: the earlier file is kept, nothing is left behind.
# Usage: cli_whole_file_output.sh KESTROVA_CLI DEMO_KSS
cli=$1 demo=$2
work=$(mktemp -d) || exit 1
trap 'umount "$work/small" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# $1 = the file, the rest = the command; expects exit 1, the old text kept, no other file.
expect_kept() {
  file=$1; shift
  printf 'old\n' > "$file"
  "$@" > "$work/out.txt" 2> "$work/err.txt"
  code=$?
  [ $code -eq 1 ] || fail "$*: exit $code, not 1"
  [ "$(cat "$file")" = old ] || fail "$*: the earlier $file was replaced"
  [ "$(ls -A "$(dirname "$file")" | grep -c '\.tmp$')" -eq 0 ] || fail "$*: temporary file left"
}

for command in "csv" "csv --plain" "tlm" "kiss"; do
  # A missing input fails the run: the earlier table stays.
  expect_kept "$work/out" "$cli" $command -o "$work/out" "$work/missing.kss"
  grep -q "missing.kss" "$work/err.txt" || fail "$command: the missing input is not named"
  # A write that fails half-way (a file-size limit stands in for a full disk).
  expect_kept "$work/out" sh -c "trap '' XFSZ; ulimit -f 2; exec \"\$@\"" sh \
    "$cli" $command -o "$work/out" "$demo" "$demo" "$demo"
  grep -q "cannot write $work/out: File too large" "$work/err.txt" ||
    fail "$command: no reason given: $(cat "$work/err.txt")"
done

# The disk really full, where a small file system can be mounted (as root).
mkdir "$work/small"
if mount -t tmpfs -o size=16k tmpfs "$work/small" 2>/dev/null; then
  expect_kept "$work/small/out.kss" "$cli" kiss -o "$work/small/out.kss" "$demo"
  grep -q "No space left on device" "$work/err.txt" || fail "full disk: $(cat "$work/err.txt")"
  umount "$work/small"
else
  echo "no tmpfs could be mounted: the full-disk case ran with a file-size limit only"
fi

# A device is written in place, never replaced; /dev/full says why it fails.
"$cli" csv -o /dev/null "$demo" || fail "csv -o /dev/null failed"
[ -c /dev/null ] || fail "/dev/null is no longer a device"
"$cli" csv -o /dev/full "$demo" 2> "$work/err.txt" && fail "csv -o /dev/full succeeded"
grep -q "No space left on device" "$work/err.txt" || fail "/dev/full: $(cat "$work/err.txt")"

# An output that is also the input: read whole before it is replaced.
cp "$demo" "$work/d.kss"
"$cli" kiss -o "$work/d.kss" "$work/d.kss" || fail "kiss -o d.kss d.kss failed"
"$cli" summary "$demo" > "$work/before.txt"
"$cli" summary "$work/d.kss" > "$work/after.txt"
grep -v "^files" "$work/before.txt" > "$work/b" && grep -v "^files" "$work/after.txt" > "$work/a"
cmp -s "$work/a" "$work/b" || fail "kiss -o d.kss d.kss lost frames: $(diff "$work/b" "$work/a")"
exit 0
