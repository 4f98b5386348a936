#!/usr/bin/env bash
# The statically linked tools: badgewright must need no shared library but the C library (and
# HarfBuzz with what it brings, of which Debian ships no archive), iconutil none at all. They
# must write the same bytes as the shared build, badgewright alone as well (it is its own
# converter), and badgewright must say that it reads no SVG.
# Usage: tests/static_test.sh STATIC_BUILD_DIR SHARED_BUILD_DIR
set -euo pipefail
static=$(realpath "$1")
shared=$(realpath "$2")
src=$(realpath "$(dirname "$0")/..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "static test: $*" >&2; exit 1; }

allowed='^(libc|libm|ld-linux-x86-64|libharfbuzz)\.so'
for tool in badgewright iconutil; do
  for lib in $(readelf -d "$static/$tool" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    [[ $lib =~ $allowed ]] || fail "$tool needs the shared library $lib"
  done
done
readelf -l "$static/iconutil" | grep -q INTERP && fail "iconutil needs the dynamic loader"

# Copied alone into a directory of its own, as a CI runner would hold it.
mkdir "$work/bin"
cp "$static/badgewright" "$static/iconutil" "$work/bin/"
for input in App.png App.icns; do
  "$work/bin/badgewright" --input "$src/samples/$input" --output "$work/static.icns" --label 12 \
    --color "#DC2626" || fail "the static build failed on $input"
  "$shared/badgewright" --input "$src/samples/$input" --output "$work/shared.icns" --label 12 \
    --color "#DC2626" || fail "the shared build failed on $input"
  cmp -s "$work/static.icns" "$work/shared.icns" || fail "the builds differ on $input"
done
# badgewright alone is enough: it carries the converter, which it runs as a process of its own
# with the converter's five arguments, giving the converter's bytes and statuses.
mkdir "$work/alone"
cp "$static/badgewright" "$work/alone/"
"$work/alone/badgewright" --input "$src/samples/App.icns" --output "$work/alone.icns" --label 12 \
  --color "#DC2626" || fail "badgewright alone failed"
cmp -s "$work/alone.icns" "$work/static.icns" || fail "badgewright alone wrote other bytes"
"$static/iconutil" -c iconset -o "$work/App.iconset" "$work/static.icns"
"$static/iconutil" -c icns -o "$work/by-iconutil.icns" "$work/App.iconset"
"$work/alone/badgewright" -c icns -o "$work/by-badgewright.icns" "$work/App.iconset" ||
  fail "badgewright as the converter failed"
cmp -s "$work/by-iconutil.icns" "$work/by-badgewright.icns" || fail "the converters differ"
for args in "-c icns" "-c icns -o $work/x.icns $work/missing.iconset" "-c png -o $work/x $work/App.iconset"; do
  expected=0; "$static/iconutil" $args 2>/dev/null || expected=$?
  got=0; "$work/alone/badgewright" $args 2>/dev/null || got=$?
  [ "$got" = "$expected" ] || fail "badgewright $args gave status $got, iconutil $expected"
  [ "$expected" != 0 ] || fail "iconutil $args succeeded"
done

# It cannot load librsvg, and says so for an SVG.
status=0
"$work/bin/badgewright" --input "$src/samples/App.svg" --output "$work/svg.icns" --label 1 \
  2>"$work/svg.err" || status=$?
[ "$status" = 3 ] || fail "an SVG gave status $status, not 3"
grep -q "reads no SVG" "$work/svg.err" || fail "an SVG was refused without the reason: $(cat "$work/svg.err")"
echo "static test: passed"
