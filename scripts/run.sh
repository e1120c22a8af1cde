#!/usr/bin/env bash
# Renders audio through a packaged script: the example gain script
# (examples/gain/gain.cxx) is packed with the plug-in module and the
# command-line render host plays WAV files through it.
#
#   scripts/run.sh [INPUT.wav ...]
#
# Without files it renders a generated two-second tone. Each input gives
# <name>-gain.wav in build/release/run/output, and beside it
# <name>-gain-editor.png: the plug-in's editor (the example's skin) as a host
# opens it. The per-user folders (HOME: script logs, limits) and temporary
# copies (TMPDIR) stay under build/release/run as well. ORRIN_RUN_OPTIONS adds render host options
# (default: "--param 1=0.5", the gain at one half; "" plays at the script's
# default gain of 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

inputs=()
for input in "$@"; do
  [ -f "$input" ] || { echo "run.sh: no file $input" >&2; exit 1; }
  inputs+=("$(cd "$(dirname "$input")" && pwd)/$(basename "$input")")
done

bash "$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build=${ORRIN_RELEASE_BUILD_DIR:-$root/build/release}
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORRIN_BUILD_TESTS=OFF >/dev/null
# shellcheck source=/dev/null
. "$build/run-programs.sh"
targets=(au_render au_wav_tool kvx_packer)
[ -n "$module_target" ] && targets+=("$module_target")
cmake --build "$build" --target "${targets[@]}" --parallel "$jobs"
if [ -z "${module:-}" ]; then
  echo "run.sh: this tree builds no plug-in module yet (ORRIN_PLUGIN_MODULE_TARGET)" >&2
  exit 1
fi

run=$build/run
export HOME=$run/home TMPDIR=$run/tmp
mkdir -p "$HOME" "$TMPDIR" "$run/output" "$run/input"

# A fresh bundle around the module, with the example packed into it.
bundle=$run/Gain.component
rm -rf "$bundle"
mkdir -p "$bundle/Contents/MacOS"
cp "$module" "$bundle/Contents/MacOS/Gain"
"$packer" --module "$bundle/Contents/MacOS/Gain" --script "$root/examples/gain/gain.cxx" \
  --skins "$root/examples/gain/skin" --project "$root/examples/gain/project.xml"

if [ ${#inputs[@]} -eq 0 ]; then
  "$wav_tool" tone "$run/input/tone.wav" 44100 2 88200 440 0.5
  inputs=("$run/input/tone.wav")
fi

read -r -a options <<< "${ORRIN_RUN_OPTIONS---param 1=0.5}"
for input in "${inputs[@]}"; do
  name=$(basename "$input" .wav)
  output=$run/output/$name-gain.wav
  editor=$run/output/$name-gain-editor.png
  "$render" "$bundle" "$input" "$output" --script-logs "$HOME/Documents" --editor-snapshot "$editor" "${options[@]}"
  echo "Wrote $output and $editor"
done
