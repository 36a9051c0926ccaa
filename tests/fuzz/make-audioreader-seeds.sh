#!/usr/bin/env bash
# Writes the seed corpus of the audio reader's fuzz target: very short files of the codecs and
# containers the reader meets, the shapes the reader tests make (sound starting after the picture,
# frames changing their channel count) and a few damaged ones. Run by hand when the set changes:
#   bash tests/fuzz/make-audioreader-seeds.sh
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus-audioreader"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
ff() { ffmpeg -hide_banner -nostdin -loglevel error -y "$@"; }
tone="aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=8000:d=0.15"
mono="aevalsrc=0.4*sin(2*PI*880*t):s=8000:d=0.15"
picture="color=c=black:s=16x16:r=10:d=0.3"

ff -f lavfi -i "$tone" -c:a pcm_s16le "$out/s16.wav"
ff -f lavfi -i "$tone" -c:a pcm_u8 "$out/u8.wav"
ff -f lavfi -i "aevalsrc=0.1|0.2|0.3|0.4|0.5|0.6:s=8000:d=0.05" -c:a pcm_f32le "$out/six-float.wav"
ff -f lavfi -i "$tone" -c:a libmp3lame -b:a 16k "$out/stereo.mp3"
ff -f lavfi -i "$tone" -c:a aac -b:a 16k -f adts "$out/stereo.aac"
ff -f lavfi -i "$tone" -c:a aac -b:a 16k "$out/stereo.m4a"
ff -f lavfi -i "$tone" -c:a libvorbis "$out/stereo.ogg"
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=0.06" -c:a libopus -b:a 16k "$out/mono.opus"
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=8000:d=0.04" -c:a flac "$out/stereo.flac"
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=0.1" -c:a ac3 -b:a 64k "$out/mono.ac3"
# Sound starting after the picture, in MP4 and in Matroska.
ff -f lavfi -i "$picture" -itsoffset 0.2 -f lavfi -i "$mono" -c:v libx264 -c:a aac -b:a 16k "$out/late-sound.mp4"
ff -f lavfi -i "$picture" -itsoffset 0.2 -f lavfi -i "$mono" -c:v libx264 -c:a libmp3lame -b:a 16k \
  "$out/late-sound.mkv"
# MP3 frames turning from stereo to mono; FLAC of eight channels whose later frames hold one.
ff -f lavfi -i "$tone" -c:a libmp3lame -b:a 16k -write_xing 0 -id3v2_version 0 "$tmp/a.mp3"
ff -f lavfi -i "$mono" -c:a libmp3lame -b:a 16k -write_xing 0 -id3v2_version 0 "$tmp/b.mp3"
cat "$tmp/a.mp3" "$tmp/b.mp3" > "$out/stereo-then-mono.mp3"
ff -f lavfi -i "aevalsrc=0.1|0.2|0.3|0.4|0.5|0.6|0.7|0.8:s=8000:d=0.02" -c:a flac "$tmp/a.flac"
ff -f lavfi -i "aevalsrc=0.4*sin(2*PI*880*t):s=8000:d=0.06" -c:a flac "$tmp/b.flac"
cat "$tmp/a.flac" "$tmp/b.flac" > "$out/eight-then-mono.flac"
# Damaged: cut short, and a WAVE header that claims eight channels over two.
head -c 700 "$out/stereo.mp3" > "$out/truncated.mp3"
head -c 900 "$out/stereo.m4a" > "$out/truncated.m4a"
python3 - "$out/s16.wav" "$out/wav-claims-eight.wav" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[22] = 8
open(sys.argv[2], 'wb').write(data)
PY
ls -l "$out"
