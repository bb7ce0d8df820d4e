#!/usr/bin/env bash
# Installs the Debian packages that building ("build"), testing ("test"), running
# ("run") or the libFuzzer build ("fuzz": clang and its fuzzer runtime) needs. Idempotent: does nothing when every package is present.
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config ccache lld libgtest-dev libbenchmark-dev
  zlib1g-dev libjpeg-dev libpng-dev libfreetype-dev libfontconfig-dev libcairo2-dev
  libgtk-3-dev libpango1.0-dev libharfbuzz-dev libcurl4-openssl-dev libssl-dev libgif-dev
  libsqlite3-dev  # the report tests' dataset over SQLite
  libqrcodegencpp-dev)  # the report QR code element's encoder
# Real-world inputs that tests read from the machine.
test_pkgs=(fonts-dejavu-core fonts-dejavu-extra fonts-freefont-ttf fonts-liberation2
  fonts-noto-core fonts-urw-base35 python3-doc fonts-hosny-amiri fonts-freefont-otf fonts-cantarell
  fonts-lmodern fonts-unifont
  fonts-lato  # a face whose kerning and ligature lookups the word measurer tells apart
  python3 openssl  # the HTTP tests' local servers and their certificates
  shared-mime-info iso-codes fontconfig-config  # real XML and JSON files
  adwaita-icon-theme  # PNG icons the image decoders are checked on
  debian-reference-en  # pages and sheet the element styles are checked on
  libhunspell-dev hunspell-en-us  # the spell check against a real dictionary
  cmake-data libxslt1-dev  # installed GIFs the GIF codec is checked on
  fonts-noto-cjk  # a font collection file the PDF writer embeds a face of
  fonts-opensymbol)  # a symbol font without Latin letters, for the PDF writer's fallback
run_pkgs=(ca-certificates)
fuzz_pkgs=(clang libclang-rt-14-dev)  # the libFuzzer targets (-DVM_FUZZ=ON) build with clang only

want=("${build_pkgs[@]}")
for set in "$@"; do
  case "$set" in
    build) ;;
    test) want+=("${test_pkgs[@]}") ;;
    run) want+=("${run_pkgs[@]}") ;;
    fuzz) want+=("${fuzz_pkgs[@]}") ;;
    *) echo "install-deps: unknown set '$set'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
