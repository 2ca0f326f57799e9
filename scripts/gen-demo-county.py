#!/usr/bin/env python3
"""Makes the demo county: the SQL rows of every business table and the photo tree that belongs
to them. The same arguments always give the same rows and files, so the pictures installed by
the scripts match the rows of db/demo.sql, which this program wrote with its defaults:

    scripts/gen-demo-county.py --sql db/demo.sql              # the shipped demo county
    scripts/gen-demo-county.py --photos DIR                   # its photo tree below DIR
    scripts/gen-demo-county.py --members 50000 --sql big.sql --photos big-photos
                                                              # a county for the benchmarks

The photo tree is laid out as the packages expect it below the web application's photo folder:
<code as path>/org.jpg, .../home/, .../MemberPic/<member id, "^" as "@">.jpg and
.../orglife/<organisation-life code>/<attachment code>.
"""

import argparse
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo_county import core, county  # noqa: E402

DEFAULT_MEMBERS = 360
DEFAULT_SEED = 2013

HEADER = """\
-- The demo county: the party organisations of 青石县, their members and applicants with every
-- record the business tables keep, and the demo logins (see README.md). Written by
--     scripts/gen-demo-county.py%(arguments)s
-- Do not edit it by hand: change the generator (scripts/demo_county/) and write it again. The
-- photo tree that belongs to these rows comes from the same program (--photos DIR).
--
-- The hand-written heart, which the tests name:
--   001                 中共青石县委员会                 root
--   001.001             中共青石县城关镇委员会
--   001.001.001         城关镇机关党支部                 631 party branch
--   001.001.002         城关镇东街社区联合党支部         632 joint branch
--   001.001.002.001     东街社区第一党小组               711 party group (members count under 001.001.002)
--   001.002             中共青石县教育局总支部委员会
--   001.002.001         青石县第一中学党支部             631
--   001.002.002         青石县实验小学党支部             631
--   001.003             青石县农机厂党支部               631, dissolved: not in use
-- Around it, from 001.%(first)03d on, towns (611) and county departments (621) with their branches,
-- joint branches of the towns' firms and their party groups:
%(tree)s
--
-- %(members)d members and applicants in all. Member identifiers carry a "^", as real ones often do
-- (photo files replace it by "@"). Dates are text "yyyymmdd"; the demo's today is 2013-03-01.

SET client_min_messages = warning;

-- One transaction: faster to load, and a failed load leaves nothing half made.
BEGIN;

"""

USERS_HEADING = """\
------------------------------------------------------------------------------------------------
-- Users, one or more at each level of the tree. USERPWD = md5 of the password's GBK bytes:
-- admin / admin, every other login 123456; qianjin, of the dissolved branch, may no longer log in.
------------------------------------------------------------------------------------------------
"""


def write_files(folder, files):
    for relative, data in files.items():
        path = os.path.join(folder, *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data() if callable(data) else data)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--members", type=int, default=DEFAULT_MEMBERS,
                        help="members and applicants in all, the heart's twelve included (default %(default)s)")
    parser.add_argument("--seed", type=int, default=DEFAULT_SEED, help="random seed (default %(default)s)")
    parser.add_argument("--sql", metavar="FILE", help="write the SQL here ('-' for standard output)")
    parser.add_argument("--photos", metavar="DIR", help="write the photo tree below this folder")
    args = parser.parse_args()
    if args.members < 0:
        parser.error("--members must not be negative")
    if not args.sql and not args.photos:
        args.sql = "-"

    maker = county.CountyMaker(args.members, args.seed)
    heart = maker.heart_files()
    if args.photos:
        write_files(args.photos, heart.files)

    # The county is made one part at a time and each part written at once, so a county of any
    # size needs the memory of one town. The body goes to a temporary file first: the heading
    # lists the parts, which are known only at the end.
    body = tempfile.TemporaryFile("w+", encoding="utf-8", newline="\n")
    tree = []
    made = len(core.MEMBERS)
    for section in maker.sections():
        if args.photos:
            write_files(args.photos, section.files)
        body.write("-- " + section.heading + "\n" + section.rows.sql() + "\n\n")
        tree.append("--   %s (%d organisations, %d people)" % (
            section.heading, section.rows.count("D01"), section.rows.count("A01")))
        made += section.rows.count("A01")
    if not args.sql:
        return

    arguments = ""
    if args.members != DEFAULT_MEMBERS:
        arguments += " --members %d" % args.members
    if args.seed != DEFAULT_SEED:
        arguments += " --seed %d" % args.seed
    arguments += " --sql FILE"
    if args.sql == "-":
        out, temporary = sys.stdout, None
    else:
        # Written beside the target and renamed over it, so a failed run keeps the old file.
        folder = os.path.dirname(os.path.abspath(args.sql))
        handle, temporary = tempfile.mkstemp(dir=folder, prefix=".demo-", suffix=".sql")
        out = os.fdopen(handle, "w", encoding="utf-8", newline="\n")
    try:
        out.write(HEADER % {"arguments": arguments, "first": core.NEXT_SECOND_LEVEL,
                            "tree": "\n".join(tree) or "--   (none)", "members": made})
        out.write(core.DATA + "\n")
        out.write("-- The attachments of the heart's meeting, sized as the files the generator writes.\n")
        out.write(heart.rows.sql() + "\n\n")
        body.seek(0)
        for chunk in iter(lambda: body.read(1 << 20), ""):
            out.write(chunk)
        out.write(USERS_HEADING + "\n" + county.users().sql() + "\n\n")
        out.write(core.REPORTS + "\nCOMMIT;\n")
        if temporary:
            out.close()
            os.chmod(temporary, 0o644)
            os.replace(temporary, args.sql)
    except BaseException:
        if temporary:
            out.close()
            os.unlink(temporary)
        raise


if __name__ == "__main__":
    main()
