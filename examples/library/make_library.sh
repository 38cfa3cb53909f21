#!/usr/bin/env bash
# Writes the demo music library beside this script: a fifth of a second of a sine tone per
# track, tagged by ffmpeg, one track in each format that `melodara library` reads. The
# tracks are invented; the artists and titles are the bundled offline site's, except
# "Ondřej Žlutý", whom the site does not know, and one track without any tags.
#
#   examples/library/make_library.sh    # needs ffmpeg (Debian: ffmpeg)
#
# ffmpeg is asked for bit-exact output, so that running the script again writes the same
# bytes and the committed files can be checked against it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# track FILE FREQUENCY SAMPLE_RATE [ffmpeg output options...]
track() {
  local file="$here/$1" frequency="$2" rate="$3"
  shift 3
  mkdir -p "$(dirname "$file")"
  ffmpeg -hide_banner -loglevel error -y -fflags +bitexact \
    -f lavfi -i "sine=frequency=$frequency:duration=0.2:sample_rate=$rate" \
    -ac 1 -flags:a +bitexact -map_metadata -1 "$@" "$file"
}


track "Milena Řezníčková/Řeka v nás/01 Pod lípou.flac" 440 8000 \
  -metadata "artist=Milena Řezníčková" -metadata "title=Pod lípou" -metadata "album=Řeka v nás"
track "Milena Řezníčková/Nevydané písně/05 Poslední tramvaj.ogg" 494 8000 -c:a libvorbis -q:a 0 \
  -metadata "artist=Milena Řezníčková" -metadata "title=Poslední tramvaj" -metadata "album=Nevydané písně"
track "Červený Řetěz/Rezavý klíč/01 Rezavý klíč.mp3" 523 22050 -c:a libmp3lame -b:a 32k -id3v2_version 3 \
  -metadata "artist=Červený Řetěz" -metadata "title=Rezavý klíč" -metadata "album=Rezavý klíč"
track "Červený Řetěz/Rezavý klíč/03 Žár.m4a" 587 22050 -c:a aac -b:a 32k -movflags +faststart \
  -metadata "artist=Červený Řetěz" -metadata "title=Žár" -metadata "album=Rezavý klíč"
track "Kvarteto Žabák/Na návsi/01 Žabí polka.opus" 659 48000 -c:a libopus -b:a 16k \
  -metadata "artist=Kvarteto Žabák" -metadata "title=Žabí polka" -metadata "album=Na návsi"
track "Ondřej Žlutý/Cokoli/01 Cokoli.mp3" 698 22050 -c:a libmp3lame -b:a 32k \
  -metadata "artist=Ondřej Žlutý" -metadata "title=Cokoli" -metadata "album=Cokoli"
track "Neznámé/stopa 07.flac" 784 8000
