"""Checks of the skin files and of the program that draws them.

    python3 tools/skins/test_skins.py
"""
import os
import struct
import sys
import tempfile
import unittest

try:
    import PIL  # noqa: F401
except ImportError:
    if os.path.exists("/usr/bin/python3") and not os.environ.get("MARVEX_SKINS_REEXEC"):
        os.environ["MARVEX_SKINS_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no caches left in the source tree

import bmp8  # noqa: E402
import draw_skins  # noqa: E402
import layouts as L  # noqa: E402
import panels  # noqa: E402
import parts  # noqa: E402
import skin_header  # noqa: E402
from paint import font, text_mask  # noqa: E402

SKINS = {s.name: s for s in L.all_skins()}
GAP = (5, 5, 6)


def load(folder, number):
    with open(os.path.join(folder, "%d.bmp" % number), "rb") as f:
        return f.read()


class Bmp8Test(unittest.TestCase):
    def test_many_colours_with_a_key_keep_the_key_exact_and_nothing_else_white(self):
        img = Image.new("RGB", (40, 30))
        img.putdata([((x * 7) % 256, (y * 9) % 256, (x * y) % 256) for y in range(30) for x in range(40)])
        img.putpixel((5, 5), (255, 255, 255))  # white in the art must not turn transparent
        key = Image.new("L", (40, 30), 0)
        key.putpixel((0, 0), 255)
        key.putpixel((39, 29), 255)
        data = bmp8.encode(*bmp8.to_indexed(img, key))
        back = bmp8.decode(data)
        self.assertEqual(back.size, (40, 30))
        whites = [i for i, c in enumerate(back.getdata()) if c == bmp8.KEY]
        self.assertEqual(whites, [0, 40 * 30 - 1])
        self.assertLessEqual(struct.unpack_from("<I", data, 46)[0], 256)

    def test_few_colours_are_kept_exactly_and_odd_widths_are_padded(self):
        img = Image.new("RGB", (7, 3), (10, 20, 30))
        img.putpixel((6, 2), (200, 100, 0))
        data = bmp8.encode(*bmp8.to_indexed(img))
        self.assertEqual(len(data), 14 + 40 + 2 * 4 + 8 * 3)
        self.assertEqual(list(bmp8.decode(data).getdata()), list(img.getdata()))

    def test_decoder_refuses_what_the_toolkit_refuses(self):
        good = bmp8.encode([(0, 0, 0), (1, 2, 3)], [[0, 1], [1, 0]])
        compressed = good[:30] + struct.pack("<I", 1) + good[34:]
        truecolour = good[:28] + struct.pack("<H", 24) + good[30:]
        for data in (compressed, truecolour, good[:-3], b"XY" + good[2:]):
            with self.assertRaises(ValueError):
                bmp8.decode(data)


class LedCellTest(unittest.TestCase):
    def test_every_split_the_toolkit_can_make_falls_between_two_leds(self):
        for leds, height in ((30, 89), (50, 195), (50, 141)):
            tops = {top for top, _ in parts.led_cells(leds, height)}
            for d in parts.led_boundaries(leds, height)[:-1]:
                self.assertIn(d, tops, (leds, height, d))

    def test_cells_cover_the_picture_without_overlap(self):
        for leds, height in ((30, 89), (50, 195), (50, 141), (100, 89)):
            cells = parts.led_cells(leds, height)
            self.assertEqual(cells[0][0], 0)
            self.assertEqual(cells[-1][1], height)
            for (_, b), (t, _) in zip(cells, cells[1:]):
                self.assertEqual(b, t)


class DrawnSkinsTest(unittest.TestCase):
    """Draws every skin into a scratch tree once, then inspects the files."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.root = cls.scratch.name
        cls.art = {}
        for skin in SKINS.values():
            folder = draw_skins.skin_dir(skin.name, cls.root)
            os.makedirs(folder)
            open(os.path.join(folder, "999.bmp"), "wb").close()  # left over from an older skin
            pictures = {}
            draw_skins.draw(skin, SKINS, folder, pictures)
            cls.art[skin.name] = pictures[128]

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def folder(self, name):
        return draw_skins.skin_dir(name, self.root)

    def picture(self, name, number):
        return bmp8.decode(load(self.folder(name), number))

    def test_each_skin_holds_exactly_its_bitmaps_at_their_sizes(self):
        for skin in SKINS.values():
            names = sorted(os.listdir(self.folder(skin.name)))
            self.assertEqual(names, sorted("%d.bmp" % n for n in skin.bitmaps), skin.name)
            for number, (_, w, h) in skin.bitmaps.items():
                data = load(self.folder(skin.name), number)
                self.assertEqual(struct.unpack_from("<ii", data, 18), (w, h), (skin.name, number))
                self.assertEqual(struct.unpack_from("<HI", data, 28), (8, 0), (skin.name, number))
                self.assertEqual(self.picture(skin.name, number).size, (w, h))

    def test_the_files_in_the_tree_are_what_the_program_draws(self):
        for skin in SKINS.values():
            kept = draw_skins.skin_dir(skin.name)
            for number in skin.bitmaps:
                self.assertEqual(load(kept, number), load(self.folder(skin.name), number),
                                 "%s/%d.bmp is stale: run python3 tools/skins/draw_skins.py" % (kept, number))

    def test_the_geometry_headers_in_the_tree_are_what_the_program_writes(self):
        for skin in SKINS.values():
            path = draw_skins.header_path(skin)
            if path is None:
                continue
            with open(path) as f:
                self.assertEqual(f.read(), skin_header.text(skin),
                                 "%s is stale: run python3 tools/skins/draw_skins.py" % path)

    def test_a_skin_that_shares_bitmaps_shares_the_control_places(self):
        for skin in SKINS.values():
            if skin.shared_from:
                source = SKINS[skin.shared_from]
                self.assertEqual(skin_header.text(skin).replace(skin.name, source.name), skin_header.text(source))

    def test_the_unused_resources_exist(self):
        self.assertEqual(self.picture("flanger", 4).size, (12, 7))
        self.assertEqual(self.picture("flanger", 137).size, (32, 11))
        self.assertEqual(self.picture("compressor", 137).size, (32, 11))

    def test_chorus_reuses_the_flanger_bitmaps_but_has_its_own_background(self):
        for number in SKINS["chorus"].bitmaps:
            same = load(self.folder("chorus"), number) == load(self.folder("flanger"), number)
            self.assertEqual(same, number != 128, number)

    def test_backgrounds_differ_in_their_accent(self):
        strips = [self.picture(name, 128).getpixel((40, SKINS[name].title_height - 2)) for name in SKINS]
        self.assertEqual(len(set(strips)), len(strips))

    def test_meter_pictures_light_green_to_red_and_unlit_is_a_dimmed_copy(self):
        for skin in SKINS.values():
            for c in skin.controls:
                if not isinstance(c, L.Meter) or skin.bitmaps[c.lit][0] != L.METER_LIT:
                    continue
                lit, unlit = self.picture(skin.name, c.lit), self.picture(skin.name, c.unlit)
                w, h = lit.size
                column = [lit.getpixel((w // 2, y)) for y in range(h)]
                leds = [c for c in column if c != GAP]
                top, bottom = leds[0], leds[-1]
                self.assertGreater(bottom[1], bottom[0] + 80, (skin.name, "bottom green", bottom))
                self.assertGreater(top[0], top[1] + 80, (skin.name, "top red", top))
                for y in range(h):
                    a, b = lit.getpixel((w // 2, y)), unlit.getpixel((w // 2, y))
                    self.assertEqual(a == GAP, b == GAP, (skin.name, c.lit, y))
                    if a != GAP:
                        self.assertLess(sum(b) * 2, sum(a), (skin.name, c.lit, y))

    def test_meters_split_on_gaps(self):
        # Where the toolkit splits unlit from lit, the row above is a gap.
        for skin in SKINS.values():
            for c in skin.controls:
                if not isinstance(c, L.Meter) or c.leds > (c.rect[3] - c.rect[1]) / 2.5:
                    continue
                lit = self.picture(skin.name, c.lit)
                x = lit.size[0] // 2
                for d in parts.led_boundaries(c.leds, lit.size[1])[1:-1]:
                    self.assertEqual(lit.getpixel((x, d - 1)), GAP, (skin.name, c.lit, d))

    def test_handles_are_keyed_only_at_their_corners(self):
        for skin in SKINS.values():
            handles = {c.handle for c in skin.controls if isinstance(c, (L.VFader, L.HFader))}
            for number in handles:
                pic = self.picture(skin.name, number)
                w, h = pic.size
                corners = {(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)}
                keyed = {(x, y) for y in range(h) for x in range(w) if pic.getpixel((x, y)) == bmp8.KEY}
                self.assertLessEqual(keyed, corners, (skin.name, number))

    def test_hairline_handles_stand_out_from_their_track_and_its_ticks(self):
        # A two-pixel handle is found at a glance only by its colour: every
        # pixel saturated and far brighter than the track under it.
        for skin in SKINS.values():
            for c in skin.controls:
                if not isinstance(c, L.HFader) or skin.bitmaps[c.handle][0] != L.HHANDLE:
                    continue
                handle, track = self.picture(skin.name, c.handle), self.picture(skin.name, c.track)
                slot = track.getpixel((track.size[0] // 2, track.size[1] // 2))
                for pixel in handle.getdata():
                    self.assertGreater(max(pixel) - min(pixel), 90, (skin.name, c.handle, pixel))
                    self.assertGreater(sum(pixel), sum(slot) + 250, (skin.name, c.handle, pixel))

    def test_no_opaque_bitmap_carries_the_key_colour(self):
        for skin in SKINS.values():
            handles = {c.handle for c in skin.controls if isinstance(c, (L.VFader, L.HFader))} | {4}
            for number in set(skin.bitmaps) - handles:
                pic = self.picture(skin.name, number)
                self.assertNotIn(bmp8.KEY, set(pic.getdata()), (skin.name, number))

    def test_mono_is_blue_when_off_above_and_yellow_when_on_below(self):
        def tally(pic, top):
            blue = yellow = 0
            for y in range(top, top + 13):
                for x in range(34):
                    r, g, b = pic.getpixel((x, y))
                    blue += b > 180 and b > r + 80
                    yellow += r > 200 and g > 180 and b < 100
            return blue, yellow

        for name in SKINS:
            pic = self.picture(name, 144)
            self.assertEqual(pic.size, (34, 26))
            off_blue, off_yellow = tally(pic, 0)
            on_blue, on_yellow = tally(pic, 13)
            self.assertGreater(off_blue, 20, name)
            self.assertEqual(off_yellow, 0, name)
            self.assertGreater(on_yellow, 20, name)
            self.assertEqual(on_blue, 0, name)

    def test_readouts_sit_in_black_boxes_that_reach_past_them(self):
        for skin in SKINS.values():
            bg = self.picture(skin.name, 128)
            for c in skin.controls:
                if isinstance(c, L.Display):
                    l, t, r, b = c.rect
                    for y in range(t - 2, b + 3):
                        for x in range(l - 2, r + 3):
                            self.assertEqual(bg.getpixel((x, y)), (0, 0, 0), (skin.name, c.rect, x, y))


    def test_major_ticks_sit_level_with_the_handle_centre_at_0_half_and_1(self):
        for skin in SKINS.values():
            for c in skin.controls:
                if not isinstance(c, L.VFader) or skin.bitmaps[c.track][0] != L.VTRACK:
                    continue
                track = self.picture(skin.name, c.track)
                for y in L.handle_centres(c, skin.handle_size(c), (0.0, 0.5, 1.0)):
                    self.assertEqual(track.getpixel((3, y)), parts.TICK_MAJOR, (skin.name, c.track, y))
                    self.assertNotEqual(track.getpixel((3, y - 1)), parts.TICK_MAJOR, (skin.name, c.track, y))

    def test_colour_reduction_keeps_the_backgrounds_faithful(self):
        for skin in SKINS.values():
            art = self.art[skin.name]
            kept = self.picture(skin.name, 128)
            errors = sorted(max(abs(a - b) for a, b in zip(p, q)) for p, q in zip(art.getdata(), kept.getdata()))
            mean = sum(errors) / len(errors)
            self.assertLess(mean, 2.0, skin.name)
            self.assertLess(errors[int(len(errors) * 0.99)], 10, skin.name)


class LayoutTest(unittest.TestCase):
    def test_handles_stay_on_their_tracks_over_the_whole_travel(self):
        for skin in SKINS.values():
            for c in skin.controls:
                if not isinstance(c, (L.VFader, L.HFader)):
                    continue
                vertical = isinstance(c, L.VFader)
                size = skin.handle_size(c)
                extent = (c.rect[3] - c.rect[1]) if vertical else (c.rect[2] - c.rect[0])
                along = size[1] if vertical else size[0]
                for v in (0.0, 1.0):
                    start = L.handle_start(c, v, size)
                    self.assertGreaterEqual(start, 0, (skin.name, c.rect, v))
                    self.assertLessEqual(start + along, extent + 1, (skin.name, c.rect, v))


    def test_labels_stay_inside_the_window_and_off_the_controls(self):
        for skin in SKINS.values():
            for text in skin.labels:
                face, size, spacing = panels.STYLES[text.style]
                box = text_mask(skin.size, text.text, text.x, text.y, font(face, size), spacing, text.align).getbbox()
                self.assertIsNotNone(box, text)
                l, t, r, b = box
                self.assertTrue(l >= 2 and t >= 2 and r <= skin.size[0] - 2 and b <= skin.size[1] - 2, text)
                for c in skin.controls:
                    cl, ct, cr, cb = c.rect
                    overlap = l < cr and cl < r and t < cb and ct < b
                    self.assertFalse(overlap, (skin.name, text.text, box, c.rect))

    def test_every_bitmap_a_control_draws_is_in_the_skin(self):
        for skin in SKINS.values():
            for c in skin.controls:
                for attr in ("track", "handle", "lit", "unlit", "bitmap"):
                    number = getattr(c, attr, None)
                    if number is not None:
                        self.assertIn(number, skin.bitmaps, (skin.name, attr, c.rect))

    def test_control_rectangles_match_their_bitmaps(self):
        for skin in SKINS.values():
            for c in skin.controls:
                w, h = c.rect[2] - c.rect[0], c.rect[3] - c.rect[1]
                if isinstance(c, (L.VFader, L.HFader)):
                    self.assertEqual(skin.bitmaps[c.track][1:], (w, h), (skin.name, c.rect))
                elif isinstance(c, L.Meter):
                    self.assertEqual(skin.bitmaps[c.unlit][1:], (w, h), (skin.name, c.rect))
                elif isinstance(c, L.Toggle):
                    bw, bh = skin.bitmaps[c.bitmap][1:]
                    self.assertEqual((bw, bh // 2), (w, h), (skin.name, c.rect))


if __name__ == "__main__":
    unittest.main()
