"""The demo county's pictures: member portraits, organisation pictures, pictures of the
organisation's home and of its meetings, drawn as mosaics of flat 8x8 blocks (see jpeg.py).
Each picture depends only on the random generator it is given, so the tree on disk is the
same on every run."""

import functools

from demo_county import jpeg

_BACKDROPS = [(70, 130, 200), (200, 60, 55), (235, 235, 235), (90, 160, 210)]
_SUITS = [(35, 40, 60), (50, 50, 50), (30, 55, 95), (90, 70, 55)]
_SKIN = [(240, 200, 170), (225, 185, 150), (210, 170, 135)]
_HAIR = [(25, 20, 20), (45, 35, 30), (120, 120, 120)]


def _inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def portrait(rng, female):
    """A head-and-shoulders photo, 192 x 256, as an identification photo is framed."""
    return _portrait(rng.choice(_BACKDROPS), rng.choice(_SUITS), rng.choice(_SKIN), rng.choice(_HAIR), female)


# A few hundred distinct pictures serve any number of members: a large county is written in
# seconds, not in hours.
@functools.lru_cache(maxsize=None)
def _portrait(backdrop, suit, skin, hair, female):
    shirt = (245, 245, 245)
    hair_length = 16.5 if female else 9.5

    def colour(x, y):
        cx = 11.5
        if y >= 22 and _inside_ellipse(x, y, cx, 33, 12, 11):
            return shirt if abs(x - cx) < 2.5 - (y - 22) * 0.05 and y < 27 else suit
        if _inside_ellipse(x, y, cx, 12, 5.2, 6.6):
            return hair if y < 8 else skin
        if _inside_ellipse(x, y, cx, 10.5, 6.4, 6.2) and y < hair_length:
            return hair
        if 17 <= y < 22 and abs(x - cx) < 2:
            return skin  # the neck
        return backdrop

    return jpeg.encode(24, 32, colour)


def organisation(rng):
    """The organisation's picture: its building under a red banner, 320 x 200."""
    return _organisation(rng.choice([(150, 195, 235), (170, 205, 240), (200, 215, 225)]),
                         rng.choice([(225, 220, 205), (200, 195, 190), (235, 230, 220)]),
                         rng.randint(2, 5), rng.choice([(70, 110, 150), (90, 130, 170)]))


@functools.lru_cache(maxsize=None)
def _organisation(sky, wall, floors, windows):
    def colour(x, y):
        top = 20 - floors * 3
        if top - 3 <= y < top - 1 and 8 <= x < 32:
            return (200, 30, 30) if not (18 <= x < 22) else (250, 210, 60)
        if top <= y < 22 and 6 <= x < 34:
            if (y - top) % 3 == 1 and x % 3 == 1 and not (18 <= x < 22 and y >= 18):
                return windows
            if 18 <= x < 22 and y >= 18:
                return (90, 60, 40)  # the door
            return wall
        if y >= 22:
            return (120, 160, 90)
        return sky

    return jpeg.encode(40, 25, colour)


def home(rng):
    """A picture of the place the organisation serves: hills, fields and houses, 320 x 240."""
    return _home(rng.choice([(70, 120, 70), (90, 140, 80), (60, 100, 75)]),
                 rng.choice([(150, 190, 90), (190, 180, 90), (120, 170, 80)]), rng.randint(2, 5))


@functools.lru_cache(maxsize=None)
def _home(hills, field, houses):
    def colour(x, y):
        ridge = 10 + int(3 * ((x * 7) % 11) / 11)
        if y < ridge:
            return (165, 205, 240)
        if y < 16:
            for h in range(houses):
                left = 4 + h * 7
                if left <= x < left + 4 and 12 <= y:
                    return (235, 235, 230) if y > 12 else (60, 60, 70)
            return hills
        return field

    return jpeg.encode(40, 30, colour)


def meeting(rng, people):
    """A meeting room with a red banner and rows of people, 320 x 240."""
    return _meeting(rng.choice([(230, 225, 210), (215, 220, 225)]), max(1, min(people, 18)))


@functools.lru_cache(maxsize=None)
def _meeting(wall, seats):
    def colour(x, y):
        if 2 <= y < 5 and 4 <= x < 36:
            return (190, 25, 30)
        for k in range(seats):
            row, col = divmod(k, 6)
            cx, cy = 6 + col * 5.5, 11 + row * 6
            if _inside_ellipse(x, y, cx, cy, 1.3, 1.5):
                return (30, 25, 25) if y < cy - 0.5 else (230, 190, 160)
            if cy + 1.5 <= y < cy + 4 and abs(x - cx) < 2:
                return (40, 45, 70)
        if y >= 27:
            return (130, 90, 60)
        return wall

    return jpeg.encode(40, 30, colour)
