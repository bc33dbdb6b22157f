"""Writes a skin's geometry as the C++ header its editor's control table
uses: plugins/<name>/<name>_skin.h, one constant per control, named after it.
A skin that reuses another's bitmaps (the chorus) has the same controls in
the same places, so it shares that skin's header."""
import layouts as L


def _rect(r):
    return "{%d, %d, %d, %d}" % tuple(r)


def _point(p):
    return "{%d, %d}" % tuple(p)


def _constant(c):
    name = "k" + c.name
    if isinstance(c, L.Toggle):
        return "constexpr ToggleGeometry %s{%s, %d};" % (name, _rect(c.rect), c.bitmap)
    if isinstance(c, (L.VFader, L.HFader)):
        vertical = isinstance(c, L.VFader)
        if vertical:
            style = "FaderOriginBottom"
        else:
            style = "FaderOriginRight" if c.origin_right else "FaderOriginLeft"
        return "constexpr FaderGeometry %s{%s, %s, %d, %d, %d, %d, %s, %s};" % (
            name, "true" if vertical else "false", _rect(c.rect), c.track, c.handle, c.travel[0], c.travel[1], style,
            _point(c.offset))
    if isinstance(c, L.Display):
        return "constexpr DisplayGeometry %s{%s, %d};" % (name, _rect(c.rect), c.style)
    if isinstance(c, L.Meter):
        return "constexpr MeterGeometry %s{%s, %d, %d, %d, %d};" % (
            name, _rect(c.rect), c.lit, c.unlit, c.leds, c.style)
    raise TypeError(c)


def file_name(skin):
    return "%s_skin.h" % skin.name


def text(skin):
    """The header's text."""
    names = [c.name for c in skin.controls]
    missing = [c for c in skin.controls if not c.name]
    if missing or len(set(names)) != len(names):
        raise ValueError("%s: every control needs a name of its own" % skin.name)
    lines = [
        "// Where each control of the %s editor sits and which bitmaps it draws." % skin.name,
        "// Written by tools/skins/draw_skins.py from tools/skins/layouts.py: change the",
        "// skin there and run it again, so the artwork and these places stay one.",
        "#pragma once",
        "",
        '#include "skin_geometry.h"',
        "",
        "namespace %s::skin {" % skin.name,
        "",
        "constexpr SkinFrame kFrame{128, %d, %d};" % skin.size,
    ]
    lines += [_constant(c) for c in skin.controls]
    lines += ["", "}  // namespace %s::skin" % skin.name, ""]
    return "\n".join(lines)
