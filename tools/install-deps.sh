#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and fuzzing this tree need, and
# only those that are missing. Safe to run again: with everything present it changes nothing.
#   tools/install-deps.sh               everything (what CI needs)
#   tools/install-deps.sh --build-only  only what building the library, its packages and tools needs
# One package per line below; keep the list sorted within its group.
set -euo pipefail

build_only=false
case "${1:-}" in
  "") ;;
  --build-only) build_only=true ;;
  *)
    echo "install-deps: unknown argument \"$1\" (usage: $0 [--build-only])" >&2
    exit 2
    ;;
esac

build=(
  cmake
  g++
  ninja-build
  pkg-config
  libcli11-dev
  libcpp-httplib-dev
  libedit-dev
  libgettextpo-dev
  libutf8proc-dev
  libxml2-dev
)
others=(
  # clang preset and fuzzers
  clang-14
  libclang-rt-14-dev
  # tests and the peers they compare against
  acl
  attr
  chromium
  chromium-driver
  fonts-ipafont-gothic
  fonts-ipafont-mincho
  fonts-liberation
  fonts-wqy-microhei
  fp-compiler
  fp-units-fcl
  gettext
  libgmock-dev
  libgtest-dev
  python3
  python3-polib
  python3-selenium
  strace
  translate-toolkit
  # benchmarks and their peers
  libbenchmark-dev
  libinih-dev
  libsimpleini-dev
  # formatting
  clang-format
)

packages=("${build[@]}")
$build_only || packages+=("${others[@]}")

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
  again="$0${1:+ $1}"
  echo "install-deps: missing ${missing[*]}; run as root: sudo $again (or, without sudo: su -c '$again')" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
