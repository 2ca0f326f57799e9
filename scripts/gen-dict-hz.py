#!/usr/bin/env python3
"""Generates db/t_dict_hz.sql, the rows of the character table T_DICT_HZ (HZ, HZPY).

PinyinInitials builds the search initials of a code name (CODE_SPELLING) from the first letter
of HZPY, so every character gets its most common Mandarin reading (the first kMandarin value of
the Unicode Han database) without tone marks, in upper case: 中 -> ZHONG, 绿 -> LV.

Only characters of the Basic Multilingual Plane are written: the programs walk a name one UTF-16
unit at a time, so a character outside it could never be found. Every GB2312 character must have a
reading; the script fails when one lacks it, and lists the GBK characters without one.

Usage: scripts/gen-dict-hz.py [--unihan FILE] [--output FILE]
FILE may be Unihan_Readings.txt, its .bz2 form (Debian's unicode-data package) or Unihan.zip.
Only the standard library is used.
"""

import argparse
import bz2
import io
import os
import sys
import unicodedata
import zipfile

DEFAULT_SOURCES = (
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
    "/usr/share/unicode/Unihan_Readings.txt",
    "/usr/share/unicode/Unihan.zip",
)
DEFAULT_OUTPUT = os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "db", "t_dict_hz.sql"))

# Characters the Han database gives no Mandarin reading but that stand in organisation names
# ("一〇一厂"): the ideographic zero is read ling.
EXTRA_READINGS = {0x3007: "líng"}


# The codes that come with the database get their search initials the way the code-set window
# computes them when a code is saved: the first letter of each character's reading, in order; a
# character without a reading adds nothing. Codes that already carry initials keep them.
SPELLING_OF_SHIPPED_CODES = """
-- Search initials of the codes shipped with the database, as the code-set window computes them.
DO $$
DECLARE
    code_table text;
BEGIN
    FOR code_table IN
        SELECT t.NAME FROM OS_TABLE t JOIN OS_BUSINESS b ON b.BUSINESSTYPE = t.BUSINESSTYPE
         WHERE b.ISCODEGROUP IN ('1', 'true') AND to_regclass(lower(t.NAME)) IS NOT NULL
    LOOP
        EXECUTE format(
            'UPDATE %1$I SET CODE_SPELLING = COALESCE((SELECT string_agg(left(d.HZPY, 1), '''' ORDER BY c.n)'
            ' FROM unnest(string_to_array(trim(%1$I.CODE_NAME), NULL)) WITH ORDINALITY AS c(ch, n)'
            ' JOIN T_DICT_HZ d ON d.HZ = c.ch), '''')'
            ' WHERE COALESCE(CODE_SPELLING, '''') = ''''', lower(code_table));
    END LOOP;
END
$$;
"""


def open_readings(path):
    """A text stream over Unihan_Readings.txt, whatever form it comes in."""
    if path.endswith(".zip"):
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open("Unihan_Readings.txt"), encoding="utf-8")
    if path.endswith(".bz2"):
        return bz2.open(path, "rt", encoding="utf-8")
    return open(path, encoding="utf-8")


def read_mandarin(path):
    """Code point -> first kMandarin reading, and the Unicode version named in the file header."""
    readings = {}
    version = "unknown"
    with open_readings(path) as stream:
        for line in stream:
            if line.startswith("#"):
                if "Unicode version:" in line:
                    version = line.split(":", 1)[1].strip()
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or parts[1] != "kMandarin":
                continue
            readings[int(parts[0][2:], 16)] = parts[2].split()[0]
    return readings, version


def plain_pinyin(reading):
    """lǜ -> LV, ê -> E, ń -> N: tone marks dropped, ü written as V, upper case."""
    letters = []
    for ch in unicodedata.normalize("NFD", reading):
        if ch == "\u0308" and letters and letters[-1] == "u":  # the diaeresis of ü
            letters[-1] = "v"
        elif not unicodedata.combining(ch):
            letters.append(ch)
    text = "".join(letters).upper()
    if not (text.isascii() and text.isalpha()):
        raise ValueError("unexpected reading %r" % reading)
    return text


def add_borrowed_readings(readings):
    """Compatibility ideographs (GBK's 郎 at U+F92C) take the reading of the character they
    stand for, so that a name typed with either form gets the same initials."""
    for cp in range(0xF900, 0xFB00):
        if cp in readings:
            continue
        canonical = unicodedata.normalize("NFD", chr(cp))
        if len(canonical) == 1 and ord(canonical) in readings:
            readings[cp] = readings[ord(canonical)]
    for cp, reading in EXTRA_READINGS.items():
        readings.setdefault(cp, reading)


def encoding_hanzi(codec, lead_bytes, trail_bytes):
    """The Han characters of a double-byte Chinese encoding, in code order."""
    found = []
    for lead in lead_bytes:
        for trail in trail_bytes:
            try:
                ch = bytes((lead, trail)).decode(codec)
            except UnicodeDecodeError:
                continue
            if unicodedata.name(ch, "").startswith("CJK") or ch == "\u3007":
                found.append(ch)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--unihan", help="Unihan_Readings.txt(.bz2) or Unihan.zip")
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    source = args.unihan or next((p for p in DEFAULT_SOURCES if os.path.exists(p)), None)
    if not source:
        sys.exit("no Unihan readings found; install unicode-data or pass --unihan")
    readings, version = read_mandarin(source)
    add_borrowed_readings(readings)

    # GB2312 holds the 6763 characters of everyday names: all of them must be there.
    gb2312 = encoding_hanzi("gb2312", range(0xB0, 0xF8), range(0xA1, 0xFF))
    missing = [ch for ch in gb2312 if ord(ch) not in readings]
    if missing:
        sys.exit("GB2312 characters without a reading: " + "".join(missing))
    gbk = encoding_hanzi("gbk", range(0x81, 0xFF), range(0x40, 0xFF))
    gbk_missing = [ch for ch in gbk if ord(ch) not in readings]

    rows = sorted((cp, plain_pinyin(r)) for cp, r in readings.items() if cp <= 0xFFFF)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write("-- T_DICT_HZ: the Mandarin reading of each Han character, for the pinyin initials\n")
        out.write("-- of code names. Generated by scripts/gen-dict-hz.py from the Unicode %s\n" % version)
        out.write("-- Han database (first kMandarin reading, no tone marks, upper case). Do not edit.\n")
        out.write("COPY T_DICT_HZ (HZ, HZPY) FROM stdin;\n")
        for cp, pinyin in rows:
            out.write("%s\t%s\n" % (chr(cp), pinyin))
        out.write("\\.\n")
        out.write(SPELLING_OF_SHIPPED_CODES)

    print("%s: %d characters; GB2312 %d/%d covered; GBK %d/%d covered"
          % (args.output, len(rows), len(gb2312), len(gb2312), len(gbk) - len(gbk_missing), len(gbk)))
    if gbk_missing:
        print("GBK characters without a reading (%d): %s" % (len(gbk_missing), "".join(gbk_missing)))


if __name__ == "__main__":
    main()
