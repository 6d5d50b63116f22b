#!/usr/bin/env bash
# Installs the build's toolchain and Debian's i386 libraries. Safe to run again: when
# everything is present it only checks and returns.
set -euo pipefail

PKGS=(g++-multilib cmake ninja-build ccache pkg-config openssl
      zlib1g-dev:i386 libdeflate-dev:i386 libminizip-dev:i386 libcurl4-openssl-dev:i386 libtomcrypt-dev:i386
      libspeex-dev:i386 liblzo2-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386)
# "setup.sh fuzz": also clang and its runtimes with libFuzzer, for the fuzz targets.
if [ "${1:-}" = fuzz ]; then
  PKGS+=(clang-14 libclang-rt-14-dev)
fi
# "setup.sh bench": also Lua 5.4, the script interpreter's reference in the benchmarks, and Python for
# the table of scripts/bench.sh.
if [ "${1:-}" = bench ]; then
  PKGS+=(liblua5.4-dev:i386 python3)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
