"""Pictures of the editors as the toolkit will draw them: each control's
bitmaps composited over the background at its rectangle with the toolkit's
placement rules, read-outs as yellow text in their black boxes. Reads the BMP
files back, so the preview shows exactly what was written."""
import os

from PIL import Image, ImageDraw, ImageFont

import bmp8
import layouts as L
from paint import FONT_DIRS

READOUT_TEXT = (255, 255, 0)


def load(folder, number):
    with open(os.path.join(folder, "%d.bmp" % number), "rb") as f:
        return bmp8.decode(f.read())


def keyed_paste(dst, src, at, box=None):
    """Pastes src at `at`, leaving out key-coloured pixels, clipped to box."""
    mask = Image.eval(src.convert("L"), lambda v: 0)
    sp, mp = src.load(), mask.load()
    for y in range(src.size[1]):
        for x in range(src.size[0]):
            mp[x, y] = 0 if sp[x, y] == bmp8.KEY else 255
    if box:
        l, t, r, b = box
        x0, y0 = max(0, l - at[0]), max(0, t - at[1])
        x1, y1 = min(src.size[0], r - at[0]), min(src.size[1], b - at[1])
        if x1 <= x0 or y1 <= y0:
            return
        src, mask = src.crop((x0, y0, x1, y1)), mask.crop((x0, y0, x1, y1))
        at = (at[0] + x0, at[1] + y0)
    dst.paste(src, at, mask)


def readout_font():
    for folder in FONT_DIRS:
        path = os.path.join(folder, "LiberationSans-Regular.ttf")
        if os.path.exists(path):
            return ImageFont.truetype(path, 10)
    return ImageFont.load_default()


def draw_readout(img, rect, text):
    l, t, r, b = rect
    ImageDraw.Draw(img).rectangle((l, t, r, b), fill=(0, 0, 0))
    face = readout_font()
    ascent, descent = face.getmetrics()
    width = sum(int(face.getlength(ch)) for ch in text)
    top = t + int(((b - t) - (ascent + descent)) / 2)
    x = l + ((r - l) - width) // 2
    layer = Image.new("RGB", img.size)
    mask = Image.new("L", img.size, 0)
    pen = x
    draw = ImageDraw.Draw(mask)
    for ch in text:
        draw.text((pen, top + ascent), ch, font=face, fill=255, anchor="ls")
        pen += int(face.getlength(ch))
    clip = Image.new("L", img.size, 0)
    ImageDraw.Draw(clip).rectangle((l, t, r - 1, b - 1), fill=255)
    mask = Image.composite(mask, Image.new("L", img.size, 0), clip)
    layer.paste(READOUT_TEXT, (0, 0, img.size[0], img.size[1]))
    img.paste(layer, (0, 0), mask)


def compose(skin, folder):
    img = load(folder, 128).copy()
    bitmaps = {n: load(folder, n) for n in skin.bitmaps if n != 128}
    for c in skin.controls:
        l, t, r, b = c.rect
        if isinstance(c, L.Toggle):
            pic = bitmaps[c.bitmap]
            half = pic.size[1] // 2
            y = half if c.value else 0
            img.paste(pic.crop((0, y, r - l, y + (b - t))), (l, t))
        elif isinstance(c, (L.VFader, L.HFader)):
            well = Image.new("RGB", (r - l, b - t))
            well.paste(bitmaps[c.track].crop((0, 0, r - l, b - t)), (0, 0))
            handle = bitmaps[c.handle]
            start = L.handle_start(c, c.value, handle.size)
            if isinstance(c, L.VFader):
                keyed_paste(well, handle, (c.offset[0], start), (0, 0, r - l, b - t))
            else:
                keyed_paste(well, handle, (start, c.offset[1]), (0, 0, r - l, b - t))
            img.paste(well, (l, t))
        elif isinstance(c, L.Meter):
            lit, unlit = bitmaps[c.lit], bitmaps[c.unlit]
            dark = int((1.0 - c.value) * c.leds + 0.5)
            d = int(dark / c.leds * lit.size[1])
            if d > 0:
                img.paste(unlit.crop((0, 0, r - l, d)), (l, t))
            if d < b - t:
                img.paste(lit.crop((0, d, r - l, b - t)), (l, t + d))
        elif isinstance(c, L.Display):
            draw_readout(img, c.rect, c.text)
    return img


def sheet(skin, folder, scale=4):
    """All small bitmaps of a skin side by side, enlarged, on a grey card."""
    pics = [(n, load(folder, n)) for n in sorted(skin.bitmaps) if n != 128]
    pad = 8
    width = sum(p.size[0] * scale + pad for _, p in pics) + pad
    height = max(p.size[1] for _, p in pics) * scale + 2 * pad
    card = Image.new("RGB", (width, height), (128, 128, 136))
    x = pad
    for _, p in pics:
        card.paste(p.resize((p.size[0] * scale, p.size[1] * scale), Image.NEAREST), (x, pad))
        x += p.size[0] * scale + pad
    return card


def write(skin, folder, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    img = compose(skin, folder)
    path = os.path.join(out_dir, "%s.png" % skin.name)
    img.save(path)
    img.resize((img.size[0] * 2, img.size[1] * 2), Image.NEAREST).save(
        os.path.join(out_dir, "%s-2x.png" % skin.name))
    sheet(skin, folder).save(os.path.join(out_dir, "%s-parts.png" % skin.name))
    return path
