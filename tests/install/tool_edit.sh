#!/usr/bin/env bash
# An installed lumaro-ps3 finds the editor's server where the install put it, and a copy of it
# elsewhere says in one line that it cannot.
#   tool_edit.sh BUILD_DIR
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
cd "$prefix"
# The server reads the file: only it can say that it is missing.
out=$(bin/lumaro-ps3 edit missing.ini 2>&1); status=$?
[ "$status" = 2 ] || { echo "edit of a missing file: exit $status: $out"; exit 1; }
[ "$out" = 'lumaro-ps3: cannot open file "missing.ini": No such file or directory' ] || { echo "got: $out"; exit 1; }
# A name that begins with '-' reaches the server as a name.
out=$(bin/lumaro-ps3 edit -- -missing.ini 2>&1); status=$?
[ "$status" = 2 ] || { echo "edit -- -missing.ini: exit $status: $out"; exit 1; }
[ "$out" = 'lumaro-ps3: cannot open file "-missing.ini": No such file or directory' ] || { echo "got: $out"; exit 1; }
mkdir -p lone/bin && cp bin/lumaro-ps3 lone/bin/
export LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name libLumaroPrintSys3.so.3)")
out=$(lone/bin/lumaro-ps3 edit missing.ini 2>&1); status=$?
[ "$status" = 1 ] || { echo "a lone copy: exit $status: $out"; exit 1; }
expected="lumaro-ps3: cannot start the editor's server \"$prefix/lone/libexec/lumaro-ps3/lumaro-ps3-edit\": No such file or directory"
[ "$out" = "$expected" ] || { echo "a lone copy: got: $out"; exit 1; }
# Every other command needs no server.
lone/bin/lumaro-ps3 --version >/dev/null || { echo "a lone copy cannot run --version"; exit 1; }
