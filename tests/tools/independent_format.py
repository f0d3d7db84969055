#!/usr/bin/env python3
"""Checks glimmer-pack against a second, independent implementation of the package format.

The writer and reader here are written from the format's tables alone (field offsets, section
order, text block, trailer), sharing no code with the C++ library. The test:
  1. writes a package with every field set to a distinct value, appends it to an arbitrary file,
     and checks that `glimmer-pack list --json` reports every field and `extract` writes every
     entry byte for byte;
  2. builds a package with `glimmer-pack build` and checks it with the reader here.
Usage: independent_format.py GLIMMER_PACK
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

MARK = b"Glimmerbox"

# name, offset, kind ("i" i32, "u" colour, "b" flag byte)
HEADER_FIELDS = [
    ("PackageSize", 0, "i"), ("ItemCount", 8, "i"), ("SoundCount", 12, "i"),
    ("MaskCount", 16, "i"), ("Seconds", 20, "i"), ("DisplayOrder", 24, "i"),
    ("ItemTableSize", 28, "i"), ("BackgroundPackedSize", 32, "i"), ("BackgroundSize", 36, "i"),
    ("MaskTableSize", 40, "i"), ("PreviewSize", 44, "i"), ("SoundSectionSize", 48, "i"),
    ("BannerSize", 56, "i"), ("EntryDataSize", 60, "i"), ("BackColor1", 64, "u"),
    ("BackColor2", 68, "u"), ("GradientKind", 72, "i"), ("BackPictureMode", 76, "i"),
    ("RandomColors", 80, "b"), ("RandomGradient", 81, "b"), ("RenewBackground", 82, "b"),
    ("Stretch", 84, "i"), ("Loop", 88, "b"), ("Mute", 89, "b"), ("ShuffleMelody", 90, "b"),
    ("DesktopStart", 91, "b"), ("IntroFirstItem", 92, "b"), ("PlayOneRandom", 93, "b"),
    ("ExitMouseMove", 94, "b"), ("ExitMouseButton", 95, "b"), ("ExitKeyboard", 96, "b"),
    ("ExitESC", 97, "b"), ("HideGeneralTab", 98, "b"), ("HidePositionTab", 99, "b"),
    ("HideEffectsTab", 100, "b"), ("HideSoundTab", 101, "b"), ("HideBehaviorTab", 102, "b"),
    ("EffectSpeed", 104, "i"),
]
PACKER_FIELDS = {"PackageSize", "ItemCount", "SoundCount", "MaskCount", "ItemTableSize",
                 "BackgroundPackedSize", "BackgroundSize", "MaskTableSize", "PreviewSize",
                 "SoundSectionSize", "BannerSize", "EntryDataSize"}
ITEM_FIELDS = [
    ("Start", 0, "i"), ("Size", 4, "i"), ("PackedSize", 8, "i"), ("CaptionPosition", 20, "i"),
    ("CaptionColor", 24, "u"), ("CaptionMargin", 28, "i"), ("CaptionBoxColor", 32, "u"),
    ("CaptionStyle", 288, "i"), ("CaptionSize", 292, "i"), ("CaptionTransparent", 548, "i"),
    ("CaptionSmooth", 552, "i"), ("CaptionShadow", 556, "i"), ("ItemSeconds", 560, "i"),
    ("ItemStretch", 564, "i"), ("MaskIndex", 568, "i"), ("ItemEffect", 572, "i"),
]
TEXT_NAMES = ["Title", "AboutText", "Website", "Text4", "Text5", "Text6", "Text7", "Text8",
              "Text9", "Text10", "F1link", "Exitlink", "Bannerlink", "License", "Readme", "Effect"]


def put(buffer, offset, kind, value):
    if kind == "b":
        buffer[offset] = value
    else:
        struct.pack_into("<i" if kind == "i" else "<I", buffer, offset, value)


def get(buffer, offset, kind):
    if kind == "b":
        return buffer[offset]
    return struct.unpack_from("<i" if kind == "i" else "<I", buffer, offset)[0]


def ext_bytes(text):
    return text.encode("latin-1")[:5].ljust(5, b"\0")


def short_string(text):
    raw = text.encode("cp1252")
    return bytes([len(raw)]) + raw.ljust(251, b"\0")


def write_package(header, texts, items, masks, sounds, preview, banner, background):
    """items/masks/sounds: lists of (fields, data, compress). Returns the package bytes."""
    body = bytearray()
    item_records = []
    for fields, data, compress in items:
        stored = zlib.compress(data) if compress else data
        record = bytearray(576)
        values = dict(fields, Start=len(body), Size=len(data),
                      PackedSize=len(stored) if compress else 0)
        for name, offset, kind in ITEM_FIELDS:
            put(record, offset, kind, values[name])
        record[12:17] = ext_bytes(fields["Ext"])
        record[36:288] = short_string(fields["CaptionFont"])
        record[296:548] = short_string(fields["Caption"])
        item_records.append(record)
        body += stored
    mask_records = []
    for fields, data, compress in masks:
        stored = zlib.compress(data) if compress else data
        mask_records.append(struct.pack("<iiiB3x", len(body), len(data),
                                        len(stored) if compress else 0, fields["MaskFormat"]))
        body += stored
    header = dict(header, EntryDataSize=len(body), PreviewSize=len(preview),
                  BannerSize=len(banner))
    body += preview + banner
    for record in item_records:
        body += record
    for record in mask_records:
        body += record
    packed_background = zlib.compress(background)
    body += packed_background
    sound_start = len(body)
    sound_data = bytearray()
    sound_records = []
    for fields, data, compress in sounds:
        stored = zlib.compress(data) if compress else data
        record = bytearray(576)
        struct.pack_into("<iii", record, 0, len(sounds) * 576 + len(sound_data), len(data),
                         len(stored) if compress else 0)
        record[12:17] = ext_bytes(fields["Ext"])
        sound_records.append(record)
        sound_data += stored
    for record in sound_records:
        body += record
    body += sound_data
    header.update(ItemCount=len(items), MaskCount=len(masks), SoundCount=len(sounds),
                  ItemTableSize=576 * len(items), MaskTableSize=16 * len(masks),
                  BackgroundPackedSize=len(packed_background), BackgroundSize=len(background),
                  SoundSectionSize=len(body) - sound_start)
    for name in TEXT_NAMES:
        raw = texts[name] if isinstance(texts[name], bytes) else texts[name].encode("cp1252")
        body += struct.pack("<H", len(raw)) + raw
    header["PackageSize"] = len(body) + 174
    block = bytearray(164)
    for name, offset, kind in HEADER_FIELDS:
        put(block, offset, kind, header[name])
    block[108:113] = ext_bytes(header["BackgroundExt"])
    return bytes(body + block + MARK)


def read_package(data):
    """The independent reader: returns (header, texts, items, masks, sounds, start)."""
    assert data[-10:] == MARK, "mark missing"
    block = data[-174:-10]
    header = {name: get(block, offset, kind) for name, offset, kind in HEADER_FIELDS}
    header["BackgroundExt"] = block[108:113].split(b"\0")[0].decode("latin-1")
    start = len(data) - header["PackageSize"]
    offset = (start + header["EntryDataSize"] + header["PreviewSize"] + header["BannerSize"])
    items = []
    for i in range(header["ItemCount"]):
        record = data[offset + 576 * i: offset + 576 * (i + 1)]
        item = {name: get(record, o, kind) for name, o, kind in ITEM_FIELDS}
        item["Ext"] = record[12:17].split(b"\0")[0].decode("latin-1")
        item["CaptionFont"] = record[37:37 + record[36]].decode("cp1252")
        item["Caption"] = record[297:297 + record[296]].decode("cp1252")
        items.append(item)
    offset += header["ItemTableSize"]
    masks = []
    for i in range(header["MaskCount"]):
        s, size, packed, fmt = struct.unpack_from("<iiiB", data, offset + 16 * i)
        masks.append({"Start": s, "Size": size, "PackedSize": packed, "MaskFormat": fmt})
    offset += header["MaskTableSize"] + header["BackgroundPackedSize"]
    sound_section = offset
    sounds = []
    for i in range(header["SoundCount"]):
        s, size, packed = struct.unpack_from("<iii", data, offset + 576 * i)
        ext = data[offset + 576 * i + 12: offset + 576 * i + 17].split(b"\0")[0].decode("latin-1")
        sounds.append({"Start": s, "Size": size, "PackedSize": packed, "Ext": ext})
    offset = sound_section + header["SoundSectionSize"]
    texts = {}
    for name in TEXT_NAMES:
        (length,) = struct.unpack_from("<H", data, offset)
        texts[name] = data[offset + 2: offset + 2 + length]
        offset += 2 + length
    return header, texts, items, masks, sounds, start, sound_section


def entry_bytes(data, position, size, packed):
    if packed > 0:
        return zlib.decompress(data[position: position + packed])[:size]
    return data[position: position + size]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_listing_of_independent_package(pack, folder):
    header = {name: (index * 3 + 1) for index, (name, _, kind) in enumerate(HEADER_FIELDS)
              if kind != "b"}
    header.update({name: index % 2 for index, (name, _, kind) in enumerate(HEADER_FIELDS)
                   if kind == "b"})
    header.update(BackColor1=0x00C0FFEE, BackColor2=0x00123456, BackgroundExt=".jpeg")
    texts = {name: "%s text \u00e9\u20ac" % name for name in TEXT_NAMES}
    texts["Effect"] = bytes([1, 3, 116, 200])
    texts["Readme"] = "y" * 3000
    item_fields = {name: 1000 + index for index, (name, _, _) in enumerate(ITEM_FIELDS)}
    items = [(dict(item_fields, Ext=".MPEG", CaptionFont="Tahoma", Caption="Caf\u00e9 caption"),
              os.urandom(3000), False),
             (dict(item_fields, Ext=".png", CaptionFont="", Caption="", MaskIndex=0,
                   ItemStretch=-1), bytes(range(256)) * 400, True)]
    masks = [({"MaskFormat": 2}, bytes(5000), True), ({"MaskFormat": 0}, b"BMmask", False)]
    sounds = [({"Ext": ".wav"}, os.urandom(1234), False), ({"Ext": ".mid"}, b"M" * 4000, True)]
    preview, banner, background = b"BMpreview" * 10, b"banner!", b"background" * 300
    package = write_package(header, texts, items, masks, sounds, preview, banner, background)
    path = os.path.join(folder, "independent.bin")
    with open(path, "wb") as out:
        out.write(b"any file at all\n" * 100 + package)

    listing = json.loads(subprocess.run([pack, "list", path, "--json"], check=True,
                                        capture_output=True).stdout)
    expected_header, _, _, _, _, _, _ = read_package(package)
    for name, _, _ in HEADER_FIELDS:
        check(listing["header"][name] == expected_header[name], "header field " + name)
    check(listing["header"]["BackgroundExt"] == ".jpeg", "BackgroundExt")
    for name in TEXT_NAMES:
        if name == "Effect":
            check(listing["texts"][name] == [1, 3, 116, 200], "Effect codes")
        else:
            check(listing["texts"][name] == texts[name], "text " + name)
    check(len(listing["items"]) == 2 and len(listing["masks"]) == 2 and
          len(listing["sounds"]) == 2, "table lengths")
    _, _, read_items, read_masks, read_sounds, _, _ = read_package(package)
    for listed, read in zip(listing["items"], read_items):
        for key, value in read.items():
            check(listed[key] == value, "item field " + key)
    for listed, read in zip(listing["masks"] + listing["sounds"], read_masks + read_sounds):
        for key, value in read.items():
            check(listed[key] == value, "mask/sound field " + key)

    out_dir = os.path.join(folder, "extracted")
    subprocess.run([pack, "extract", path, out_dir], check=True, capture_output=True)
    names = sorted(os.listdir(out_dir))
    expected = {"item-0000.MPEG": items[0][1], "item-0001.png": items[1][1],
                "mask-0000.gif": masks[0][1], "mask-0001.bmp": masks[1][1],
                "sound-0000.wav": sounds[0][1], "sound-0001.mid": sounds[1][1],
                "preview.bmp": preview, "banner.bin": banner, "background.jpeg": background}
    for name, data in expected.items():
        check(name in names, "extracted " + name)
        with open(os.path.join(out_dir, name), "rb") as entry:
            check(entry.read() == data, "bytes of " + name)


def png_file(width, height, seed):
    """A real RGB PNG: build checks every picture with the runtime's decoder."""
    rows = b"".join(b"\0" + bytes((x * 7 + y * 3 + seed) & 0xFF for x in range(width * 3))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def bmp_file(width, height, seed):
    """A real 24-bit BMP."""
    row = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes((x + y + seed) & 0xFF for x in range(width * 3)) +
                      b"\0" * (row - width * 3) for y in range(height))
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0,
                        0) + pixels)


def check_built_package_in_independent_reader(pack, folder):
    with open(os.path.join(folder, "a.bmp"), "wb") as f:
        f.write(bmp_file(30, 20, 1))
    with open(os.path.join(folder, "b.png"), "wb") as f:
        f.write(png_file(60, 40, 2))
    with open(os.path.join(folder, "m.png"), "wb") as f:
        f.write(png_file(16, 16, 3))
    with open(os.path.join(folder, "s.ogg"), "wb") as f:
        f.write(os.urandom(999))
    with open(os.path.join(folder, "bg.png"), "wb") as f:
        f.write(png_file(40, 40, 4))
    manifest = {
        "header": {"Seconds": 9, "DisplayOrder": 2, "BackColor1": "#FF8000", "Mute": True,
                   "EffectSpeed": 7, "Stretch": 3, "HideSoundTab": True},
        "texts": {"Title": "Built \u00e9", "Website": "https://example.org", "Effect": [5, 2]},
        "background": "bg.png",
        "items": [{"file": "a.bmp", "Caption": "First", "ItemSeconds": 4, "CaptionColor": 255},
                  {"file": "b.png", "compress": True, "MaskIndex": 0, "ItemEffect": 2}],
        "masks": [{"file": "m.png", "compress": True}],
        "sounds": [{"file": "s.ogg"}],
    }
    manifest_path = os.path.join(folder, "manifest.json")
    with open(manifest_path, "w") as f:
        json.dump(manifest, f)
    runtime = os.path.join(folder, "runtime")
    with open(runtime, "wb") as f:
        f.write(b"\x7fELF fake runtime" * 50)
    out = os.path.join(folder, "built")
    subprocess.run([pack, "build", manifest_path, "-o", out, "--runtime", runtime], check=True,
                   capture_output=True)
    with open(out, "rb") as f:
        data = f.read()
    check(data.startswith(b"\x7fELF fake runtime" * 50), "runtime copied first")
    header, texts, items, masks, sounds, start, sound_section = read_package(data)
    check(header["PackageSize"] == len(data) - 850, "package size")
    for name, value in [("Seconds", 9), ("DisplayOrder", 2), ("BackColor1", 0x0080FF),
                        ("Mute", 1), ("EffectSpeed", 7), ("Stretch", 3), ("HideSoundTab", 1),
                        ("Loop", 1), ("ExitMouseMove", 1), ("ExitESC", 0), ("GradientKind", 1)]:
        check(header[name] == value, "built header " + name)
    check(header["BackgroundExt"] == ".png", "background ext")
    check(texts["Title"] == "Built \u00e9".encode("cp1252"), "title")
    check(texts["Effect"] == bytes([5, 2]), "effect")
    check(items[0]["Caption"] == "First" and items[0]["ItemSeconds"] == 4, "item 0 fields")
    check(items[0]["CaptionColor"] == 255 and items[0]["Ext"] == ".bmp", "item 0 colour/ext")
    check(items[1]["MaskIndex"] == 0 and items[1]["ItemEffect"] == 2, "item 1 fields")
    check(items[1]["PackedSize"] > 0 and items[0]["PackedSize"] == 0, "compression flags")
    for item, name in zip(items, ["a.bmp", "b.png"]):
        with open(os.path.join(folder, name), "rb") as f:
            check(entry_bytes(data, start + item["Start"], item["Size"], item["PackedSize"])
                  == f.read(), "item bytes " + name)
    with open(os.path.join(folder, "m.png"), "rb") as f:
        check(entry_bytes(data, start + masks[0]["Start"], masks[0]["Size"],
                          masks[0]["PackedSize"]) == f.read(), "mask bytes")
    check(masks[0]["MaskFormat"] == 1, "mask format from extension")
    with open(os.path.join(folder, "s.ogg"), "rb") as f:
        check(entry_bytes(data, sound_section + sounds[0]["Start"], sounds[0]["Size"],
                          sounds[0]["PackedSize"]) == f.read(), "sound bytes")
    background_at = sound_section - header["BackgroundPackedSize"]
    with open(os.path.join(folder, "bg.png"), "rb") as f:
        check(zlib.decompress(data[background_at:sound_section]) == f.read(), "background")


def main():
    pack = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        check_listing_of_independent_package(pack, folder)
    with tempfile.TemporaryDirectory() as folder:
        check_built_package_in_independent_reader(pack, folder)
    print("independent format checks passed")


if __name__ == "__main__":
    main()
