#!/usr/bin/env python3
"""Measures `melodara library` over a generated music library against the bundled folder site.

    bench/library_benchmark.py                   # 1,000 tracks, build/default/tools/melodara
    bench/library_benchmark.py --tracks 200 --tool PATH

The library is made fresh in a temporary folder: one short tagged file per format (MP3,
FLAC, Ogg Vorbis, Opus, M4A) made by ffmpeg, copied with other tags to N tracks. Nine in
ten are songs of the bundled site's benchmark artist "Kapela Hřebíček" (every title of its
artist page in turn, read from `melodara search --json`), one in ten is by an artist that
the site does not know. It times, in wall-clock seconds:

  1. a first walk that writes the lyric files beside the tracks;
  2. the same walk again, when every track is done;
  3. a first walk that writes the lyrics into the tracks' tags (--embed-only), on a copy;
  4. that walk again.

and prints tracks per second for each. Needs ffmpeg (Debian: ffmpeg).
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ARTIST = "Kapela Hřebíček"
UNKNOWN_ARTIST = "Ondřej Žlutý"
FORMATS = {
    ".mp3": ["-ar", "22050", "-c:a", "libmp3lame", "-b:a", "32k"],
    ".flac": ["-ar", "8000", "-c:a", "flac"],
    ".ogg": ["-ar", "8000", "-c:a", "libvorbis", "-q:a", "0"],
    ".opus": ["-ar", "48000", "-c:a", "libopus", "-b:a", "16k"],
    ".m4a": ["-ar", "22050", "-c:a", "aac", "-b:a", "32k"],
}
FFMPEG = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-fflags", "+bitexact"]


def site_titles(tool):
    """Every (album, title) of the benchmark artist's page, in page order, titles once."""
    found = subprocess.run([tool, "search", "--json", ARTIST, "*"], check=True, stdout=subprocess.PIPE, text=True)
    seen = set()
    songs = []
    for result in json.loads(found.stdout)["results"]:
        if result["title"] and result["title"] not in seen:
            seen.add(result["title"])
            songs.append((result["album"], result["title"]))
    return songs


def make_templates(folder):
    templates = {}
    for extension, options in FORMATS.items():
        path = os.path.join(folder, "template" + extension)
        subprocess.run(FFMPEG + ["-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-ac", "1",
                                 "-flags:a", "+bitexact", "-map_metadata", "-1"] + options + [path], check=True)
        templates[extension] = path
    return templates


def make_library(folder, templates, songs, count):
    jobs = []
    for number in range(count):
        extension = list(FORMATS)[number % len(FORMATS)]
        album, title = songs[number % len(songs)]
        artist = UNKNOWN_ARTIST if number % 10 == 9 else ARTIST
        target = os.path.join(folder, artist, album, f"{number:04d} {title}{extension}")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        jobs.append(FFMPEG + ["-i", templates[extension], "-map", "0:a", "-c", "copy", "-map_metadata", "-1",
                              "-metadata", f"artist={artist}", "-metadata", f"title={title}",
                              "-metadata", f"album={album}", target])
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(lambda words: subprocess.run(words, check=True), jobs))


def timed_walk(tool, folder, extra):
    started = time.monotonic()
    walk = subprocess.run([tool, "library", folder, "--quiet", "--json"] + extra, check=True,
                          stdout=subprocess.PIPE, text=True)
    took = time.monotonic() - started
    summary = json.loads(walk.stdout.strip().splitlines()[-1])["summary"]
    return took, summary


def disk_of(folder):
    """The file system and device that hold folder, as df names them."""
    shown = subprocess.run(["df", "--output=fstype,source", folder], stdout=subprocess.PIPE, text=True)
    rows = shown.stdout.split("\n")
    return " ".join(rows[1].split()) if shown.returncode == 0 and len(rows) > 1 else "an unknown file system"


def measure(tool, tracks):
    with tempfile.TemporaryDirectory(prefix="melodara-library-bench-") as scratch:
        music = os.path.join(scratch, "music")
        make_library(music, make_templates(scratch), site_titles(tool), tracks)
        embedded = os.path.join(scratch, "embedded")
        shutil.copytree(music, embedded)

        # A first walk's pace is the disk's: every file written is flushed before it takes its place.
        print(f"{tracks} tracks, bundled folder site, no pause between requests, "
              f"in {scratch} on {disk_of(scratch)}")
        print(f"{'walk':<40} {'seconds':>8} {'tracks/s':>9}  outcome")
        for name, folder, extra in [("lyric files beside the tracks", music, []),
                                    ("again, all done", music, []),
                                    ("into the tags (--embed-only)", embedded, ["--embed-only"]),
                                    ("again, all done", embedded, ["--embed-only"])]:
            took, summary = timed_walk(tool, folder, extra)
            outcome = (f"{summary['karaoke']} karaoke, {summary['text']} text, {summary['not_found']} not found, "
                       f"{summary['done_before']} done before, {summary['failed']} failed")
            print(f"{name:<40} {took:>8.2f} {tracks / took:>9.0f}  {outcome}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tracks", type=int, default=1000)
    parser.add_argument("--tool", default=os.path.join(ROOT, "build", "default", "tools", "melodara"))
    arguments = parser.parse_args()
    if shutil.which("ffmpeg") is None:
        sys.exit("library_benchmark: needs ffmpeg (Debian: ffmpeg)")
    if not os.access(arguments.tool, os.X_OK):
        sys.exit(f"library_benchmark: no {arguments.tool}: build it first: "
                 "cmake --preset default && cmake --build --preset default -j2 --target melodara")

    try:
        measure(arguments.tool, arguments.tracks)
    except subprocess.CalledProcessError as error:
        sys.exit(f"library_benchmark: {shlex.join(error.cmd)} failed (exit {error.returncode})")


if __name__ == "__main__":
    main()
