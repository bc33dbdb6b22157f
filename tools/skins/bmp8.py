"""8-bit indexed BMP files: reducing an RGB picture to 256 colours and writing
and reading the uncompressed Windows format the editors embed."""
import struct

from PIL import Image

# Pixels of this colour are left out when the toolkit draws a bitmap
# transparently (fader handles); nothing else may carry it.
KEY = (255, 255, 255)
NEAR_WHITE = (254, 254, 254)

_FILE_HEADER = 14
_INFO_HEADER = 40


def to_indexed(rgb, key_mask=None):
    """Returns (palette, rows): palette a list of at most 256 RGB triples,
    rows a list of lists of palette indices.

    key_mask, when given, is an "L" image of the same size whose non-zero
    pixels become the key colour; every other pixel is kept off pure white so
    that it never turns transparent by accident."""
    rgb = rgb.convert("RGB")
    w, h = rgb.size
    source = list(rgb.getdata())
    keys = list(key_mask.getdata()) if key_mask is not None else [0] * (w * h)
    visible = [NEAR_WHITE if c == KEY else c for c, k in zip(source, keys) if not k]
    slots = 255 if any(keys) else 256

    distinct = sorted(set(visible))
    if len(distinct) <= slots:
        palette = distinct
        lookup = {c: i for i, c in enumerate(palette)}
        opaque = [lookup[NEAR_WHITE if c == KEY else c] if not k else 0 for c, k in zip(source, keys)]
    else:
        palette, opaque = _quantize(rgb, source, keys, slots)

    if any(keys):
        key_index = len(palette)
        palette = palette + [KEY]
        indices = [key_index if k else i for i, k in zip(opaque, keys)]
    else:
        indices = opaque
    rows = [indices[y * w:(y + 1) * w] for y in range(h)]
    return palette, rows


def _quantize(rgb, source, keys, slots):
    # Key pixels take a colour of their neighbourhood's kind so they do not
    # steal a palette slot; they are overwritten afterwards anyway.
    filler = next((c for c, k in zip(source, keys) if not k), (0, 0, 0))
    work = Image.new("RGB", rgb.size)
    work.putdata([filler if k else (NEAR_WHITE if c == KEY else c) for c, k in zip(source, keys)])
    try:
        method = Image.Quantize.LIBIMAGEQUANT
        reduced = work.quantize(colors=slots, method=method, dither=Image.Dither.NONE)
    except (ValueError, OSError):
        reduced = work.quantize(colors=slots, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    flat = reduced.getpalette()[: 3 * slots]
    palette = [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    palette = [NEAR_WHITE if c == KEY else c for c in palette]
    return palette, list(reduced.getdata())


def encode(palette, rows, top_down=False):
    """The bytes of an 8-bit BMP with a BITMAPINFOHEADER, its rows stored
    bottom-up (or top-down, with a negative height)."""
    height, width = len(rows), len(rows[0])
    if not 1 <= len(palette) <= 256:
        raise ValueError("palette of %d colours" % len(palette))
    stride = (width + 3) & ~3
    pad = b"\0" * (stride - width)
    pixels = b"".join(bytes(r) + pad for r in (rows if top_down else reversed(rows)))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = _FILE_HEADER + _INFO_HEADER + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", _INFO_HEADER, width, -height if top_down else height, 1, 8, 0, len(pixels),
                       2835, 2835, len(palette), len(palette))
    return header + info + table + pixels


def write_indexed(path, palette, rows, top_down=False):
    """Writes rows of palette indices as an 8-bit BMP file (the small test
    skins are drawn this way, index by index)."""
    with open(path, "wb") as f:
        f.write(encode(palette, rows, top_down))


def decode(data):
    """Reads what encode writes (and any uncompressed 8-bit BMP with a
    40-byte or larger header) back into an RGB image; raises ValueError on
    anything else. Mirrors the checks of the toolkit's reader."""
    if len(data) < _FILE_HEADER + _INFO_HEADER or data[:2] != b"BM":
        raise ValueError("not a BMP file")
    (offset,) = struct.unpack_from("<I", data, 10)
    (info_size, width, height, _planes, bpp, compression, _image_size, _xr, _yr, used,
     _important) = struct.unpack_from("<IiiHHIIiiII", data, _FILE_HEADER)
    if info_size < _INFO_HEADER or bpp != 8 or compression != 0:
        raise ValueError("not an uncompressed 8-bit BMP (bpp %d, compression %d)" % (bpp, compression))
    top_down = height < 0
    height = abs(height)
    if width <= 0 or height == 0:
        raise ValueError("empty picture")
    entries = used if 0 < used <= 256 else 256
    start = _FILE_HEADER + info_size
    if start + 4 * entries > offset:
        raise ValueError("palette runs into the pixels")
    palette = [tuple(reversed(data[start + 4 * i:start + 4 * i + 3])) for i in range(entries)]
    stride = (width + 3) & ~3
    if offset + stride * height > len(data):
        raise ValueError("pixel data cut short")
    image = Image.new("RGB", (width, height))
    out = []
    for y in range(height):
        row = y if top_down else height - 1 - y
        line = data[offset + row * stride:offset + row * stride + width]
        for index in line:
            if index >= entries:
                raise ValueError("pixel index %d beyond the palette" % index)
            out.append(palette[index])
    image.putdata(out)
    return image


def write(path, rgb, key_mask=None):
    palette, rows = to_indexed(rgb, key_mask)
    data = encode(palette, rows)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)
