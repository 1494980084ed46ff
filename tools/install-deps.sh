#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and fuzzing this tree need, and
# only those that are missing. Safe to run again: with everything present it changes nothing.
# One package per line below; keep the list sorted within its group.
set -euo pipefail

packages=(
  # build
  cmake
  g++
  ninja-build
  pkg-config
  libcli11-dev
  libedit-dev
  libgettextpo-dev
  libutf8proc-dev
  libxml2-dev
  # clang preset and fuzzers
  clang-14
  libclang-rt-14-dev
  # tests and the peers they compare against
  acl
  attr
  chromium
  fonts-liberation
  fp-compiler
  fp-units-fcl
  gettext
  libgmock-dev
  libgtest-dev
  python3
  translate-toolkit
  # benchmarks and their peers
  libbenchmark-dev
  libinih-dev
  libsimpleini-dev
  # formatting
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  # "installed" only: a removed package whose configuration files remain does not count.
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing ${missing[*]}; run: sudo $0" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
