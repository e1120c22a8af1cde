#!/usr/bin/env bash
# Installs what the build and tests need from Debian's packages. Idempotent:
# only missing packages are installed, and apt-get update runs at most once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  locales
  libboost-dev libtsl-ordered-map-dev
  libtinyxml2-dev libsimpleini-dev libutfcpp-dev libxerces-c-dev
  antlr3 libantlr3c-dev libeigen3-dev
  angelscript-dev libangelscript-addon2.35.1
  libcapstone-dev
  libssl-dev libcpp-httplib-dev libc-ares-dev
  dpkg-dev
  libsndfile1-dev libsamplerate0-dev
  libutf8proc-dev
  libosmesa6-dev
  libcairo2-dev libpixman-1-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev
  librsvg2-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
)

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A comma-decimal locale, so tests can prove number conversions ignore the
# caller's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# The script JIT reads the engine's private headers (context, function and
# engine layouts), which Debian ships only in the engine's source package. The
# source of exactly the installed version is unpacked into third_party_src/,
# which git ignores; a stamp holding the version makes later runs a no-op.
angelscript_version=$(dpkg-query -W -f='${source:Version}' angelscript-dev)
angelscript_dir="$root/third_party_src/angelscript"
if [ "$(cat "$angelscript_dir/.version" 2>/dev/null)" != "$angelscript_version" ]; then
  echo "install-deps: unpacking the source of angelscript $angelscript_version"
  if ! grep -rqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' "Suites: $codename" \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/orrin-deb-src.sources >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  mkdir -p "$root/third_party_src"
  work=$(mktemp -d "$root/third_party_src/.fetch.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  fetch() { (cd "$work" && apt-get source -qq "angelscript=$angelscript_version" >/dev/null 2>&1); }
  # An index older than the deb-src entry knows no source packages yet.
  if ! fetch; then
    "${sudo_cmd[@]}" apt-get update -qq
    fetch
  fi
  unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'angelscript-*')
  rm -rf "$angelscript_dir"
  mv "$unpacked" "$angelscript_dir"
  echo "$angelscript_version" >"$angelscript_dir/.version"
fi
