#!/usr/bin/env python3
"""Makes the seed corpora of the picture readers and of the media importer's probe.

Run by hand when a corpus should change; the files it writes are committed, and CI replays them
(tests/CMakeLists.txt). Healthy files are small versions of what the tests make with the ffmpeg
program; the damaged ones take the shapes hostile files take: bit flips, truncations, the header of
one format over the body of another, huge declared sizes and channel counts, a frame rate of 1e9, a
time scale of 0. Random damage comes from a fixed seed, so a second run writes the same files.
Files named "found-*" in a corpus are inputs a fuzzing run found faults with, kept as they were.

    python3 tests/fuzz/makeseeds.py [imageloading|mediaimporter]
"""

import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The picture target's first byte picks the file's suffix (imageloading_fuzz.cpp keeps the same list).
SUFFIXES = ["jpg", "png", "gif", "webp", "bmp", "tiff", "svg", "ico", "tga", "pnm"]


def ffmpeg(*arguments):
    subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", *arguments], check=True)


def made(work, name, *arguments):
    """The bytes of a file ffmpeg makes from the arguments (the output path comes last)."""
    path = os.path.join(work, name)
    # Without the date and random identifiers some muxers write, a second run writes the same bytes.
    ffmpeg(*arguments, "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", path)
    with open(path, "rb") as f:
        return f.read()


def flipped(data, count, rng, skip=0):
    damaged = bytearray(data)
    for _ in range(count):
        at = rng.randrange(skip, len(damaged))
        damaged[at] ^= 1 << rng.randrange(8)
    return bytes(damaged)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_declaring(width, height, depth=8, colour=2, rows=4):
    """A PNG whose header declares width x height and whose data holds only a few rows."""
    row = bytes(1 + min(width, 64) * 3)
    data = zlib.compress(row * rows, 9)
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def png_resized_inside(data, width, height):
    """The data with the first PNG header inside it declaring width x height, its checksum renewed."""
    at = data.index(b"IHDR")
    header = struct.pack(">II", width, height) + data[at + 12 : at + 17]
    return data[:at] + png_chunk(b"IHDR", header)[4:] + data[at + 21 :]


def webp_canvas(webp, width, height):
    """The animated WebP declaring a canvas of width x height (VP8X: flags, then width - 1 and
    height - 1 in 3 bytes each); every frame is decoded into the whole canvas."""
    at = webp.index(b"VP8X") + 12
    return webp[:at] + (width - 1).to_bytes(3, "little") + (height - 1).to_bytes(3, "little") + webp[at + 6 :]


def replaced_after(data, marker, offset, value):
    """The data with value written at offset bytes past the first marker."""
    at = data.index(marker) + offset
    return data[:at] + value + data[at + len(value):]


def jpeg_declaring(jpeg, width, height):
    # SOF0: FFC0, length (2), precision (1), height (2), width (2).
    return replaced_after(jpeg, b"\xff\xc0", 5, struct.pack(">HH", height, width))


def gif_declaring(gif, width, height):
    return gif[:6] + struct.pack("<HH", width, height) + gif[10:]


def picture_seeds(work):
    rng = random.Random(58)
    source = ["-f", "lavfi", "-i", "testsrc=size=48x32:rate=4:duration=1", "-frames:v", "1"]
    moving = ["-f", "lavfi", "-i", "testsrc=size=32x24:rate=4:duration=1"]
    pictures = {
        "png-rgb.png": made(work, "a.png", *source, "-pix_fmt", "rgb24"),
        "png-rgba16.png": made(work, "b.png", *source, "-pix_fmt", "rgba64be"),
        "png-pal.png": made(work, "c.png", *source, "-pix_fmt", "pal8"),
        "png-mono.png": made(work, "d.png", *source, "-pix_fmt", "monob"),
        "jpeg.jpg": made(work, "a.jpg", *source, "-pix_fmt", "yuvj420p"),
        "jpeg-grey.jpg": made(work, "b.jpg", *source, "-pix_fmt", "gray"),
        "gif-anim.gif": made(work, "a.gif", *moving),
        "webp.webp": made(work, "a.webp", *source),
        "webp-anim.webp": made(work, "b.webp", *moving, "-c:v", "libwebp_anim", "-loop", "0"),
        "bmp.bmp": made(work, "a.bmp", *source),
        "tiff.tiff": made(work, "a.tiff", *source),
        "ico.ico": made(work, "a.ico", *source),
        "tga.tga": made(work, "a.tga", *source),
        "ppm.pnm": made(work, "a.ppm", *source),
        "svg.svg": b'<svg xmlns="http://www.w3.org/2000/svg" width="48" height="32">'
        b'<rect width="24" height="16" fill="red"/></svg>',
    }
    # The orientation tag: APP1 with an Exif TIFF header and one entry, orientation 6.
    tiff = b"MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00"
    exif = b"Exif\x00\x00" + tiff
    jpeg = pictures["jpeg.jpg"]
    pictures["jpeg-exif6.jpg"] = jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + jpeg[2:]

    damaged = {
        "png-huge.png": png_declaring(30000, 30000),
        "png-huge16.png": png_declaring(14000, 14000, depth=16, colour=6),
        "png-wide.png": png_declaring(2**31 - 1, 1),
        "jpeg-huge.jpg": jpeg_declaring(jpeg, 30000, 30000),
        "jpeg-zero.jpg": jpeg_declaring(jpeg, 0, 0),
        "gif-huge.gif": gif_declaring(pictures["gif-anim.gif"], 30000, 30000),
        "webp-canvas-huge.webp": webp_canvas(pictures["webp-anim.webp"], 16000, 16000),
        "svg-huge.svg": b'<svg xmlns="http://www.w3.org/2000/svg" width="1000000" height="1000000">'
        b'<rect width="10" height="10"/></svg>',
        "bmp-huge.bmp": replaced_after(pictures["bmp.bmp"], b"BM", 18, struct.pack("<ii", 30000, -30000)),
        "png-as-jpg.jpg": pictures["png-rgb.png"],
        "jpeg-over-png.png": pictures["png-rgb.png"][:33] + jpeg[2:],
        "png-half.png": pictures["png-rgb.png"][: len(pictures["png-rgb.png"]) // 2],
        "jpeg-half.jpg": jpeg[: len(jpeg) // 2],
        "gif-half.gif": pictures["gif-anim.gif"][: len(pictures["gif-anim.gif"]) // 2],
        "webp-half.webp": pictures["webp-anim.webp"][: len(pictures["webp-anim.webp"]) // 2],
        "png-flips.png": flipped(pictures["png-pal.png"], 6, rng, skip=8),
        "jpeg-flips.jpg": flipped(jpeg, 12, rng, skip=2),
        "tiff-flips.tiff": flipped(pictures["tiff.tiff"], 8, rng, skip=4),
        "ico-flips.ico": flipped(pictures["ico.ico"], 6, rng),
    }
    pictures.update(damaged)
    seeds = {}
    for name, data in pictures.items():
        suffix = name.rsplit(".", 1)[1]
        seeds[name] = bytes([SUFFIXES.index(suffix)]) + data
    return seeds


def mp4_box(data, kind):
    at = data.index(kind) - 4
    return at, struct.unpack(">I", data[at : at + 4])[0]


def media_seeds(work):
    rng = random.Random(58)
    picture = ["-f", "lavfi", "-i", "testsrc=size=64x36:rate=10:duration=0.5"]
    tone = ["-f", "lavfi", "-i", "sine=frequency=440:duration=0.3:sample_rate=8000"]
    h264 = made(work, "a.mp4", *picture, *tone, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                "16k", "-movflags", "+faststart")
    files = {
        "h264-aac.mp4": h264,
        "vp9-opus.webm": made(work, "b.webm", *picture, *tone, "-c:v", "libvpx-vp9", "-deadline", "realtime",
                              "-cpu-used", "8", "-c:a", "libopus", "-b:a", "8k"),
        "mjpeg.avi": made(work, "c.avi", *picture, "-c:v", "mjpeg"),
        "mpeg2.ts": made(work, "d.ts", *picture, "-c:v", "mpeg2video"),
        "ffv1.nut": made(work, "e.nut", *picture, "-c:v", "ffv1"),
        "tiny.y4m": made(work, "f.y4m", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=5:duration=0.4", "-pix_fmt",
                          "yuv420p"),
        "mp3-cover.mp3": made(work, "g.mp3", *tone, "-f", "lavfi", "-i", "color=red:size=8x8:duration=0.1", "-map", "0", "-map",
                              "1", "-frames:v", "1", "-c:a", "libmp3lame", "-b:a", "8k", "-c:v", "png",
                              "-disposition:v", "attached_pic", "-id3v2_version", "3"),
        "pcm.wav": made(work, "h.wav", *tone),
        "photo.png": made(work, "i.png", *picture, "-frames:v", "1"),
        "photo.jpg": made(work, "j.jpg", *picture, "-frames:v", "1", "-pix_fmt", "yuvj420p"),
        "anim.gif": made(work, "k.gif", *picture),
        "anim.webp": made(work, "m.webp", *picture, "-c:v", "libwebp_anim", "-loop", "0"),
    }
    wav = files["pcm.wav"]
    mkv = made(work, "l.mkv", *tone, "-c:a", "libopus", "-b:a", "8k")
    mdat, _ = mp4_box(h264, b"mdat")
    avcc = h264.index(b"avcC")
    sps_length = struct.unpack(">H", h264[avcc + 10 : avcc + 12])[0]
    # mdhd: size, type, version/flags (4), creation (4), modification (4), time scale (4), duration (4).
    video_mdhd = h264.index(b"mdhd")
    damaged = {
        "mp4-noframes.mp4": h264[: mdat + 8],
        "mp4-over-mkv.mp4": h264[: mdat + 8] + (mkv * 4)[: len(h264) - mdat - 8],
        "mp4-broken-avcc.mp4": h264[: avcc + 13] + b"\xff" * (sps_length - 1) + h264[avcc + 12 + sps_length :],
        "mp4-timescale0.mp4": replaced_after(h264, b"mdhd", 16, struct.pack(">I", 0)),
        "mp4-rate1e9.mp4": replaced_after(h264, b"mdhd", 16, struct.pack(">I", 1000000000)),
        "mp4-half.mp4": h264[: len(h264) // 2],
        "mp4-flips.mp4": flipped(h264, 24, rng, skip=mdat + 8),
        "mp4-header-flips.mp4": flipped(h264, 8, rng, skip=video_mdhd),
        "webm-flips.webm": flipped(files["vp9-opus.webm"], 16, rng, skip=64),
        "ts-flips.ts": flipped(files["mpeg2.ts"], 24, rng),
        "avi-half.avi": files["mjpeg.avi"][: len(files["mjpeg.avi"]) // 2],
        "y4m-huge.y4m": b"YUV4MPEG2 W15000 H14000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + bytes(2048),
        "y4m-rate1e9.y4m": b"YUV4MPEG2 W16 H16 F1000000000:1 Ip A1:1 C420jpeg\nFRAME\n" + bytes(384),
        "y4m-rate0.y4m": b"YUV4MPEG2 W16 H16 F1:0 Ip A0:0 C420jpeg\nFRAME\n" + bytes(384),
        # fmt: channels at 22, sample rate at 24, byte rate at 28, block align at 32, bits at 34.
        "wav-255ch.wav": replaced_after(wav, b"fmt ", 10, struct.pack("<H", 255)),
        "wav-rate0.wav": replaced_after(wav, b"fmt ", 12, struct.pack("<I", 0)),
        "wav-over-mp4.wav": wav[:44] + h264[:1024],
        "png-huge.png": png_declaring(30000, 30000),
        "jpeg-huge.jpg": jpeg_declaring(files["photo.jpg"], 30000, 30000),
        "webp-canvas-huge.webp": webp_canvas(files["anim.webp"], 16000, 16000),
        "mp3-cover-huge.mp3": png_resized_inside(files["mp3-cover.mp3"], 30000, 30000),
    }
    files.update(damaged)
    return files


def write(target, seeds):
    folder = os.path.join(HERE, "corpus-" + target)
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{folder}: {len(seeds)} files, {sum(len(d) for d in seeds.values())} bytes")


def main():
    targets = sys.argv[1:] or ["imageloading", "mediaimporter"]
    with tempfile.TemporaryDirectory() as work:
        if "imageloading" in targets:
            write("imageloading", picture_seeds(work))
        if "mediaimporter" in targets:
            write("mediaimporter", media_seeds(work))


if __name__ == "__main__":
    main()
