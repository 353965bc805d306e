#!/usr/bin/env bash
# Builds the voice reader fuzz targets with clang's libFuzzer (not part of the CMake build).
#   fuzz/build.sh                 build into ${FUZZ_OUT:-/tmp/voice-fuzz-build}
#   fuzz/build.sh run [SECONDS]   build, then run each target for SECONDS (default 60) from a small seed corpus
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${FUZZ_OUT:-/tmp/voice-fuzz-build}"
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root")
for target in amr_reader_fuzz wav_reader_fuzz; do
  clang++ "${flags[@]}" "$root/fuzz/$target.cpp" "$root/sources/ios/Recorder/VoiceFileCodec.cpp" \
    $(pkg-config --libs opencore-amrnb) -o "$out/$target"
done
echo "built: $out/amr_reader_fuzz $out/wav_reader_fuzz"

[ "${1:-}" = "run" ] || exit 0
seconds="${2:-60}"

# Seeds: a short tone as the recorder writes it and its AMR form, in two modes.
seeds="$out/seeds"
mkdir -p "$seeds/wav" "$seeds/amr"
sox -R -n -r 8000 -b 8 -e unsigned-integer -c 1 "$seeds/wav/tone.wav" synth 0.2 sine 440
sox "$seeds/wav/tone.wav" -C 7 -t amr-nb "$seeds/amr/tone7.amr"
sox "$seeds/wav/tone.wav" -C 0 -t amr-nb "$seeds/amr/tone0.amr"

for target in amr wav; do
  corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  "$out/${target}_reader_fuzz" -max_total_time="$seconds" -max_len=4096 "$corpus" "$seeds/$target"
done
