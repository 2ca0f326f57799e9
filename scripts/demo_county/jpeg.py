"""A tiny baseline JPEG writer for the demo county's generated pictures.

Every 8x8 block is one flat colour, so only the blocks' mean values (the DC coefficients) are
coded and every block ends at once (EOB). That keeps the writer short and the files small, and
any JPEG reader shows the pictures as coarse mosaics, which is all a demo photo needs.
"""

import struct

# The luminance DC table of the JPEG standard (categories 0 to 11).
_DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
_DC_VALUES = list(range(12))
# An AC table with the end-of-block symbol only: no block has an AC coefficient.
_AC_BITS = [1] + [0] * 15
_AC_VALUES = [0x00]


def _huffman_codes(bits, values):
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


_DC_CODES = _huffman_codes(_DC_BITS, _DC_VALUES)
_EOB = _huffman_codes(_AC_BITS, _AC_VALUES)[0x00]


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, code, length):
        for shift in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((code >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0x00)  # a coded 0xFF is followed by a stuffed zero
                self.acc = 0
                self.count = 0

    def flush(self):
        while self.count:
            self.put(1, 1)  # pad the last byte with one bits
        return bytes(self.out)


def _ycbcr(rgb):
    r, g, b = rgb
    y = 0.299 * r + 0.587 * g + 0.114 * b
    cb = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
    cr = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b
    return y, cb, cr


def _segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def encode(blocks_wide, blocks_high, colour_at):
    """A JPEG of blocks_wide x blocks_high flat 8x8 blocks; colour_at(bx, by) gives (r, g, b)."""
    width, height = blocks_wide * 8, blocks_high * 8
    header = bytearray(b"\xFF\xD8")
    header += _segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    header += _segment(0xDB, b"\x00" + b"\x01" * 64)
    header += _segment(0xC0, struct.pack(">BHHB", 8, height, width, 3)
                       + b"\x01\x11\x00\x02\x11\x00\x03\x11\x00")
    header += _segment(0xC4, b"\x00" + bytes(_DC_BITS) + bytes(_DC_VALUES)
                       + b"\x10" + bytes(_AC_BITS) + bytes(_AC_VALUES))
    header += _segment(0xDA, b"\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00")

    bits = _BitWriter()
    previous = [0, 0, 0]
    for by in range(blocks_high):
        for bx in range(blocks_wide):
            for component, value in enumerate(_ycbcr(colour_at(bx, by))):
                # A flat block's DC coefficient is 8 times its level-shifted value.
                dc = max(-1024, min(1016, int(round(8 * (value - 128)))))
                diff = dc - previous[component]
                previous[component] = dc
                size = abs(diff).bit_length()
                code, length = _DC_CODES[size]
                bits.put(code, length)
                if size:
                    bits.put(diff if diff > 0 else diff + (1 << size) - 1, size)
                bits.put(*_EOB)
    return bytes(header) + bits.flush() + b"\xFF\xD9"
