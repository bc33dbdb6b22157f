"""The small bitmaps of the skins: fader tracks and handles, LED columns,
buttons. Each painter returns (rgb image, key mask or None); the key mask
marks the pixels that must come out in the transparent key colour."""
import struct

from PIL import Image, ImageDraw

import layouts as L
from paint import along, bevel, fill, font, glow, lighten, mix, paint_mask, shade, text_mask, vgradient

# Family colours: the same on every plug-in so that shared bitmaps match.
WELL = (20, 21, 25)          # inside of a recessed track
WELL_SHADOW = (6, 6, 8)
WELL_LIGHT = (74, 77, 86)
SLOT = (2, 2, 3)
TICK_MAJOR = (128, 132, 142)
TICK_MINOR = (78, 81, 90)
GLASS = (9, 11, 12)
AMBER = (255, 178, 54)
MONO_OFF_TEXT = (84, 148, 255)
MONO_ON_TEXT = (255, 224, 40)
HANDLE_LIGHT = (255, 238, 120)
HANDLE_DEEP = (236, 184, 16)

LED_STOPS = [(0.0, (34, 214, 72)), (0.56, (96, 232, 60)), (0.70, (250, 226, 48)), (0.84, (255, 150, 36)),
             (0.90, (246, 52, 40)), (1.0, (246, 52, 40))]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def led_boundaries(leds, height):
    """Rows at which the toolkit splits a vertical meter between its unlit and
    lit pictures: for k dark LEDs from the top, trunc((k / leds) * height)
    in single precision."""
    out = []
    for k in range(leds + 1):
        out.append(int(f32(f32(f32(float(k)) / f32(float(leds))) * f32(float(height)))))
    return out


def led_cells(leds, height):
    """The LED cells (top, bottom) from top to bottom. A meter with room for
    whole LEDs gets one cell per LED, so a split never cuts one; a meter with
    more LEDs than rows gets an even 3-pixel pitch instead."""
    if height / leds >= 2.5:
        b = led_boundaries(leds, height)
        return [(b[i], b[i + 1]) for i in range(leds) if b[i + 1] > b[i]]
    cells = []
    top = height % 3
    if top:
        cells.append((0, top))
    for y in range(top, height, 3):
        cells.append((y, y + 3))
    return cells


def _first(skin, number, kind):
    for c in skin.controls_using(number):
        if isinstance(c, kind):
            return c
    return None


# ---- faders ----------------------------------------------------------------

def vtrack(skin, number, w, h):
    c = _first(skin, number, L.VFader)
    centres = sorted(L.handle_centres(c, skin.handle_size(c), L.TENTHS))
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, (17, 18, 22)), (1, (25, 26, 31))])
    bevel(img, (0, 0, w, h), WELL_SHADOW, WELL_LIGHT)
    draw = ImageDraw.Draw(img)
    top, bottom = centres[0] - 3, centres[-1] + 3
    mid = w // 2
    fill(img, (mid - 2, top, mid + 2, bottom + 1), SLOT)
    draw.line((mid - 2, top, mid + 1, top), fill=(0, 0, 0))
    draw.line((mid - 3, top, mid - 3, bottom), fill=(12, 12, 15))
    draw.line((mid + 2, top + 1, mid + 2, bottom), fill=(46, 48, 55))
    draw.line((mid - 2, bottom + 1, mid + 2, bottom + 1), fill=(50, 52, 59))
    for i, y in enumerate(centres):
        major = i % 5 == 0
        colour = TICK_MAJOR if major else TICK_MINOR
        reach = 4 if major else 2
        draw.line((2, y, 2 + reach, y), fill=colour)
        draw.line((w - 3 - reach, y, w - 3, y), fill=colour)
    return img, None


def vhandle(skin, number, w, h):
    """A metal fader cap seen from above: bright top face, ridged grip, a
    black index line across the middle."""
    img = Image.new("RGB", (w, h))
    profile = [mix((236, 238, 242), (132, 135, 144), (y / (h - 1)) ** 1.3) for y in range(h)]
    for y in range(h):
        for x in range(w):
            edge = min(x, w - 1 - x)
            side = 0.78 if edge == 0 else 0.9 if edge == 1 else 1.0
            img.putpixel((x, y), shade(profile[y], side))
    draw = ImageDraw.Draw(img)
    mid = h // 2
    for y in (3, 5, mid + 3, mid + 5):
        if 1 <= y < h - 2:
            draw.line((2, y, w - 3, y), fill=shade(profile[y], 0.72))
            draw.line((2, y + 1, w - 3, y + 1), fill=lighten(profile[y + 1], 0.2))
    draw.line((1, mid, w - 2, mid), fill=(18, 18, 21))
    draw.line((1, mid + 1, w - 2, mid + 1), fill=lighten(profile[mid + 1], 0.35))
    outline = (26, 27, 31)
    draw.line((1, 0, w - 2, 0), fill=outline)
    draw.line((1, h - 1, w - 2, h - 1), fill=outline)
    draw.line((0, 1, 0, h - 2), fill=outline)
    draw.line((w - 1, 1, w - 1, h - 2), fill=outline)
    key = Image.new("L", (w, h), 0)
    for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        key.putpixel(p, 255)
    return img, key


def htrack(skin, number, w, h):
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, (14, 15, 18)), (1, (26, 27, 32))])
    bevel(img, (0, 0, w, h), WELL_SHADOW, WELL_LIGHT)
    draw = ImageDraw.Draw(img)
    mid = (h - 1) // 2
    draw.line((2, mid, w - 3, mid), fill=SLOT)
    if h >= 9:
        draw.line((2, mid - 1, w - 3, mid - 1), fill=(4, 4, 5))
        draw.line((2, mid + 1, w - 3, mid + 1), fill=(36, 38, 44))
    else:
        draw.line((2, mid + 1, w - 3, mid + 1), fill=(34, 36, 42))
    return img, None


def hhandle(skin, number, w, h):
    """A slim bar standing in the track, lit in the family's value yellow so
    that it stands out at a glance from the dark track and the grey ticks:
    a bright left half, a deeper right half, darker ends."""
    img = Image.new("RGB", (w, h))
    for y in range(h):
        t = y / (h - 1)
        light = mix(HANDLE_LIGHT, HANDLE_DEEP, 0.35 * t)
        dark = mix(HANDLE_DEEP, (150, 104, 0), 0.5 * t)
        end = y in (0, h - 1)
        for x in range(w):
            colour = light if x < (w + 1) // 2 else dark
            img.putpixel((x, y), shade(colour, 0.8) if end else colour)
    return img, None


def readout_vtrack(skin, number, w, h):
    """A dark glass slot in which a glowing marker moves."""
    c = _first(skin, number, L.VFader)
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, GLASS), (1, (14, 16, 18))])
    bevel(img, (0, 0, w, h), WELL_SHADOW, WELL_LIGHT)
    draw = ImageDraw.Draw(img)
    for i, y in enumerate(sorted(L.handle_centres(c, skin.handle_size(c), L.TENTHS))):
        draw.line((2, y, w - 3, y), fill=(40, 44, 46) if i % 5 == 0 else (24, 27, 29))
    draw.line((w // 2, 2, w // 2, h - 3), fill=(22, 25, 27))
    return img, None


def readout_htrack(skin, number, w, h):
    c = _first(skin, number, L.HFader)
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, GLASS), (1, (14, 16, 18))])
    bevel(img, (0, 0, w, h), WELL_SHADOW, WELL_LIGHT)
    draw = ImageDraw.Draw(img)
    for i, x in enumerate(sorted(L.handle_centres(c, skin.handle_size(c), L.TENTHS))):
        draw.line((x, 2, x, h - 3), fill=(44, 48, 50) if i == 5 else (40, 44, 46) if i % 5 == 0 else (24, 27, 29))
    draw.line((2, h // 2, w - 3, h // 2), fill=(22, 25, 27))
    return img, None


def readout_handle(skin, number, w, h):
    """A glowing amber marker with rounded corners (keyed)."""
    img = Image.new("RGB", (w, h))
    for y in range(h):
        for x in range(w):
            dx = abs(x - (w - 1) / 2.0) / ((w - 1) / 2.0)
            dy = abs(y - (h - 1) / 2.0) / ((h - 1) / 2.0)
            d = max(dx, dy)
            img.putpixel((x, y), mix(lighten(AMBER, 0.55), shade(AMBER, 0.62), d ** 1.6))
    draw = ImageDraw.Draw(img)
    rim = (116, 64, 8)
    draw.line((1, 0, w - 2, 0), fill=rim)
    draw.line((1, h - 1, w - 2, h - 1), fill=rim)
    draw.line((0, 1, 0, h - 2), fill=rim)
    draw.line((w - 1, 1, w - 1, h - 2), fill=rim)
    key = Image.new("L", (w, h), 0)
    for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        key.putpixel(p, 255)
    return img, key


def spare_handle(skin, number, w, h):
    """Kept with the skin though no control draws it: a small metal tab."""
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, (232, 234, 238)), (1, (128, 131, 140))])
    draw = ImageDraw.Draw(img)
    draw.line((w // 2, 1, w // 2, h - 2), fill=(20, 20, 22))
    bevel(img, (0, 0, w, h), (250, 250, 252), (70, 72, 78))
    key = Image.new("L", (w, h), 0)
    for p in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        key.putpixel(p, 255)
    return img, key


def spare_plate(skin, number, w, h):
    """Kept with the skin though no control draws it: a blank name plate."""
    img = Image.new("RGB", (w, h))
    vgradient(img, (0, 0, w, h), [(0, (58, 60, 68)), (1, (36, 38, 44))])
    bevel(img, (0, 0, w, h), (96, 99, 110), (14, 14, 17))
    ImageDraw.Draw(img).line((3, h // 2, w - 4, h // 2), fill=shade(skin.accent, 0.7))
    return img, None


# ---- meters ----------------------------------------------------------------

def _meter(skin, number, w, h, lit):
    c = next(c for c in skin.controls_using(number) if isinstance(c, L.Meter))
    img = Image.new("RGB", (w, h), (5, 5, 6))
    for top, bottom in led_cells(c.leds, h):
        t = 1.0 - (top + bottom) / 2.0 / h
        colour = along(LED_STOPS, t)
        if not lit:
            colour = mix((16, 16, 18), colour, 0.2)
        for y in range(top, bottom - 1 if bottom - top > 1 else bottom):
            for x in range(w):
                edge = min(x, w - 1 - x)
                f = (0.72, 0.9, 1.0)[min(edge, 2)]
                cc = shade(colour, f)
                if lit and y == top and bottom - top > 2:
                    cc = lighten(cc, 0.25)
                img.putpixel((x, y), cc)
    return img, None


def meter_lit(skin, number, w, h):
    return _meter(skin, number, w, h, True)


def meter_unlit(skin, number, w, h):
    return _meter(skin, number, w, h, False)


def _gain(skin, number, w, h, lit):
    """The wide gain bar: amber LEDs (full when nothing is reduced), set in a
    dark well."""
    c = next(c for c in skin.controls_using(number) if isinstance(c, L.Meter))
    img = Image.new("RGB", (w, h), WELL)
    bevel(img, (0, 0, w, h), WELL_SHADOW, WELL_LIGHT)
    fill(img, (2, 1, w - 2, h - 1), (5, 5, 6))
    for top, bottom in led_cells(c.leds, h):
        t = 1.0 - (top + bottom) / 2.0 / h
        colour = mix((255, 120, 30), (255, 204, 64), t)
        if not lit:
            colour = mix((16, 16, 18), colour, 0.18)
        for y in range(max(top, 1), min(bottom - 1, h - 1) if bottom - top > 1 else bottom):
            for x in range(3, w - 3):
                edge = min(x - 3, w - 4 - x)
                f = (0.74, 0.9, 1.0)[min(edge, 2)]
                img.putpixel((x, y), shade(colour, f))
    return img, None


def gain_lit(skin, number, w, h):
    return _gain(skin, number, w, h, True)


def gain_unlit(skin, number, w, h):
    return _gain(skin, number, w, h, False)


# ---- buttons ---------------------------------------------------------------

def mono(skin, number, w, h):
    """Off state above (word in blue on a raised key), on state below (word
    lit yellow on a pressed key)."""
    half = h // 2
    img = Image.new("RGB", (w, h))
    face = font("condensed-bold", 8)
    for state in (0, 1):
        top = state * half
        rect = (0, top, w, top + half)
        if state == 0:
            vgradient(img, rect, [(0, (70, 73, 82)), (1, (40, 42, 48))])
            bevel(img, (1, top + 1, w - 1, top + half - 1), (104, 108, 120), (26, 27, 31))
        else:
            vgradient(img, rect, [(0, (22, 22, 24)), (1, (40, 38, 30))])
            bevel(img, (1, top + 1, w - 1, top + half - 1), (10, 10, 12), (66, 62, 46))
        ImageDraw.Draw(img).rectangle((0, top, w - 1, top + half - 1), outline=(8, 8, 10))
        y_cap = top + (half - 6) // 2 + state
        mask = text_mask(img.size, "MONO", w / 2.0, y_cap, face, 1, "center")
        if state == 0:
            paint_mask(img, mask, (12, 12, 14), 0.8, (0, 1))
            paint_mask(img, mask, MONO_OFF_TEXT)
        else:
            glow(img, mask, (255, 170, 0), 1.2, 0.45)
            paint_mask(img, mask, MONO_ON_TEXT)
    return img, None


def led_switch(skin, number, w, h):
    """A small square key with an LED: dark when off (upper half), yellow when
    on (lower half)."""
    half = h // 2
    img = Image.new("RGB", (w, h))
    for state in (0, 1):
        top = state * half
        vgradient(img, (0, top, w, top + half), [(0, (74, 77, 86)), (1, (42, 44, 50))])
        ImageDraw.Draw(img).rectangle((0, top, w - 1, top + half - 1), outline=(8, 8, 10))
        bevel(img, (1, top + 1, w - 1, top + half - 1), (110, 114, 126), (28, 29, 33))
        led = (255, 214, 50) if state else (66, 58, 30)
        core = (2, top + 2, w - 2, top + half - 2)
        fill(img, core, led)
        if state:
            img.putpixel((3, top + 3), (255, 248, 190))
            img.putpixel((4, top + 3), (255, 236, 140))
            img.putpixel((3, top + 4), (255, 236, 140))
        else:
            img.putpixel((3, top + 3), (92, 84, 50))
    return img, None


PAINTERS = {
    L.VTRACK: vtrack, L.VHANDLE: vhandle, L.HTRACK: htrack, L.HHANDLE: hhandle,
    L.READOUT_VTRACK: readout_vtrack, L.READOUT_HTRACK: readout_htrack, L.READOUT_HANDLE: readout_handle,
    L.METER_LIT: meter_lit, L.METER_UNLIT: meter_unlit, L.GAIN_LIT: gain_lit, L.GAIN_UNLIT: gain_unlit,
    L.MONO: mono, L.LED_SWITCH: led_switch, L.SPARE_HANDLE: spare_handle, L.SPARE_PLATE: spare_plate,
}


def paint(skin, number):
    kind, w, h = skin.bitmaps[number]
    img, key = PAINTERS[kind](skin, number, w, h)
    assert img.size == (w, h), (skin.name, number, img.size)
    return img, key
