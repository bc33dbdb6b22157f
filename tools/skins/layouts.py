"""Where every control of the five editors sits, which bitmap each one draws,
and the words printed around them. This is the one place the controls'
geometry is written: draw_skins.py writes it into each plug-in's
<name>_skin.h (see skin_header.py), whose names the editors' control tables
use. The sample values only feed the previews."""
from dataclasses import dataclass, field


@dataclass
class VFader:
    rect: tuple
    track: int
    handle: int
    travel: tuple          # first and last handle top, window pixels
    offset: tuple = (0, 0)  # handle offset inside the track
    value: float = 0.5     # preview only
    readout: bool = False
    name: str = ""         # the control's name in the editor's C++ tables


@dataclass
class HFader:
    rect: tuple
    track: int
    handle: int
    travel: tuple          # first and last handle left, window pixels
    offset: tuple = (0, 0)
    origin_right: bool = False
    value: float = 0.5
    readout: bool = False
    ticks: str = "below"    # "below", "above" or "" (none)
    name: str = ""


@dataclass
class Meter:
    rect: tuple
    lit: int
    unlit: int
    leds: int
    value: float = 0.6
    name: str = ""
    style: int = 2         # the toolkit's meter style (2 names no bit: vertical)


@dataclass
class Toggle:
    rect: tuple
    bitmap: int
    value: float = 0.0
    name: str = ""


@dataclass
class Display:
    rect: tuple
    text: str = ""
    name: str = ""
    style: int = 1         # the toolkit's display style (0 and 1 name no bit)


@dataclass
class Label:
    text: str
    x: int                 # centre, or left/right edge per align
    y: int                 # top of the capitals
    style: str = "label"   # "label", "small", "heading"
    align: str = "center"


@dataclass
class Group:
    rect: tuple
    title: str = ""
    title_x: int = None    # centre of the title; default the rectangle's centre


@dataclass
class Skin:
    name: str
    product: tuple         # ("Marvex", "Verb"): drawn in two tones
    subtitle: str
    accent: tuple
    size: tuple
    bitmaps: dict          # number -> (kind, width, height)
    controls: list
    labels: list
    groups: list = field(default_factory=list)
    title_height: int = 46
    side_panel: tuple = None   # rectangle carrying the big product word
    side_word: str = ""
    emblem: str = ""           # motif behind the product word
    emblem_rows: tuple = None  # rows (top, bottom) the motif keeps to (default: the whole plate)
    screws: list = field(default_factory=list)
    shared_from: str = None    # skin whose bitmaps (all but 128) this one reuses

    def handle_size(self, fader):
        _, w, h = self.bitmaps[fader.handle]
        return (w, h)

    def controls_using(self, number):
        out = []
        for c in self.controls:
            used = [getattr(c, a, None) for a in ("track", "handle", "lit", "unlit", "bitmap")]
            if number in used:
                out.append(c)
        return out


def handle_start(fader, value, handle_size):
    """Where the toolkit draws the handle for value, in the control's own
    pixels: its top (vertical) or left (horizontal) edge. Vertical faders
    have their origin at the bottom."""
    vertical = isinstance(fader, VFader)
    origin = fader.rect[1] if vertical else fader.rect[0]
    p = value if (not vertical and not fader.origin_right) else 1.0 - value
    span = fader.travel[1] - fader.travel[0]
    offset = fader.offset[1] if vertical else fader.offset[0]
    return max(int(span * p) + offset, fader.travel[0] - origin)


def handle_centres(fader, handle_size, values):
    """Control-relative centre rows (vertical) or columns of the handle."""
    vertical = isinstance(fader, VFader)
    size = handle_size[1] if vertical else handle_size[0]
    return [handle_start(fader, v, handle_size) + (size - 1) // 2 for v in values]


TENTHS = [i / 10 for i in range(11)]
QUARTERS = [i / 4 for i in range(5)]


# Bitmap kinds, drawn by parts.py.
BACKGROUND = "background"
VTRACK = "vtrack"            # recessed vertical fader track with ticks
VHANDLE = "vhandle"          # metal fader cap
HTRACK = "htrack"            # recessed horizontal fader track
HHANDLE = "hhandle"          # slim metal bar
READOUT_VTRACK = "readout_vtrack"
READOUT_HTRACK = "readout_htrack"
READOUT_HANDLE = "readout_handle"
METER_LIT = "meter_lit"
METER_UNLIT = "meter_unlit"
GAIN_LIT = "gain_lit"
GAIN_UNLIT = "gain_unlit"
MONO = "mono"
LED_SWITCH = "led_switch"
SPARE_HANDLE = "spare_handle"
SPARE_PLATE = "spare_plate"

V_TOP, V_BOTTOM = 158, 279   # handle travel of the 139-pixel vertical faders


def _six_faders(track, handle, values, names):
    xs = (72, 110, 148, 205, 243, 281)
    return [VFader((x, 158, x + 20, 297), track, handle, (V_TOP, V_BOTTOM), (2, 0), v, name=n)
            for x, v, n in zip(xs, values, names)]


def reverb():
    accent = (72, 200, 208)
    controls = [Toggle((415, 335, 449, 348), 144, name="MonoButton")]
    names = ("WetMix", "PreDelay", "Damping", "RoomSize", "LowShelf", "HighShelf")
    controls += _six_faders(129, 132, (0.5, 0.0, 0.5, 0.95, 0.5, 0.5), [n + "Fader" for n in names])
    controls += [
        HFader((113, 73, 186, 80), 138, 137, (113, 184), origin_right=True, value=1.0, name="WidthLeftFader"),
        HFader((187, 73, 260, 80), 138, 137, (187, 258), value=1.0, name="WidthRightFader"),
        HFader((113, 105, 260, 112), 142, 137, (113, 258), value=0.5, name="BalanceFader"),
        Meter((175, 183, 180, 272), 130, 131, 30, 0.62, name="InputMeterLeft"),
        Meter((193, 183, 198, 272), 130, 131, 30, 0.55, name="InputMeterRight"),
    ]
    texts = ("50", "0", "50", "966", "0.0", "0.0")
    styles = (0, 0, 0, 1, 1, 0)
    controls += [Display((x, 328, x + 30, 335), t, n + "Text", st)
                 for x, t, n, st in zip((66, 104, 142, 199, 237, 275), texts, names, styles)]
    centres = (82, 120, 158, 215, 253, 291)
    labels = [Label(w, x, 306) for w, x in zip(("MIX", "P-DLY", "DAMP", "SIZE", "LOW", "HIGH"), centres)]
    labels += [
        Label("STEREO WIDTH", 186, 61, "heading"),
        Label("PAN", 186, 91, "heading"),
        Label("L", 105, 105, "small"), Label("R", 268, 105, "small"),
        Label("L", 177, 278, "small"), Label("R", 195, 278, "small"),
        Label("INPUT", 432, 322, "small"),
    ]
    groups = [Group((98, 54, 276, 124)), Group((52, 137, 322, 349), "REVERB", 186)]
    return Skin(
        name="reverb", product=("Marvex", "Verb"), subtitle="STEREO REVERB", accent=accent, size=(530, 379),
        bitmaps={128: (BACKGROUND, 530, 379), 129: (VTRACK, 20, 139), 132: (VHANDLE, 16, 17),
                 138: (HTRACK, 73, 7), 142: (HTRACK, 147, 7), 137: (HHANDLE, 2, 7),
                 130: (METER_LIT, 5, 89), 131: (METER_UNLIT, 5, 89), 144: (MONO, 34, 26)},
        controls=controls, labels=labels, groups=groups,
        side_panel=(338, 54, 514, 363), side_word="VERB", emblem="ripples",
        screws=[(12, 58), (518, 58), (12, 367), (518, 367)],
    )


def delay():
    accent = (92, 164, 255)
    controls = [
        Toggle((408, 325, 442, 338), 144, name="MonoSwitch"),
        Toggle((476, 284, 485, 293), 133, name="FilterSwitchLeft"),
        Toggle((476, 302, 485, 311), 133, 1.0, name="FilterSwitchRight"),
        HFader((378, 284, 471, 293), 134, 137, (378, 463), (1, 1), value=0.55, name="FilterFaderLeft"),
        HFader((378, 302, 471, 311), 134, 137, (378, 463), (1, 1), value=0.55, name="FilterFaderRight"),
    ]
    sides = (("Level", "Left"), ("Feedback", "Left"), ("Delay", "Left"), ("Delay", "Right"), ("Feedback", "Right"),
             ("Level", "Right"))
    controls += _six_faders(129, 132, (0.75, 0.2, 0.5, 0.5, 0.2, 0.75), [q + "Fader" + c for q, c in sides])
    controls += [
        HFader((113, 73, 186, 80), 138, 137, (113, 184), value=0.0, name="CrossMixFader"),
        HFader((187, 73, 260, 80), 138, 137, (187, 258), origin_right=True, value=0.0, name="CrossMixMirror"),
        HFader((113, 89, 260, 96), 142, 137, (113, 258), value=0.0, name="DryFaderLeft"),
        HFader((113, 105, 260, 112), 142, 137, (113, 258), value=0.0, name="DryFaderRight"),
        Meter((175, 183, 180, 272), 130, 131, 100, 0.58, name="OutputMeterLeft"),
        Meter((193, 183, 198, 272), 130, 131, 100, 0.51, name="OutputMeterRight"),
    ]
    texts = ("75", "20", "1000", "1000", "20", "75")
    controls += [Display((x, 327, x + 30, 334), t, q + "Text" + c)
                 for x, t, (q, c) in zip((68, 106, 144, 201, 239, 277), texts, sides)]
    centres = (82, 120, 158, 215, 253, 291)
    words = ("LEVEL", "FDBK", "TIME", "TIME", "FDBK", "LEVEL")
    labels = [Label(w, x, 306) for w, x in zip(words, centres)]
    labels += [
        Label("CROSS", 106, 73, "label", "right"),
        Label("DRY L", 106, 89, "label", "right"),
        Label("DRY R", 106, 105, "label", "right"),
        Label("LEFT", 120, 149, "small"), Label("RIGHT", 253, 149, "small"),
        Label("L", 177, 278, "small"), Label("R", 195, 278, "small"),
        Label("FILTER", 424, 270, "heading"),
        Label("L", 370, 285, "small", "right"), Label("R", 370, 303, "small", "right"),
        Label("INPUT", 402, 328, "small", "right"),
    ]
    groups = [Group((52, 57, 322, 124)), Group((52, 137, 322, 349), "DELAY", 186),
              Group((352, 262, 500, 320))]
    return Skin(
        name="delay", product=("Marvex", "Delay"), subtitle="STEREO DELAY", accent=accent, size=(530, 379),
        bitmaps={128: (BACKGROUND, 530, 379), 129: (VTRACK, 20, 139), 130: (METER_LIT, 5, 89),
                 131: (METER_UNLIT, 5, 89), 132: (VHANDLE, 16, 17), 133: (LED_SWITCH, 9, 18),
                 134: (HTRACK, 93, 9), 137: (HHANDLE, 2, 7), 138: (HTRACK, 73, 7), 142: (HTRACK, 147, 7),
                 144: (MONO, 34, 26)},
        controls=controls, labels=labels, groups=groups,
        side_panel=(338, 54, 514, 363), side_word="DELAY", emblem="echoes", emblem_rows=(170, 252),
        screws=[(12, 58), (518, 58), (12, 367), (518, 367)],
    )


def _modulation(name, word, accent, knob2_label, values, readings, texts, emblem):
    rate, depth, knob2, mix, gain, pan = values
    lfo, sweep, pan_pos = readings
    controls = [
        Toggle((195, 296, 229, 309), 144, name="MonoButton"),
        VFader((50, 71, 61, 267), 131, 3, (73, 255), (1, 0), lfo, readout=True, name="LfoReadOut"),
        VFader((96, 126, 107, 267), 142, 3, (129, 255), (1, 0), sweep, readout=True, name="DepthReadOut"),
        VFader((64, 71, 84, 267), 129, 139, (73, 250), (2, 0), rate, name="RateFader"),
        VFader((335, 71, 355, 267), 129, 139, (73, 250), (2, 0), gain, name="GainFader"),
        VFader((110, 126, 130, 267), 130, 139, (129, 250), (2, 0), depth, name="DepthFader"),
        VFader((297, 126, 317, 267), 130, 139, (129, 250), (2, 0), mix, name="MixFader"),
        HFader((138, 91, 287, 100), 132, 140, (138, 285), (0, 1), value=knob2, name="FeedbackFader"),
        HFader((143, 167, 212, 178), 138, 141, (143, 208), origin_right=True, value=pan, ticks="",
               name="PanLeftFader"),
        HFader((213, 167, 282, 178), 138, 141, (214, 280), value=pan, ticks="", name="PanRightFader"),
        HFader((142, 183, 283, 194), 143, 3, (142, 274), (0, 1), value=pan_pos, readout=True, ticks="",
               name="PanReadOut"),
    ]
    rects = ((200, 116, 226, 123), (55, 298, 81, 305), (347, 298, 373, 305), (101, 298, 127, 305),
             (294, 298, 320, 305))
    names = ("FeedbackText", "RateText", "GainText", "DepthText", "MixText")
    controls += [Display(r, t, n) for r, t, n in zip(rects, texts, names)]
    controls += [Meter((366, 71, 371, 266), 136, 134, 50, 0.66, name="OutputMeterLeft"),
                 Meter((379, 71, 384, 266), 135, 133, 50, 0.6, name="OutputMeterRight")]
    labels = [
        Label("RATE", 68, 281), Label("DEPTH", 114, 281), Label("MIX", 307, 281), Label("GAIN", 360, 281),
        Label("LFO", 56, 59, "small"), Label("L", 369, 59, "small"), Label("R", 382, 59, "small"),
        Label(knob2_label, 213, 79, "heading"),
        Label("PAN", 213, 153, "heading"),
        Label("L", 135, 185, "small"), Label("R", 290, 185, "small"),
    ]
    groups = [Group((36, 54, 400, 318))]
    return Skin(
        name=name, product=("Marvex", word.capitalize()), subtitle="STEREO " + word, accent=accent,
        size=(438, 349),
        bitmaps={128: (BACKGROUND, 438, 349), 129: (VTRACK, 20, 196), 130: (VTRACK, 20, 141),
                 131: (READOUT_VTRACK, 11, 196), 142: (READOUT_VTRACK, 11, 141), 139: (VHANDLE, 16, 17),
                 3: (READOUT_HANDLE, 9, 12), 132: (HTRACK, 149, 9), 140: (HHANDLE, 2, 7),
                 138: (HTRACK, 69, 11), 141: (HHANDLE, 2, 11), 143: (READOUT_HTRACK, 141, 11),
                 144: (MONO, 34, 26), 134: (METER_UNLIT, 5, 195), 136: (METER_LIT, 5, 195),
                 133: (METER_UNLIT, 5, 195), 135: (METER_LIT, 5, 195),
                 4: (SPARE_HANDLE, 12, 7), 137: (SPARE_PLATE, 32, 11)},
        controls=controls, labels=labels, groups=groups, title_height=44,
        side_panel=(142, 214, 284, 284), side_word=word, emblem=emblem,
        screws=[(12, 56), (426, 56), (12, 337), (426, 337)],
    )


def flanger():
    return _modulation("flanger", "FLANGER", (255, 146, 44), "FEEDBACK", (0.02, 0.5, 0.5, 0.5, 0.5, 0.0),
                       (0.42, 0.35, 0.5), ("50", "1", "0.0", "50", "50"), "sweep")


def chorus():
    skin = _modulation("chorus", "CHORUS", (186, 126, 255), "PAN RATE", (0.02, 0.5, 0.0, 0.5, 0.5, 1.0),
                       (0.6, 0.3, 0.5), ("0", "1", "0.0", "50", "50"), "voices")
    skin.shared_from = "flanger"
    return skin


def compressor():
    accent = (238, 76, 84)
    controls = [
        Toggle((170, 325, 204, 338), 144, 1.0, name="MonoSwitch"),
        HFader((112, 75, 261, 84), 138, 140, (112, 258), (0, 1), value=0.1, name="AttackFader"),
        HFader((112, 91, 261, 100), 138, 140, (112, 258), (0, 1), value=0.2, ticks="", name="ReleaseFader"),
        VFader((77, 101, 97, 297), 129, 139, (103, 280), (2, 0), 0.8, name="ThresholdFader"),
        VFader((277, 101, 297, 297), 129, 139, (103, 280), (2, 0), 0.5, name="MasterFader"),
        VFader((110, 156, 130, 297), 130, 139, (159, 280), (2, 0), 0.7, name="RatioLeftFader"),
        VFader((243, 156, 263, 297), 130, 139, (159, 280), (2, 0), 0.7, name="RatioRightFader"),
        Display((233, 64, 259, 71), "50", "AttackText"), Display((233, 104, 259, 111), "1000", "ReleaseText"),
        Display((61, 328, 87, 335), "-15.7", "ThresholdText"), Display((107, 328, 133, 335), "3.57", "RatioLeftText"),
        Display((240, 328, 266, 335), "3.57", "RatioRightText"), Display((286, 328, 312, 335), "0.0", "MasterText"),
        Meter((50, 101, 55, 296), 136, 134, 50, 0.64, name="InputMeterLeft"),
        Meter((63, 101, 68, 296), 135, 133, 50, 0.6, name="InputMeterRight"),
        Meter((306, 101, 311, 296), 136, 134, 50, 0.5, name="OutputMeterLeft"),
        Meter((319, 101, 324, 296), 135, 133, 50, 0.47, name="OutputMeterRight"),
        Meter((148, 156, 168, 297), 131, 132, 50, 0.78, name="GainMeterLeft"),
        Meter((205, 156, 225, 297), 131, 132, 50, 0.8, name="GainMeterRight"),
    ]
    labels = [
        Label("ATTACK", 112, 64, "label", "left"), Label("RELEASE", 112, 104, "label", "left"),
        Label("ms", 263, 64, "unit", "left"), Label("ms", 263, 104, "unit", "left"),
        Label("IN", 59, 89, "small"), Label("OUT", 315, 89, "small"),
        Label("THRESH", 74, 310), Label("RATIO", 120, 310), Label("RATIO", 253, 310),
        Label("MASTER", 299, 310),
        Label("GAIN", 187, 141, "heading"), Label("L", 158, 302, "small"), Label("R", 215, 302, "small"),
    ]
    groups = [Group((38, 54, 336, 352))]
    return Skin(
        name="compressor", product=("Marvex", "Compressor"), subtitle="STEREO COMPRESSOR", accent=accent,
        size=(374, 372),
        bitmaps={128: (BACKGROUND, 374, 372), 129: (VTRACK, 20, 196), 130: (VTRACK, 20, 141),
                 131: (GAIN_LIT, 20, 141), 132: (GAIN_UNLIT, 20, 141), 133: (METER_UNLIT, 5, 195),
                 134: (METER_UNLIT, 5, 195), 135: (METER_LIT, 5, 195), 136: (METER_LIT, 5, 195),
                 137: (SPARE_PLATE, 32, 11), 138: (HTRACK, 149, 9), 139: (VHANDLE, 16, 17),
                 140: (HHANDLE, 2, 7), 144: (MONO, 34, 26)},
        controls=controls, labels=labels, groups=groups, title_height=44,
        screws=[(12, 56), (362, 56), (12, 360), (362, 360)],
    )


def all_skins():
    return [reverb(), flanger(), chorus(), delay(), compressor()]
