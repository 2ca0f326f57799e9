"""Grows a county around the hand-written heart (core.py): towns and county departments below
the county committee, their branches, joint branches with party groups, members and applicants
with every record the business tables keep, and the pictures and attachment files that belong
to them. Everything comes from one seeded random generator, in a fixed order, so the same
arguments always give the same rows and the same files."""

import datetime
import hashlib
import random

from demo_county import core, names, pictures

TODAY = datetime.date(2013, 3, 1)  # the demo's today: dues are paid up to February 2013

COLUMNS = {
    "D01": "D0107, D0101, D0104, D0121, D0127, D0144, D0171, D0174, D0177, D0178, D0179, D0181, D0184, SORTID, USEFUL",
    "D03": "GUID, D0107, D0301, D0304, D0334, D0371, D0394, D0397",
    "D05": "GUID, D0107, D0501, D0504, D0507, D0511",
    "D16": "GUID, D0107, D1601A, D1604, D1631, SORTID",
    "D30": "GUID, D0107, D0107A, D0301, D3000, D3004, D3004A, D3007, D3011, D3014, D3017, D3021, SORTID",
    "A01": "A0000, A0101, A0104, A0107, A0107A, A0117, A0134, A0144, A0159, A0159A, A0160, A0160A, A0184, A0193, A0193A, A0199A, A0199B, SORTID",
    "A02": "GUID, A0000, A0201, A0201A, A0203, A0215, A0217, A0221, A0243, A0265, SORTID",
    "A06": "GUID, A0000, A0601, A0604, A0624, A0631, A0634",
    "A08": "GUID, A0000, A0801, A0804, A0807, A0814, A0854",
    "A14": "GUID, A0000, A1404, A1407, A1407A, A1411, A1424",
    "A98": "GUID, A0000, A9801, A9804, A9811",
    "MFAMILY": "GUID, A0000, MFNAME, MFRELATION, MFBIRTHDAY, MFAGE, MFINCOME, MFUNIT",
    "C01": "A0000, C0101, C0104, C0177, C0181, C0184, C0187",
    "C02": "A0000, C0201, C0201A, C0217, C0218, C0221, C0221A, C0231, C0247, C0257, C0257A",
    "C03": "A0000, C0301, C0301A, C0304, C0317, C0321, C0323, C0323A, C0327, C0327A, C0300, C0328, C0300A, C0305, SORTID, C0331",
    "C04": "A0000, D0107, D0101, C0421, C0401, C0404, C0432, C0410",
    "C06": "GUID, A0000, C0601, C0602, C0603",
    "C09": "C0900A, A0000, C0903, C0903A, C0903B, C0903C, C0904, C0921, C0942",
    "C12": "A0000, C1201, C1201A, C1237, C1255",
    "C20": "GUID, A0000, D0107, C2001, C2004, C2007",
    "C62": "A0000, C6206, C6206A, C6212, C6212A",
    "DV_STEP": "A0000, MAXSTEP, UPDATETIME",
    "DLIFE": "DLIFECODE, D0107, DLIFE01, DLIFE02, DLIFE03, DLIFE04",
    "DLIFEACCESSORIES": "ACCCODE, DLIFECODE, ACCNAME, ACCSIZE, D0107",
    "SHOULDMEMBERS": "GUID, DLIFECODE, A0000, A0101, D0107",
    "FACTMEMBERS": "GUID, DLIFECODE, A0000, A0101, D0107",
    "FEECONFIG": "BEGINDATE, D0107",
    "PLATUSER": "USERID, USERNAME, USERPWD, ORGCODE, REMARK, USEFUL",
    "MENUPURVIEW": "USERID, MENUID, PURVIEW",
}

# The demo logins, one or more per level of the tree: identifier, name, password, organisation,
# remark, USEFUL, menu rights 0 to 6 ("0" full, "1" access only, "2" none).
USERS = [
    ("admin", "系统管理员", "admin", "001", "中共青石县委组织部", "0", "0000000"),
    ("zhangsan", "张三", "123456", "001.002", "青石县教育局", "0", "0000000"),
    ("wangfang", "王芳", "123456", "001", "中共青石县委组织部组织科", "0", "0000000"),
    ("chenjing", "陈静", "123456", "001.001", "城关镇党委组织委员", "0", "0000111"),
    ("wulijuan", "吴丽娟", "123456", "001.002.001", "青石县第一中学党支部", "0", "1112222"),
    ("qianjin", "钱进", "123456", "001.003", "原青石县农机厂党支部，支部撤销后停用", "1", "2222222"),
]


class Raw(str):
    """A value written into the SQL as it is (numbers, DATE literals)."""


def password_digest(password):
    """The stored form of a password: the MD5 of its GBK bytes, in lower-case hex."""
    return hashlib.md5(password.encode("gbk")).hexdigest()


def sql_value(value):
    if value is None:
        return "NULL"
    if isinstance(value, Raw):
        return str(value)
    if isinstance(value, int):
        return str(value)
    return "'" + str(value).replace("'", "''") + "'"


class Rows:
    """The rows of one part of the county, per table, in the order the tables were first used."""

    def __init__(self):
        self.tables = {}

    def add(self, table, *values):
        assert len(values) == len(COLUMNS[table].split(", ")), table
        self.tables.setdefault(table, []).append(values)

    def count(self, table):
        return len(self.tables.get(table, []))

    def sql(self, batch=1000):
        lines = []
        for table, rows in self.tables.items():
            for start in range(0, len(rows), batch):
                part = rows[start:start + batch]
                lines.append("INSERT INTO %s (%s) VALUES" % (table, COLUMNS[table]))
                lines.append(",\n".join("    (" + ", ".join(sql_value(v) for v in row) + ")"
                                        for row in part) + ";")
        return "\n".join(lines)


class Section:
    """One part of the county: a heading, its rows, and its files below the photo folder
    (relative path -> bytes, or a function that makes them, so the SQL alone stays quick)."""

    def __init__(self, heading):
        self.heading = heading
        self.rows = Rows()
        self.files = {}


def ymd(day):
    return day.strftime("%Y%m%d")


def org_path(code):
    return code.replace(".", "/")


def photo_name(member_id):
    return member_id.replace("^", "@") + ".jpg"


def id_card_number(rng, birth, female):
    """An identity card number of the county (330522) with a valid check character."""
    sequence = rng.randrange(0, 50) * 10 + rng.randrange(0, 10, 1) // 2 * 2 + (0 if female else 1)
    body = "330522" + ymd(birth) + "%03d" % sequence
    weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
    check = "10X98765432"[sum(int(c) * w for c, w in zip(body, weights)) % 11]
    return body + check


def credit_code(rng, prefix):
    """An 18-character unified social credit code with a valid check character."""
    alphabet = "0123456789ABCDEFGHJKLMNPQRTUWXY"
    body = prefix + "330522" + "".join(rng.choice(alphabet[:10] if i < 8 else alphabet) for i in range(9))
    weights = [1, 3, 9, 27, 19, 26, 16, 17, 20, 29, 25, 13, 8, 24, 10, 30, 28]
    check = 31 - sum(alphabet.index(c) * w for c, w in zip(body, weights)) % 31
    return body + alphabet[0 if check == 31 else check]


def add_years(day, years):
    try:
        return day.replace(year=day.year + years)
    except ValueError:  # 29 February
        return day.replace(year=day.year + years, day=28)


def minutes_document(subject, held_on, organisation, attendees, content):
    """The minutes of a meeting as an RTF document, which word processors open as a .doc."""
    def rtf(text):
        return "".join(c if ord(c) < 128 else "\\u%d?" % (ord(c) - 65536 if ord(c) > 32767 else ord(c))
                       for c in text)
    paragraphs = [
        subject,
        "时间：%s年%d月%d日" % (held_on[:4], int(held_on[4:6]), int(held_on[6:])),
        "组织：" + organisation,
        "出席：" + "、".join(attendees),
        "内容：" + content,
        "记录人：" + (attendees[-1] if attendees else ""),
    ]
    body = "\\par\n".join(rtf(p) for p in paragraphs)
    return ("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
            "\\f0\\fs24 " + body + "\\par\n}\n").encode("ascii")


class Branch:
    def __init__(self, code, name, setting, units, people, group, group_name):
        self.code, self.name, self.setting, self.units = code, name, setting, units
        self.people, self.group, self.group_name = people, group, group_name


class CountyMaker:
    def __init__(self, members, seed):
        self.rng = random.Random(seed)
        self.seed = seed
        self.to_make = max(0, members - len(core.MEMBERS))
        self.next_member = core.NEXT_MEMBER
        self.next_life = 2
        self.next_attachment = 3
        self.next_big_due = 2
        self.town_scale = 1 + members // 60000

    # -- small helpers ------------------------------------------------------------------------

    def guid(self):
        b = self.rng.getrandbits(128)
        h = "%032X" % b
        return "%s-%s-4%s-%s-%s" % (h[:8], h[8:12], h[13:16], "89AB"[b & 3] + h[17:20], h[20:])

    def day_between(self, first, last):
        if last <= first:
            return first
        return first + datetime.timedelta(days=self.rng.randrange((last - first).days + 1))

    def person_name(self, female):
        given = names.GIVEN_FEMALE if female else names.GIVEN_MALE
        text = self.rng.choice(names.SURNAMES) + self.rng.choice(given)
        if self.rng.random() < 0.6:
            text += self.rng.choice(given)
        return text

    def picture_rng(self, key):
        # Pictures draw from their own generator, so writing them or not never shifts the rows.
        return random.Random("%s:%s" % (self.seed, key))

    # -- the heart ----------------------------------------------------------------------------

    def heart_files(self):
        section = Section("")
        for code, _name in core.ORGANISATIONS:
            section.files[org_path(code) + "/org.jpg"] = self.lazy(pictures.organisation, code)
        for code in ("001", "001.001", "001.002"):
            section.files[org_path(code) + "/home/1.jpg"] = self.lazy(pictures.home, code)
        for member_id, female, org in core.MEMBERS:
            section.files[org_path(org) + "/MemberPic/" + photo_name(member_id)] = \
                self.lazy(pictures.portrait, member_id, female)
        code, org, subject, held_on, content, attended = core.MEETING
        files = [minutes_document(subject, held_on, "青石县第一中学党支部", attended, content),
                 pictures.meeting(self.picture_rng(code), len(attended))]
        for (acc_code, acc_name), data in zip(core.MEETING_ATTACHMENTS, files):
            section.rows.add("DLIFEACCESSORIES", acc_code, code, acc_name, len(data), org)
            section.files["%s/orglife/%s/%s" % (org_path(org), code, acc_code)] = data
        return section

    def lazy(self, draw, key, *args):
        return lambda: draw(self.picture_rng(key), *args)

    # -- the county around it -------------------------------------------------------------------

    def sections(self):
        number = core.NEXT_SECOND_LEVEL
        departments = list(names.DEPARTMENTS)
        towns = self.town_names()
        while self.to_make > 0:
            if departments and number % 3 == 2:
                section = self.department(number, departments.pop(0))
            else:
                section = self.town(number, towns.pop(0))
            number += 1
            yield section

    def town_names(self):
        places = list(dict.fromkeys(f + s for f in names.PLACE_FIRST for s in names.PLACE_SECOND))
        places = [p for p in places if p != "城关"]  # the heart's town
        random.Random("%s:towns" % self.seed).shuffle(places)
        return places

    def town(self, number, town):
        code = "001.%03d" % number
        kind = "乡" if self.rng.random() < 0.4 else "镇"
        name = "中共青石县%s%s委员会" % (town, kind)
        section = Section("%s %s" % (code, name))
        branches = [("%s%s机关党支部" % (town, kind), "机关支部", "631", "gov",
                     [("青石县%s%s人民政府" % (town, kind), "1")])]
        villages = set()
        # Large counties get larger towns rather than more than 999 of them.
        for _ in range(self.rng.randint(3, 6) * self.town_scale):
            village = self.rng.choice(names.PLACE_FIRST) + self.rng.choice(names.PLACE_SECOND)
            if village in villages or village == town:
                continue
            villages.add(village)
            suffix = self.rng.choice(names.VILLAGE_SUFFIXES)
            committee = "村民委员会" if suffix == "村" else "社区居民委员会"
            branches.append(("%s%s%s%s党支部" % (town, kind, village, suffix), village + suffix + "支部", "631",
                             "village", [("青石县%s%s%s%s%s" % (town, kind, village, suffix, committee), "3")]))
        if self.rng.random() < 0.5:
            firms = [("青石县%s%s有限公司" % (self.rng.choice(names.PLACE_FIRST) + self.rng.choice(names.PLACE_SECOND),
                                            self.rng.choice(["竹木制品", "食品", "机械", "茶业", "建材", "服装"])), "4")
                     for _ in range(self.rng.randint(2, 4))]
            branches.append(("%s%s非公企业联合党支部" % (town, kind), "非公联合支部", "632", "firms", firms))
        self.second_level(section, code, name, town + kind + "党委", "611", branches, 5)
        return section

    def department(self, number, department):
        title, short, units = department
        code = "001.%03d" % number
        name = "中共青石县%s总支部委员会" % title
        section = Section("%s %s" % (code, name))
        branches = []
        for unit, unit_kind in units:
            setting = ("office" if unit.endswith("机关") else
                       "hospital" if "医院" in unit or "保健" in unit or "疾病" in unit else
                       "farm" if "农" in unit or "水产" in unit else
                       "police" if "公安" in unit else "institution")
            branches.append((unit + "党支部", unit.replace("青石县", "")[:8] + "支部", "631", setting,
                             [(unit, unit_kind)]))
        self.second_level(section, code, name, short + "总支", "621", branches, 3)
        return section

    def second_level(self, section, code, name, short, kind, branches, term_years):
        rows = section.rows
        founded = self.day_between(datetime.date(1950, 1, 1), datetime.date(1985, 12, 31))
        d01_index = len(rows.tables.get("D01", []))
        rows.add("D01", code, name, short, kind, "001", ymd(founded), None, None, None, None, None, None,
                 None, int(code[-3:]), "0")
        section.files[org_path(code) + "/org.jpg"] = self.lazy(pictures.organisation, code)
        section.files[org_path(code) + "/home/1.jpg"] = self.lazy(pictures.home, code)
        rows.add("FEECONFIG", "20130101", code)
        made = []
        for sort_id, (branch_name, branch_short, branch_kind, setting, units) in enumerate(branches, start=1):
            if self.to_make <= 0:
                break
            branch_code = "%s.%03d" % (code, sort_id)
            made.append(self.branch(section, branch_code, branch_name, branch_short, branch_kind, setting,
                                    units, code, sort_id, founded))
        # The committee is drawn from the first branch (the town's offices, the department's
        # first unit), as the secretaries of a town usually are.
        committee = 7 if kind == "611" else 5
        leaders = self.choose_leaders(made[0].people if made else [], committee, skip_first=True)
        positions = ([("H01", "书记", "1"), ("H02", "副书记", "2"), ("H02", "副书记", "2")]
                     + [("H06", "委员", "3")] * 4)
        term = self.terms(section, code, term_years, leaders[:2], str(committee))
        self.leadership(section, code, name, term, leaders, positions)
        self.set_current_term(rows, d01_index, term, leaders[:2])
        # Only now are all positions known that the members' own rows list.
        for branch in made:
            self.branch_members(section, branch)
        if self.rng.random() < 0.4:
            rows.add("D05", self.guid(), code, self.rng.choice(names.ORG_REWARDS), "1",
                     "%d0701" % self.rng.randint(2008, 2012), "中共青石县委员会")

    def set_current_term(self, rows, index, term, leaders):
        """Copies the current term into D01; leaders are the secretary and, when there is one,
        the deputy secretary."""
        _number, elected, ends, committee = term
        row = list(rows.tables["D01"][index])
        row[6] = ymd(elected)
        row[7] = leaders[0][1] if leaders else None
        row[8] = ymd(ends)
        row[9] = leaders[1][1] if len(leaders) > 1 else None
        row[10] = committee
        rows.tables["D01"][index] = tuple(row)

    def terms(self, section, code, years, leaders, committee):
        """The last two terms of the organisation's committee (leaders: the current secretary
        and deputy secretary, when there are); answers the current one."""
        number = self.rng.randint(2, 9)
        elected = self.day_between(datetime.date(2010, 3, 1), datetime.date(2012, 12, 20))
        previous = add_years(elected, -years)
        for term_number, start in ((number - 1, previous), (number, elected)):
            if term_number == number:
                secretary = leaders[0][1] if leaders else None
            else:
                secretary = self.person_name(False)
            deputy = leaders[1][1] if len(leaders) > 1 and term_number == number else None
            section.rows.add("D03", self.guid(), code, term_number, ymd(start), secretary,
                             ymd(add_years(start, years) - datetime.timedelta(days=1)), deputy, committee)
        return number, elected, add_years(elected, years) - datetime.timedelta(days=1), committee

    def choose_leaders(self, people, size, skip_first=False):
        candidates = [p for p in people if p["status"] == "5"]
        candidates.sort(key=lambda p: p["birth"])
        if skip_first and len(candidates) > size:
            candidates = candidates[1:]  # the branch secretary keeps to his branch
        return [(p["id"], p["name"], p) for p in candidates[:size]]

    def leadership(self, section, code, org_name, term, leaders, positions):
        number, elected, _ends, _committee = term
        for sort_id, ((member_id, member_name, person), (position, text, level)) in enumerate(
                zip(leaders, positions), start=1):
            since = ymd(elected)
            section.rows.add("D30", self.guid(), code, org_name, number, org_name + text, member_name, member_id,
                             position, text, level, since, None, sort_id)
            person["party"].append((code, org_name, position, text, level, since))

    # -- a branch and its people ------------------------------------------------------------------

    def branch(self, section, code, name, short, kind, setting, units, parent, sort_id, parent_founded):
        rows = section.rows
        founded = self.day_between(max(parent_founded, datetime.date(1958, 1, 1)), datetime.date(2008, 12, 31))
        d01_index = len(rows.tables.get("D01", []))
        rows.add("D01", code, name, short, kind, parent, ymd(founded), None, None, None, None, None, None, None,
                 sort_id, "0")
        section.files[org_path(code) + "/org.jpg"] = self.lazy(pictures.organisation, code)
        rows.add("FEECONFIG", "20130101", code)
        for unit_sort, (unit, unit_kind) in enumerate(units, start=1):
            prefix = {"1": "11", "2": "12", "3": "54", "4": "91"}[unit_kind]
            rows.add("D16", self.guid(), code, unit, unit_kind, credit_code(self.rng, prefix), unit_sort)

        size = min(self.to_make, self.rng.randint(14, 40) if setting == "village" else self.rng.randint(10, 34))
        if self.to_make - size < 10:
            size = self.to_make  # no stub of a branch at the end
        self.to_make -= size
        people = [self.person(code, name, setting, founded) for _ in range(size)]
        group = None
        if kind == "632" and size >= 6:
            group = code + ".001"
            group_name = name.replace("联合党支部", "") + "第一党小组"
            rows.add("D01", group, group_name, "第一党小组", "711", code, ymd(self.day_between(founded, datetime.date(2011, 12, 31))),
                     None, None, None, None, None, None, None, 1, "0")
            for person in people[: size // 2]:
                person["group"] = group

        committee = "5" if size >= 20 else "3"
        leaders = self.choose_leaders(people, int(committee))
        positions = ([("H01", "书记", "1"), ("H02", "副书记", "2"), ("H03", "组织委员", "3"), ("H04", "宣传委员", "3"),
                      ("H05", "纪检委员", "3")] if committee == "5" else
                     [("H01", "书记", "1"), ("H03", "组织委员", "3"), ("H04", "宣传委员", "3")])
        # A committee of three has no deputy secretary.
        heads = leaders[:2] if committee == "5" else leaders[:1]
        term = self.terms(section, code, 3, heads, committee)
        self.leadership(section, code, name, term, leaders, positions)
        self.set_current_term(rows, d01_index, term, heads)
        if group:
            in_group = [p for p in people if p["group"] and p["status"] == "5"]
            if in_group:
                head = in_group[0]
                since = ymd(self.day_between(datetime.date(2011, 1, 1), datetime.date(2012, 12, 31)))
                rows.add("D30", self.guid(), group, group_name, None, group_name + "组长", head["name"], head["id"],
                         "H11", "党小组组长", "3", since, None, 1)
                head["party"].append((group, group_name, "H11", "党小组组长", "3", since))
        if self.rng.random() < 0.25:
            rows.add("D05", self.guid(), code, self.rng.choice(names.ORG_REWARDS), "1",
                     "%d0701" % self.rng.randint(2008, 2012), "中共青石县委员会")

        return Branch(code, name, setting, units, people, group, group_name if group else None)

    def branch_members(self, section, branch):
        appraised = self.rng.random() < 0.5
        for sort_id, person in enumerate(branch.people, start=1):
            self.unit_position(person, branch.setting, branch.units, sort_id)
            self.member_rows(section, person, branch.code, branch.name, branch.setting, sort_id, appraised)
        self.meetings(section, branch.code, branch.name, branch.people, branch.group, branch.group_name)

    def person(self, branch, branch_name, setting, branch_founded):
        rng = self.rng
        female = rng.random() < (0.55 if setting in ("hospital", "institution") else 0.3)
        roll = rng.random()
        status = ("5" if roll < 0.78 else "4" if roll < 0.83 else "3" if roll < 0.86 else "2" if roll < 0.90
                  else "1" if roll < 0.94 else "8" if roll < 0.97 and setting in ("village", "firms")
                  else "64" if roll < 0.99 else "63" if roll < 0.995 else "5")
        applicant = status in ("1", "2", "3")
        oldest = 85 if setting == "village" else 60  # the retired keep to their village or community
        age_low, age_high = (20, 34) if applicant else (23, oldest)
        if status == "63":
            age_low = 70
            age_high = max(age_high, 80)
        birth = self.day_between(add_years(TODAY, -age_high), add_years(TODAY, -age_low))
        if status == "4":
            joined = self.day_between(datetime.date(2012, 3, 1), datetime.date(2013, 2, 28))
        elif applicant:
            joined = None
        else:
            earliest = add_years(birth, 18)
            joined = self.day_between(earliest, min(add_years(birth, 45), datetime.date(2011, 12, 31)))
        member_id = "QS^%04d" % self.next_member
        self.next_member += 1
        return {
            "id": member_id, "name": self.person_name(female), "female": female, "birth": birth,
            "status": status, "joined": joined, "branch": branch, "branch_name": branch_name,
            "group": None, "party": [], "unit": None,
            "came_in": status in ("4", "5") and joined is not None and rng.random() < 0.08,
            "branch_founded": branch_founded,
        }

    UNIT_TEXTS = {
        "office": [("101", "局长", "1"), ("102", "副局长", "2"), ("103", "科长", "3"), ("104", "科员", "4")],
        "gov": [("101", "镇长", "1"), ("102", "副镇长", "2"), ("103", "办公室主任", "3"), ("104", "科员", "4")],
        "village": [("101", "主任", "1"), ("102", "副主任", "2"), ("104", "委员", "3")],
        "hospital": [("101", "院长", "1"), ("102", "副院长", "2"), ("103", "科主任", "3"), ("104", "医生", "4")],
        "police": [("101", "所长", "1"), ("102", "副所长", "2"), ("103", "中队长", "3"), ("104", "民警", "4")],
        "farm": [("101", "站长", "1"), ("102", "副站长", "2"), ("103", "科长", "3"), ("104", "技术员", "4")],
        "institution": [("101", "主任", "1"), ("102", "副主任", "2"), ("103", "科长", "3"), ("104", "工作人员", "4")],
        "firms": [("101", "总经理", "1"), ("102", "副总经理", "2"), ("103", "部门经理", "3"), ("104", "职工", "4")],
    }

    def unit_position(self, person, setting, units, index):
        if person["status"] not in ("4", "5") or not units:
            return
        texts = self.UNIT_TEXTS[setting]
        if index == 1:
            choice = texts[0]
        elif index <= 3:
            choice = texts[1]
        elif self.rng.random() < 0.35:
            choice = texts[2] if self.rng.random() < 0.4 else texts[-1]
        else:
            return
        unit = self.rng.choice(units)[0]
        if setting == "gov" and "人民政府" in unit and "乡" in unit:
            choice = (choice[0], choice[1].replace("镇", "乡"), choice[2])
        since = self.day_between(max(add_years(person["birth"], 22), datetime.date(1995, 1, 1)), datetime.date(2012, 12, 31))
        person["unit"] = (unit, choice[0], choice[1], choice[2], ymd(since))

    def member_rows(self, section, p, branch, branch_name, setting, sort_id, appraised):
        rows = section.rows
        rng = self.rng
        status = p["status"]
        member = status not in ("1", "2", "3")
        paying = status in ("4", "5", "8")
        months = []
        if paying:
            months = [m for m in ("201301", "201302") if ymd(p["joined"]) < m + "01"]
        a02 = []
        if p["unit"]:
            unit, position, text, level, since = p["unit"]
            a02.append((unit, unit, None, position, text, level, since))
        for org, org_name, position, text, level, since in p["party"]:
            a02.append((None, org_name, org, position, text, level, since))
        unit_text = p["unit"][0].replace("青石县", "") + p["unit"][2] if p["unit"] else None
        party_text = "，".join(org_name + text for _o, org_name, _p, text, _l, _s in p["party"]) or None
        nationality = rng.choices(["01", "22", "03", "08"], [92, 6, 1, 1])[0]
        work_start = self.day_between(add_years(p["birth"], 18), min(add_years(p["birth"], 24), TODAY))
        rows.add("A01", p["id"], p["name"], "2" if p["female"] else "1", ymd(p["birth"]), None, nationality,
                 ymd(work_start), ymd(p["joined"]) if p["joined"] else None, status,
                 "5" if status in ("8", "63", "64") else status, branch, p["group"],
                 id_card_number(rng, p["birth"], p["female"]), months[-1] if months else None, 0,
                 unit_text, party_text, sort_id)
        for k, (unit, unit_name, org, position, text, level, since) in enumerate(a02, start=1):
            rows.add("A02", self.guid(), p["id"], unit, unit_name, org, position, text, level, since, None, k)
        self.education(rows, p, setting)
        if member and setting in ("hospital", "institution", "farm", "police", "office") and rng.random() < 0.5:
            kind = {"hospital": "hospital", "farm": "farm"}.get(setting, "other")
            code, text = rng.choice(names.TITLES[kind])
            awarded = self.day_between(max(add_years(p["birth"], 26), datetime.date(1990, 1, 1)), datetime.date(2012, 9, 1))
            rows.add("A06", self.guid(), p["id"], code, ymd(awarded), text,
                     ymd(self.day_between(awarded, awarded + datetime.timedelta(days=365))), None)
        if member and rng.random() < 0.06:
            title = rng.choice([r for r, who in names.REWARDS if who == "any" or p["female"]])
            rows.add("A14", self.guid(), p["id"], title, "%d0701" % rng.randint(2008, 2012), None,
                     rng.choice(["中共青石县委员会", "中共青石县委组织部"]), None)
        if status in ("4", "5") and rng.random() < 0.12:
            rows.add("A98", self.guid(), p["id"],
                     ymd(self.day_between(datetime.date(2010, 1, 1), datetime.date(2012, 12, 31))), None,
                     rng.choice(names.POSTS))
        self.family(rows, p)
        self.development(rows, p, branch)
        self.membership(rows, p, branch, branch_name)
        for month in months:
            due = "0.20" if setting == "village" else "%.2f" % (rng.randrange(20, 180) / 2)
            rows.add("C04", p["id"], branch, branch_name, month, Raw(due), Raw(due), "0",
                     month + "%02d" % rng.randint(5, 20))
        if appraised and status in ("4", "5"):
            rows.add("C06", self.guid(), p["id"], "20121220", "20121228", rng.choices("123", [20, 78, 2])[0])
        if status == "8":
            left = self.day_between(datetime.date(2011, 1, 1), datetime.date(2012, 12, 31))
            rows.add("C09", self.guid(), p["id"], branch_name, branch, rng.choice(names.FLOW_DESTINATIONS), "",
                     ymd(left), "11", ymd(left) + "000000")
        age = (TODAY - p["birth"]).days // 365
        if status in ("4", "5") and age < 60 and rng.random() < 0.01:
            left = self.day_between(datetime.date(2011, 1, 1), datetime.date(2012, 12, 31))
            rows.add("C12", p["id"], rng.choice(names.ABROAD), 1, ymd(left),
                     ymd(left + datetime.timedelta(days=rng.randint(7, 30))))
        if status == "5" and rng.random() < 0.005:
            rows.add("C20", self.guid(), p["id"], branch, "2012-%04d" % self.next_big_due,
                     Raw("%d.00" % (rng.randint(10, 200) * 100)),
                     ymd(self.day_between(datetime.date(2012, 1, 1), datetime.date(2012, 12, 31))))
            self.next_big_due += 1
        if status == "5" and age >= 65 and rng.random() < 0.1:
            hardship, help_given = rng.choice(names.HARDSHIPS)
            rows.add("C62", p["id"], hardship, 1, help_given, 1)
        if status in ("1", "2", "3", "4", "5", "8") and rng.random() < 0.92:
            section.files[org_path(branch) + "/MemberPic/" + photo_name(p["id"])] = \
                self.lazy(pictures.portrait, p["id"], p["female"])

    def education(self, rows, p, setting):
        year = p["birth"].year
        if setting in ("hospital", "institution", "gov", "police", "office"):
            code = self.rng.choice(["21", "21", "14", "31"])
        elif year < 1955:
            code = self.rng.choice(["71", "81", "61"])
        elif year < 1970:
            code = self.rng.choice(["61", "41", "31", "71"])
        else:
            code = self.rng.choice(["21", "31", "41", "61"])
        length, age_done = {"81": (6, 12), "71": (3, 15), "61": (3, 18), "41": (3, 18), "31": (3, 21),
                            "21": (4, 22), "14": (3, 25), "11": (3, 28)}[code]
        done = year + age_done
        school = {"81": names.PRIMARY, "71": names.SCHOOLS, "61": names.SCHOOLS, "41": ["青石县职业中学"],
                  "31": names.COLLEGES, "21": names.UNIVERSITIES, "14": names.UNIVERSITIES,
                  "11": names.UNIVERSITIES}[code]
        if done > 2012:
            return
        rows.add("A08", self.guid(), p["id"], code, "%d0901" % (done - length), "%d0701" % done,
                 self.rng.choice(school), "%d0701" % done if code in ("21", "14", "11") else None)

    def family(self, rows, p):
        rng = self.rng
        age = (TODAY - p["birth"]).days // 365
        if age < 26 or rng.random() > 0.4:
            return
        spouse_birth = self.day_between(add_years(p["birth"], -4), add_years(p["birth"], 4))
        spouse_age = (TODAY - spouse_birth).days // 365
        rows.add("MFAMILY", self.guid(), p["id"], self.person_name(not p["female"]), "10", ymd(spouse_birth),
                 spouse_age, Raw("0" if spouse_age >= 60 else "%d.00" % (rng.randint(15, 60) * 100)),
                 "退休" if spouse_age >= 60 else rng.choice(names.FAMILY_UNITS[:7]))
        if age >= 30:
            child_birth = self.day_between(add_years(p["birth"], 24), min(add_years(p["birth"], 33), TODAY))
            child_age = (TODAY - child_birth).days // 365
            rows.add("MFAMILY", self.guid(), p["id"], self.person_name(rng.random() < 0.5), "20", ymd(child_birth),
                     child_age, Raw("0" if child_age < 22 else "%d.00" % (rng.randint(20, 80) * 100)),
                     "在读" if child_age < 22 else rng.choice(names.FAMILY_UNITS[:7]))

    def development(self, rows, p, branch):
        """The way into the party of applicants and of members admitted since 2005."""
        status = p["status"]
        if status in ("1", "2", "3"):
            applied = self.day_between(datetime.date(2010, 1, 1), datetime.date(2013, 2, 1))
            activist = (min(applied + datetime.timedelta(days=self.rng.randint(90, 400)), TODAY)
                        if status in ("2", "3") else None)
            candidate = (min(activist + datetime.timedelta(days=self.rng.randint(365, 450)), TODAY)
                         if status == "3" else None)
            admitted = probation_ends = None
        elif p["joined"] and p["joined"] >= datetime.date(2005, 1, 1) and not p["came_in"] and status in ("4", "5"):
            admitted = p["joined"]
            candidate = admitted - datetime.timedelta(days=self.rng.randint(100, 330))
            activist = candidate - datetime.timedelta(days=self.rng.randint(365, 500))
            applied = activist - datetime.timedelta(days=self.rng.randint(30, 200))
            probation_ends = add_years(admitted, 1)
        else:
            return
        rows.add("C01", p["id"], ymd(applied), branch, activist and ymd(activist), candidate and ymd(candidate),
                 admitted and ymd(admitted), probation_ends and ymd(probation_ends))
        if status == "5":
            step, on = 19, probation_ends
        else:
            step, on = {"1": (1, applied), "2": (5, activist), "3": (11, candidate), "4": (18, admitted)}[status]
        rows.add("DV_STEP", p["id"], step, Raw("DATE '%s'" % on.isoformat()))

    def membership(self, rows, p, branch, branch_name):
        status = p["status"]
        if status in ("1", "2", "3"):
            return
        joined = p["joined"]
        full = ymd(add_years(joined, 1)) if status != "4" else None
        came_from = self.rng.choice(range(len(names.OUTSIDE_ORGS))) if p["came_in"] else None
        own = came_from is None and joined >= p["branch_founded"]
        left = left_approved = leave_kind = None
        if status == "63":
            died = self.day_between(datetime.date(2011, 1, 1), datetime.date(2012, 12, 31))
            left, left_approved, leave_kind = ymd(died), ymd(died + datetime.timedelta(days=15)), "4"
        rows.add("C02", p["id"], ymd(joined), full, None, leave_kind, left, left_approved, None, None,
                 branch if own else "", branch_name if own else
                 (names.OUTSIDE_ORGS[came_from] if came_from is not None else None))
        guid = self.guid()
        if came_from is not None:
            came = self.day_between(max(joined, datetime.date(2005, 1, 1)), datetime.date(2012, 12, 31))
            rows.add("C03", p["id"], "", names.OUTSIDE_ORGS[came_from], ymd(came), "", "", "", "",
                     "%d-%03d" % (came.year, self.rng.randint(1, 120)), names.OUTSIDE_COMMITTEES[came_from], guid,
                     ymd(came) + "000000", 1, "1", None, "")
        elif status == "64":
            went = self.day_between(datetime.date(2011, 1, 1), datetime.date(2012, 12, 31))
            to = self.rng.randrange(len(names.OUTSIDE_ORGS))
            rows.add("C03", p["id"], "", "", "", ymd(went), "2", "", names.OUTSIDE_ORGS[to],
                     "%d-%03d" % (went.year, self.rng.randint(1, 120)), "中共青石县委组织部", guid,
                     ymd(went) + "000000", 0, "", None, "")
        else:
            # The placeholder the information tidy keeps for members without a transfer.
            rows.add("C03", p["id"], "", "", "", "", "", "", "", "", "", guid, "", 1, "", None, "")

    def meetings(self, section, code, name, people, group, group_name):
        rng = self.rng
        active = [p for p in people if p["status"] in ("4", "5")]
        if not active:
            return
        held = sorted(self.day_between(datetime.date(2012, 3, 1), datetime.date(2013, 2, 25))
                      for _ in range(rng.randint(2, 4)))
        plans = [(code, name, day, rng.choice([names.MEETING_KINDS[0], names.MEETING_KINDS[1], names.MEETING_KINDS[3]]),
                  active) for day in held]
        in_group = [p for p in active if p["group"]]
        if group and in_group:
            plans.append((group, group_name, self.day_between(datetime.date(2012, 3, 1), datetime.date(2013, 2, 25)),
                          names.MEETING_KINDS[2], in_group))
        for org, org_name, day, (kind, kind_name, topics), expected in plans:
            life = "DL-%s-%03d" % (ymd(day), self.next_life)
            self.next_life += 1
            if kind == "2":
                expected = [p for p in expected if p["party"]] or expected[:1]
            content = rng.choice(topics)
            subject = "%d年%d月%s" % (day.year, day.month, kind_name)
            section.rows.add("DLIFE", life, org, subject, kind, ymd(day), content)
            attended = [p for p in expected if rng.random() < 0.9] or expected[:1]
            for p in expected:
                section.rows.add("SHOULDMEMBERS", self.guid(), life, p["id"], p["name"], org)
            for p in attended:
                section.rows.add("FACTMEMBERS", self.guid(), life, p["id"], p["name"], org)
            if rng.random() < 0.5:
                files = [("会议记录.doc", minutes_document(subject, ymd(day), org_name,
                                                           [p["name"] for p in attended], content))]
                if rng.random() < 0.7:
                    files.append(("会议照片.jpg", pictures.meeting(self.picture_rng(life), len(attended))))
                for acc_name, data in files:
                    acc = "ACC-%s-%03d" % (ymd(day), self.next_attachment)
                    self.next_attachment += 1
                    section.rows.add("DLIFEACCESSORIES", acc, life, acc_name, len(data), org)
                    section.files["%s/orglife/%s/%s" % (org_path(org), life, acc)] = data


def users():
    rows = Rows()
    for user_id, user_name, password, org, remark, useful, _rights in USERS:
        rows.add("PLATUSER", user_id, user_name, password_digest(password), org, remark, useful)
    for user_id, *_rest, rights in USERS:
        for menu, right in enumerate(rights):
            rows.add("MENUPURVIEW", user_id, str(menu), right)
    return rows
