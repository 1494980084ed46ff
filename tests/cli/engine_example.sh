#!/usr/bin/env bash
# The engine's example host gives what lumaro-ps3 gives for the same file: check's report and the
# PO export, byte for byte.
#   engine_example.sh EXAMPLE LUMARO_PS3 FILE.ini
set -euo pipefail
example=$1 tool=$2 ini=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000
status=0
"$example" "$ini" "$work/engine.po" > "$work/engine.txt" || status=$?
expected=0
"$tool" check "$ini" > "$work/tool.txt" || expected=$?
"$tool" export "$ini" -o "$work/tool.po"
[ "$status" = "$expected" ] || { echo "exit $status, lumaro-ps3 check exits $expected"; exit 1; }
cmp "$work/engine.txt" "$work/tool.txt"
cmp "$work/engine.po" "$work/tool.po"
grep -q '^msgctxt "sdxBtnOK"$' "$work/engine.po"
