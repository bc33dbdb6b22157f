"""The window backgrounds (bitmap 128): a dark brushed panel with a title
strip, engraved group frames and labels, seats for every control, read-out
windows and a plate with the product word, in the plug-in's accent colour."""
import math

from PIL import Image, ImageDraw

import layouts as L
from paint import (bevel, font, glow, groove, label, lighten, noise_rows, paint_mask, recess, screw, shade,
                   supersampled, text_mask, text_width, vgradient)

PANEL_TOP = (50, 52, 60)
PANEL_BOTTOM = (34, 35, 41)
GROOVE_DARK = (18, 19, 22)
GROOVE_LIGHT = (70, 73, 82)
LABEL = (206, 210, 220)
LABEL_SHADOW = (10, 10, 12)
LABEL_LIGHT = (80, 83, 93)
SMALL = (150, 155, 166)
BOX_SHADOW = (12, 12, 14)
BOX_LIGHT = (84, 87, 97)
SEAT = (14, 14, 17)

STYLES = {
    # face, size, letter spacing
    "label": ("condensed-bold", 9, 1),
    "small": ("bold", 8, 1),
    "heading": ("bold", 9, 2),
    "unit": ("regular", 8, 0),
}


def background(skin):
    w, h = skin.size
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, PANEL_TOP), (1, PANEL_BOTTOM)])
    noise_rows(img, (0, 0, w, h), seed=sum(map(ord, skin.name)), amount=2.2)
    _title_strip(img, skin)
    _frame(img, skin)
    if skin.side_panel:
        _plate(img, skin)
    for group in skin.groups:
        _group(img, skin, group)
    for control in skin.controls:
        _seat(img, skin, control)
    for text in skin.labels:
        _label(img, skin, text)
    for x, y in skin.screws:
        screw(img, x, y, 4, angle=(x * 7 + y * 13) % 180)
    return img, None


def _frame(img, skin):
    w, h = skin.size
    bevel(img, (0, 0, w, h), (8, 8, 10), (8, 8, 10))
    bevel(img, (1, 1, w - 1, h - 1), (92, 95, 106), (20, 20, 24))


def _title_strip(img, skin):
    w, _ = skin.size
    t = skin.title_height
    vgradient(img, (0, 0, w, t), [(0, (30, 31, 36)), (0.5, (20, 21, 25)), (1, (14, 14, 17))])
    draw = ImageDraw.Draw(img)
    draw.line((0, t - 2, w, t - 2), fill=shade(skin.accent, 0.75))
    draw.line((0, t - 1, w, t - 1), fill=(6, 6, 8))
    draw.line((0, t, w, t), fill=(76, 79, 88))

    first, second = skin.product
    face = font("bold", 21)
    cap = face.getbbox("H")[3] - face.getbbox("H")[1]
    y_cap = (t - 2 - cap) // 2
    x = 18
    m1 = text_mask(img.size, first, x, y_cap, face)
    paint_mask(img, m1, (0, 0, 0), 0.8, (0, 1))
    paint_mask(img, m1, (214, 217, 226))
    x2 = x + text_width(face, first) + (0 if skin.name == "reverb" else 6)
    m2 = text_mask(img.size, second, x2, y_cap, face)
    glow(img, m2, skin.accent, 3, 0.5)
    paint_mask(img, m2, (0, 0, 0), 0.8, (0, 1))
    paint_mask(img, m2, lighten(skin.accent, 0.1))

    small = font("bold", 8)
    right = w - 18
    title_end = x2 + text_width(face, second)
    if right - text_width(small, skin.subtitle, 2) > title_end + 16:
        label(img, skin.subtitle, right, y_cap, small, (176, 180, 190), 2, "right")
        label(img, "BRENMOOR", right, y_cap + cap - 6, small, shade(skin.accent, 0.85), 3, "right")
    else:
        label(img, "BRENMOOR", right, y_cap + (cap - 6) // 2, small, shade(skin.accent, 0.85), 3, "right")


def _group(img, skin, group):
    gap = None
    if group.title:
        face, size, spacing = STYLES["heading"]
        f = font(face, size)
        cx = group.title_x if group.title_x is not None else (group.rect[0] + group.rect[2]) // 2
        half = text_width(f, group.title, spacing) // 2 + 6
        gap = (cx - half, cx + half)
    groove(img, group.rect, GROOVE_DARK, GROOVE_LIGHT, 4, gap)
    if group.title:
        cap = f.getbbox("H")[3] - f.getbbox("H")[1]
        label(img, group.title, cx, group.rect[1] - cap // 2, f, lighten(skin.accent, 0.15), spacing, "center",
              LABEL_SHADOW)


def _label(img, skin, text):
    face, size, spacing = STYLES[text.style]
    colour = {"label": LABEL, "small": SMALL, "unit": SMALL, "heading": lighten(skin.accent, 0.15)}[text.style]
    label(img, text.text, text.x, text.y, font(face, size), colour, spacing, text.align, LABEL_SHADOW, LABEL_LIGHT)


def _seat(img, skin, c):
    """What the panel shows around a control: a dark seat around tracks and
    meters, tick marks beside horizontal faders, a black window around each
    read-out, a bezel around buttons."""
    l, t, r, b = c.rect
    if isinstance(c, L.Display):
        # The read-out paints its own black box over left..right and top..bottom inclusive.
        recess(img, (l, t, r + 1, b + 1), (0, 0, 0), BOX_SHADOW, BOX_LIGHT, margin=2)
    elif isinstance(c, L.Meter):
        recess(img, c.rect, (4, 4, 5), BOX_SHADOW, BOX_LIGHT, margin=1)
    elif isinstance(c, L.Toggle):
        recess(img, c.rect, SEAT, BOX_SHADOW, BOX_LIGHT, margin=0)
    elif isinstance(c, L.VFader):
        recess(img, c.rect, SEAT, (24, 25, 29), (62, 65, 73), margin=0)
    elif isinstance(c, L.HFader):
        recess(img, c.rect, SEAT, (24, 25, 29), (62, 65, 73), margin=0)
        if c.ticks:
            _hticks(img, skin, c)


def _hticks(img, skin, c):
    draw = ImageDraw.Draw(img)
    l, t, r, b = c.rect
    for i, x in enumerate(sorted(L.handle_centres(c, skin.handle_size(c), L.QUARTERS))):
        major = i in (0, 2, 4)
        colour = (136, 140, 150) if major else (96, 99, 108)
        length = 3 if major else 2
        x += l
        if c.ticks == "below":
            draw.line((x, b + 2, x, b + 1 + length), fill=colour)
        else:
            draw.line((x, t - 1 - length, x, t - 2), fill=colour)


# ---- the plate with the product word -------------------------------------

def _plate(img, skin):
    l, t, r, b = skin.side_panel
    vgradient(img, skin.side_panel, [(0, (26, 27, 32)), (1, (18, 18, 22))])
    _emblem(img, skin)
    bevel(img, (l, t, r, b), (10, 10, 12), (82, 85, 95))
    bevel(img, (l + 1, t + 1, r - 1, b - 1), (16, 16, 19), (40, 42, 48))
    word = skin.side_word
    big = font("bold", 30 if (b - t) > 120 else 22)
    cap = big.getbbox("H")[3] - big.getbbox("H")[1]
    cx = (l + r) // 2
    if b - t > 120:
        y_cap = t + 64
        small = font("bold", 9)
        label(img, "MARVEX", cx, y_cap - 18, small, (170, 174, 184), 4, "center", LABEL_SHADOW)
        label(img, skin.subtitle, cx, y_cap + cap + 12, font("bold", 8), shade(skin.accent, 0.8), 2, "center")
    else:
        y_cap = t + (b - t - cap) // 2
    mask = text_mask(img.size, word, cx, y_cap, big, 3, "center")
    glow(img, mask, skin.accent, 4, 0.55)
    paint_mask(img, mask, (0, 0, 0), 0.9, (1, 2))
    paint_mask(img, mask, lighten(skin.accent, 0.2))


def _emblem(img, skin):
    l, t, r, b = skin.side_panel
    if skin.emblem_rows:
        t, b = skin.emblem_rows
    w, h = r - l, b - t
    colour = skin.accent
    k = 3

    def ripples(draw, k):
        cx, cy = w * 0.5 * k, (h * 0.62) * k
        for i in range(1, 14):
            rr = i * 11 * k
            a = max(0, 120 - i * 8)
            draw.ellipse((cx - rr, cy - rr * 0.42, cx + rr, cy + rr * 0.42), outline=colour + (a,), width=k)

    def echoes(draw, k):
        # An impulse and its repeats, each quieter than the one before.
        mid = h * 0.5 * k
        for i in range(12):
            x = (18 + i * 13) * k
            half = (h * 0.46) * (0.8 ** i) * k
            a = max(0, 170 - i * 12)
            draw.rounded_rectangle((x, mid - half, x + 4 * k, mid + half), 2 * k, fill=colour + (a,))

    def wave(draw, k, phases, amplitude, freq):
        cy = h * 0.5 * k
        for j, phase in enumerate(phases):
            pts = []
            for x in range(0, w * k, k):
                u = x / (w * k)
                y = cy + amplitude * k * math.sin(2 * math.pi * freq * u + phase) * (0.4 + 0.6 * math.sin(math.pi * u))
                pts.append((x, y))
            draw.line(pts, fill=colour + (110 - 25 * j,), width=k)

    painters = {
        "ripples": ripples,
        "echoes": echoes,
        "sweep": lambda d, k: wave(d, k, (0.0, 0.9, 1.8), 20, 3.2),
        "voices": lambda d, k: wave(d, k, (0.0, 2.1, 4.2), 18, 2.0),
    }
    sprite = supersampled((w, h), painters[skin.emblem], k)
    # Faint: the motif stays behind the lettering.
    alpha = sprite.getchannel("A").point(lambda v: int(v * 0.5))
    img.paste(sprite.convert("RGB"), (l, t), alpha)
