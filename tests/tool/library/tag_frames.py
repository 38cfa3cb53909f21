#!/usr/bin/python3
"""Tag layouts written and read with mutagen, a tag library that is not the tool's: the tests
check with it that the tool changes the lyric and nothing else.

  tag_frames.py write LAYOUT FILE   gives FILE (made by ffmpeg) the tags of LAYOUT
  tag_frames.py dump FILE           prints every frame or field of FILE as JSON
"""
import hashlib
import json
import sys

import mutagen
from mutagen import id3
from mutagen.flac import Picture

PICTURE = bytes(range(256)) * 8


def id3_frames(version):
    frames = [
        id3.TPE1(encoding=1, text=["Milena Řezníčková"]),
        id3.TIT2(encoding=1, text=["Pod lípou"]),
        id3.TALB(encoding=1, text=["Řeka v nás"]),
        id3.COMM(encoding=1, lang="eng", desc="", text=["A comment"]),
        id3.COMM(encoding=1, lang="ces", desc="", text=["Komentář"]),
        id3.TXXX(encoding=1, desc="REPLAYGAIN_TRACK_GAIN", text=["-6.20 dB"]),
        id3.TXXX(encoding=1, desc="replaygain_track_gain", text=["-6.25 dB"]),
        id3.USLT(encoding=1, lang="ces", desc="Text", text="Vlastní text,\nco tu byl."),
        id3.USLT(encoding=1, lang="eng", desc="", text="Own words."),
        id3.APIC(encoding=1, mime="image/png", type=3, desc="Obal", data=PICTURE),
        id3.TCON(encoding=1, text=["Folk"]),
        id3.TRCK(encoding=1, text=["1/9"]),
    ]
    if version == 3:
        frames.append(id3.IPLS(encoding=1, people=[["mix", "Jan Vrbenský"], ["mastering", "Eva Nová"]]))
        frames.append(id3.TYER(encoding=1, text=["1987"]))
    else:
        frames.append(id3.TIPL(encoding=1, people=[["mix", "Jan Vrbenský"], ["mastering", "Eva Nová"]]))
        frames.append(id3.TMCL(encoding=1, people=[["kytara", "Petr Malý"]]))
        frames.append(id3.TDRC(encoding=1, text=["1987-05-01"]))
    return frames


def write(layout, path):
    if layout in ("id3v2.3", "id3v2.4", "id3v2.2"):
        tags = id3.ID3()
        for frame in id3_frames(4 if layout == "id3v2.4" else 3):
            tags.add(frame)
        if layout == "id3v2.2":
            # mutagen writes v2.3 and v2.4 only: v2.2 is rendered here by hand, three frames
            # of six-byte headers, as old taggers wrote it.
            body = b""
            for frame_id, text in ((b"TP1", "Milena Řezníčková"), (b"TT2", "Pod lípou"), (b"ULT", None)):
                data = (b"\x01" + text.encode("utf-16")) if text else b"\x00XXX\x00Old words."
                body += frame_id + len(data).to_bytes(3, "big") + data
            size = len(body)
            synchsafe = bytes(((size >> shift) & 0x7F) for shift in (21, 14, 7, 0))
            audio = open(path, "rb").read()
            open(path, "wb").write(b"ID3\x02\x00\x00" + synchsafe + body + audio)
            return
        tags.save(path, v2_version=4 if layout == "id3v2.4" else 3)
        return
    audio = mutagen.File(path)
    if audio.tags is None:
        audio.add_tags()
    if layout == "vorbis":
        audio.tags.clear()
        audio.tags["ARTIST"] = ["Milena Řezníčková", "Kvarteto Žabák"]
        audio.tags["TITLE"] = ["Pod lípou"]
        audio.tags["ALBUM"] = ["Řeka v nás"]
        audio.tags["LYRICS"] = ["Vlastní text,\nco tu byl."]
        audio.tags["REPLAYGAIN_TRACK_GAIN"] = ["-6.20 dB"]
        audio.tags["Comment"] = ["Komentář", "A comment"]
        audio.tags["PERFORMER"] = ["Jan Vrbenský (mix)"]
        if hasattr(audio, "add_picture"):
            picture = Picture()
            picture.type, picture.mime, picture.desc, picture.data = 3, "image/png", "Obal", PICTURE
            audio.add_picture(picture)
    elif layout == "mp4":
        audio.tags["\xa9ART"] = ["Milena Řezníčková"]
        audio.tags["\xa9nam"] = ["Pod lípou"]
        audio.tags["\xa9alb"] = ["Řeka v nás"]
        audio.tags["\xa9lyr"] = ["Vlastní text,\nco tu byl."]
        audio.tags["\xa9cmt"] = ["Komentář"]
        audio.tags["----:com.apple.iTunes:REPLAYGAIN_TRACK_GAIN"] = [b"-6.20 dB"]
        audio.tags["trkn"] = [(1, 9)]
        audio.tags["covr"] = [mutagen.mp4.MP4Cover(PICTURE, imageformat=mutagen.mp4.MP4Cover.FORMAT_PNG)]
    audio.save()


def shown(value):
    if isinstance(value, bytes):
        return "bytes:" + hashlib.md5(value).hexdigest()
    if isinstance(value, (list, tuple)):
        return [shown(item) for item in value]
    if hasattr(value, "year"):  # an ID3 time stamp
        return value.text
    return str(value)


def dump(path):
    audio = mutagen.File(path)
    out = {"version": None, "tags": [], "lyrics": []}
    tags = audio.tags
    if isinstance(tags, id3.ID3):
        # As the file holds them: v2.3 frames not made into v2.4 ones.
        tags = id3.ID3(path, translate=False)
        out["version"] = "2.%d" % tags.version[1]
        for frame in tags.values():
            if frame.FrameID == "USLT":
                out["lyrics"].append({"lang": frame.lang, "desc": frame.desc, "text": frame.text})
                continue
            # Everything a frame says but the text encoding, which a writer may choose anew.
            fields = {name: shown(value) for name, value in vars(frame).items() if name != "encoding"}
            out["tags"].append([frame.HashKey, json.dumps(fields, ensure_ascii=False, sort_keys=True)])
    elif isinstance(tags, mutagen.mp4.MP4Tags):
        for key, values in tags.items():
            if key == "\xa9lyr":
                out["lyrics"].extend(values)
            else:
                out["tags"].append([key, shown(values)])
    else:
        # Field names are case-insensitive in Vorbis comments: TagLib writes them in capitals.
        for key, value in tags:
            if key.upper() == "LYRICS":
                out["lyrics"].append(value)
            else:
                out["tags"].append([key.upper(), value])
        out["pictures"] = [hashlib.md5(p.data).hexdigest() for p in getattr(audio, "pictures", [])]
    out["tags"].sort()
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        dump(sys.argv[2])
