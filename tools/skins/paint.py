"""Drawing helpers shared by every skin: colours, gradients, bevels, grooves,
text placed by its cap line, screws. Rectangles are (left, top, right, bottom)
with right and bottom exclusive, like the editors' control rectangles."""
import functools
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIRS = ("/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation")
FONT_FILES = {
    "bold": "DejaVuSans-Bold.ttf",
    "regular": "DejaVuSans.ttf",
    "condensed-bold": "DejaVuSansCondensed-Bold.ttf",
    "liberation": "LiberationSans-Regular.ttf",
    "liberation-bold": "LiberationSans-Bold.ttf",
}


@functools.lru_cache(maxsize=None)
def font(face, size):
    name = FONT_FILES[face]
    for folder in FONT_DIRS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    raise FileNotFoundError("%s not found (install fonts-dejavu-core and fonts-liberation)" % name)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def shade(c, f):
    return tuple(max(0, min(255, int(round(x * f)))) for x in c)


def lighten(c, amount):
    return mix(c, (255, 255, 255), amount)


def inclusive(rect):
    l, t, r, b = rect
    return (l, t, r - 1, b - 1)


def fill(img, rect, colour):
    l, t, r, b = rect
    if r > l and b > t:
        ImageDraw.Draw(img).rectangle(inclusive(rect), fill=colour)


def vgradient(img, rect, stops):
    """Fills rect with a vertical gradient through stops [(t, colour), ...],
    t from 0 (top) to 1 (bottom)."""
    l, t, r, b = rect
    draw = ImageDraw.Draw(img)
    span = max(1, b - t - 1)
    for y in range(t, b):
        draw.line((l, y, r - 1, y), fill=along(stops, (y - t) / span))


def hgradient(img, rect, stops):
    l, t, r, b = rect
    draw = ImageDraw.Draw(img)
    span = max(1, r - l - 1)
    for x in range(l, r):
        draw.line((x, t, x, b - 1), fill=along(stops, (x - l) / span))


def along(stops, t):
    if t <= stops[0][0]:
        return stops[0][1]
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 1.0)
    return stops[-1][1]


def bevel(img, rect, top_left, bottom_right):
    """A one-pixel edge: top and left in one colour, bottom and right in the other."""
    l, t, r, b = rect
    draw = ImageDraw.Draw(img)
    draw.line((l, t, r - 1, t), fill=top_left)
    draw.line((l, t, l, b - 1), fill=top_left)
    draw.line((l + 1, b - 1, r - 1, b - 1), fill=bottom_right)
    draw.line((r - 1, t + 1, r - 1, b - 1), fill=bottom_right)


def outline(img, rect, colour):
    ImageDraw.Draw(img).rectangle(inclusive(rect), outline=colour)


def recess(img, rect, inner, shadow, light, margin=1):
    """A window cut into the panel around rect: rect and `margin` pixels
    around it filled with `inner`, framed by a shadow line above and left and
    a highlight below and right."""
    l, t, r, b = rect
    outer = (l - margin - 1, t - margin - 1, r + margin + 1, b + margin + 1)
    fill(img, outer, inner)
    bevel(img, outer, shadow, light)


def groove(img, rect, dark, light, radius=3, gap=None):
    """An engraved rounded frame: a dark line with a light line one pixel
    below and right of it. gap, (x0, x1), leaves the top edge open between x0
    and x1 for a heading."""
    for offset, colour in ((1, light), (0, dark)):
        l, t, r, b = (v + offset for v in rect)
        _rounded_lines(img, (l, t, r, b), radius, colour, gap and (gap[0] + offset, gap[1] + offset))


def _rounded_lines(img, rect, radius, colour, gap):
    l, t, r, b = rect
    r, b = r - 1, b - 1
    draw = ImageDraw.Draw(img)
    if gap:
        draw.line((l + radius, t, gap[0], t), fill=colour)
        draw.line((gap[1], t, r - radius, t), fill=colour)
    else:
        draw.line((l + radius, t, r - radius, t), fill=colour)
    draw.line((l + radius, b, r - radius, b), fill=colour)
    draw.line((l, t + radius, l, b - radius), fill=colour)
    draw.line((r, t + radius, r, b - radius), fill=colour)
    d = 2 * radius
    draw.arc((l, t, l + d, t + d), 180, 270, fill=colour)
    draw.arc((r - d, t, r, t + d), 270, 360, fill=colour)
    draw.arc((l, b - d, l + d, b), 90, 180, fill=colour)
    draw.arc((r - d, b - d, r, b), 0, 90, fill=colour)


# ---- text ------------------------------------------------------------------

def text_width(face, s, spacing=0):
    return int(round(sum(face.getlength(ch) for ch in s) + spacing * max(0, len(s) - 1)))


def cap_offset(face):
    """Distance from the y passed to Pillow to the top of a capital H."""
    return face.getbbox("H")[1]


def text_mask(size, s, x, y_cap, face, spacing=0, align="left"):
    """An "L" mask of size with s drawn so that its capitals start at y_cap.
    x is the left edge, the centre or the right edge per align."""
    width = text_width(face, s, spacing)
    if align == "center":
        x = x - width / 2.0
    elif align == "right":
        x = x - width
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    y = y_cap - cap_offset(face)
    pen = float(x)
    for ch in s:
        draw.text((int(round(pen)), y), ch, font=face, fill=255)
        pen += face.getlength(ch) + spacing
    return mask


def paint_mask(img, mask, colour, strength=1.0, offset=(0, 0)):
    if offset != (0, 0):
        shifted = Image.new("L", mask.size, 0)
        shifted.paste(mask, offset)
        mask = shifted
    if strength != 1.0:
        mask = mask.point(lambda v: int(v * strength))
    img.paste(Image.new("RGB", img.size, colour), (0, 0), mask)


def label(img, s, x, y_cap, face, colour, spacing=0, align="center", shadow=None, highlight=None):
    """Engraved lettering: an optional dark line above and left of the glyphs
    and a faint highlight below them, under the lettering itself."""
    mask = text_mask(img.size, s, x, y_cap, face, spacing, align)
    if highlight:
        paint_mask(img, mask, highlight, 0.55, (0, 1))
    if shadow:
        paint_mask(img, mask, shadow, 0.9, (0, -1))
    paint_mask(img, mask, colour)
    return mask


def glow(img, mask, colour, radius, strength):
    halo = mask.filter(ImageFilter.GaussianBlur(radius)).point(lambda v: min(255, int(v * strength)))
    img.paste(Image.new("RGB", img.size, colour), (0, 0), halo)


# ---- small round things ----------------------------------------------------

def supersampled(size, painter, factor=4):
    """Runs painter(draw, factor) on an RGBA canvas factor times larger and
    returns it reduced to size (smooth edges without a vector library)."""
    big = Image.new("RGBA", (size[0] * factor, size[1] * factor), (0, 0, 0, 0))
    painter(ImageDraw.Draw(big), factor)
    return big.resize(size, Image.LANCZOS)


def screw(img, cx, cy, radius=4, angle=30):
    """A flat-head screw sunk into the panel."""
    import math
    size = 2 * radius + 3

    def painter(draw, k):
        c = (size * k) / 2.0
        ro = (radius + 1) * k
        draw.ellipse((c - ro, c - ro, c + ro, c + ro), fill=(8, 8, 10, 200))
        r = radius * k
        steps = 12
        for i in range(steps, 0, -1):
            rr = r * i / steps
            tone = mix((78, 80, 86), (196, 198, 204), 1 - i / steps)
            dx = -0.25 * (r - rr)
            draw.ellipse((c - rr + dx, c - rr + dx, c + rr + dx, c + rr + dx), fill=tone + (255,))
        a = math.radians(angle)
        ux, uy = math.cos(a) * r * 0.8, math.sin(a) * r * 0.8
        w = max(1, int(k * 1.1))
        draw.line((c - ux, c - uy, c + ux, c + uy), fill=(30, 30, 34, 255), width=w)
        draw.line((c - ux + k * 0.6, c - uy + k * 0.6, c + ux + k * 0.6, c + uy + k * 0.6),
                  fill=(210, 212, 218, 140), width=max(1, k // 2))

    sprite = supersampled((size, size), painter)
    img.paste(sprite, (cx - size // 2, cy - size // 2), sprite)


def led_dot(img, cx, cy, colour, radius=2):
    size = 2 * radius + 5

    def painter(draw, k):
        c = size * k / 2.0
        for rr, a in ((radius * 2.2, 50), (radius * 1.5, 90)):
            draw.ellipse((c - rr * k, c - rr * k, c + rr * k, c + rr * k), fill=colour + (a,))
        draw.ellipse((c - radius * k, c - radius * k, c + radius * k, c + radius * k), fill=colour + (255,))
        h = radius * 0.45 * k
        draw.ellipse((c - h - k * 0.4, c - h - k * 0.4, c + h - k * 0.4, c + h - k * 0.4),
                     fill=lighten(colour, 0.7) + (255,))

    sprite = supersampled((size, size), painter)
    img.paste(sprite, (cx - size // 2, cy - size // 2), sprite)


def noise_rows(img, rect, seed, amount):
    """Brushed-metal streaks: each row shifted a little lighter or darker,
    with a faint grain along it. Deterministic for a given seed."""
    import random
    from PIL import ImageChops
    rnd = random.Random(seed)
    l, t, r, b = rect
    w, h = r - l, b - t
    lift, sink = bytearray(w * h), bytearray(w * h)
    i = 0
    for _ in range(h):
        row_shift = 0.6 * rnd.uniform(-amount, amount)
        grain = 0.0
        for _ in range(w):
            grain = 0.85 * grain + 0.15 * rnd.uniform(-amount, amount)
            d = int(round(row_shift + grain))
            if d > 0:
                lift[i] = d
            elif d < 0:
                sink[i] = -d
            i += 1
    up = Image.frombytes("L", (w, h), bytes(lift))
    down = Image.frombytes("L", (w, h), bytes(sink))
    area = img.crop(rect)
    channels = [ImageChops.subtract(ImageChops.add(c, up), down) for c in area.split()]
    img.paste(Image.merge("RGB", channels), (l, t))
