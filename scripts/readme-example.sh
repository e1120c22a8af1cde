#!/usr/bin/env bash
# Runs the package-making example of README.md against a build: its ```sh
# blocks, in order, in one shell, from a stand-in for the top of the checkout
# whose build/release is the given build, with a HOME and TMPDIR of its own.
# The example passes when every command succeeds, its script loaded and no
# alert was shown.
#
#   scripts/readme-example.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: readme-example.sh BUILD_DIR}" && pwd)
work=$(mktemp -d "$build/readme-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/build" "$work/home" "$work/tmp"
ln -s "$build" "$work/checkout/build/release"

awk '/^```sh$/ { on = 1; next } /^```$/ { on = 0 } on' "$root/README.md" > "$work/example.sh"
if [ ! -s "$work/example.sh" ]; then
  echo "readme-example.sh: README.md shows no example" >&2
  exit 1
fi
status=0
(cd "$work/checkout" && HOME="$work/home" TMPDIR="$work/tmp" bash -euo pipefail "$work/example.sh") \
  > "$work/output.txt" 2>&1 || status=$?
cat "$work/output.txt"
if [ "$status" -ne 0 ]; then
  echo "readme-example.sh: the example failed ($status)" >&2
  exit 1
fi
if ! grep -q '^Status: Script successfully loaded$' "$work/output.txt"; then
  echo "readme-example.sh: the example's script did not load" >&2
  exit 1
fi
if grep -q '^Alert: ' "$work/output.txt"; then
  echo "readme-example.sh: the example's plug-in showed an alert" >&2
  exit 1
fi
echo "readme-example.sh: the README's example ran"
