-- The metadata rows of TARNBROOK: the businesses, the information sets and items that describe
-- the business tables of schema.sql, their links and code look-ups, the in-use selection that the
-- exports follow, the display texts of the enumerations, the code sets and their codes.
--
-- Conventions the programs rely on:
--   * table and column names are written in upper case (the programs compare them ignoring case);
--   * flags are '0' or '1'; owner types and item types are the names of their enumeration values;
--   * a business table's items stand in the order of its columns, the key item first;
--   * every code set is described by the items of the template code set GB10301.
--
-- Load order: kingbase_compat.sql, schema.sql, this file, t_dict_hz.sql (which also fills the
-- search initials of the codes below), demo.sql.

SET client_min_messages = warning;

------------------------------------------------------------------------------------------------
-- Businesses
------------------------------------------------------------------------------------------------

-- A, C and D hold the information sets; GB and ZB hold the nationally issued code sets, which
-- the code-set window never lists; KZ is where an organisation keeps the code sets it makes
-- itself (their numbers begin with "KZ", so a new number starts from the business's own code).
INSERT INTO OS_BUSINESS (BUSINESSTYPE, CAPTION, REMARKS, ORDERNUM, ISCODEGROUP, NOTUSEDBYADMIN) VALUES
    ('A',  '党员信息',       '党员的基本信息及党员业务信息',         1, '0', '0'),
    ('C',  '申请入党人信息', '申请入党人及发展党员、组织关系等信息', 2, '0', '0'),
    ('D',  '党组织信息',     '党组织的基本信息及组织生活信息',       3, '0', '0'),
    ('GB', '国家标准代码',   '国家标准代码集',                       4, '1', '0'),
    ('ZB', '中组部标准代码', '中组部下发的标准代码集',               5, '1', '0'),
    ('KZ', '自定义代码',     '本级组织自行定义的代码集',             6, '1', '0');

------------------------------------------------------------------------------------------------
-- Display texts of the enumerations stored as text in the metadata
------------------------------------------------------------------------------------------------

INSERT INTO SYS_ENUM_MAPPING (ENUMTYPE, ENUM, TEXT, ORDERNUM) VALUES
    ('ownerType', 'otZZB',      '中组部标准', 0),
    ('ownerType', 'otSelf',     '本级自定义', 1),
    ('ownerType', 'otSuper',    '上级下发',   2),
    ('fieldType', 'dbftString', '字符型',     0),
    ('fieldType', 'dbftInt',    '整数型',     1),
    ('fieldType', 'dbftDate',   '日期型',     2),
    ('fieldType', 'dbftBool',   '逻辑型',     3),
    ('fieldType', 'dbftDouble', '数值型',     4);

------------------------------------------------------------------------------------------------
-- Code sets
------------------------------------------------------------------------------------------------

INSERT INTO OS_TABLE (NAME, BUSINESSTYPE, CAPTION, REMARKS, OWNERTYPE, ISMAINTABLE, ISSINGLERECORD, NOTUSEDBYADMIN, ORDERNUM) VALUES
    ('GB10301', 'GB', '民族',         '中国各民族名称的罗马字母拼写法和代码', 'otZZB', '0', '0', '0', 1),
    ('GB2261',  'GB', '性别',         '人的性别代码',                         'otZZB', '0', '0', '0', 2),
    ('GB4762',  'GB', '政治面貌',     '政治面貌代码',                         'otZZB', '0', '0', '0', 3),
    ('GB4658',  'GB', '学历',         '学历代码',                             'otZZB', '0', '0', '0', 4),
    ('KZ02',    'ZB', '人员类别',     '党员、申请入党人的工作岗位类别',       'otZZB', '0', '0', '0', 1),
    ('KZ03',    'ZB', '党组织类别',   '党的基层组织的类别',                   'otZZB', '0', '0', '0', 2),
    ('KZ05',    'ZB', '人员状态',     '申请入党人、党员所处的状态',           'otZZB', '0', '0', '0', 3),
    ('KZ27',    'ZB', '职务',         '单位职务和党内职务；党内职务以 H 开头', 'otZZB', '0', '0', '0', 4),
    ('KZ40',    'ZB', '是否',         '是否标识',                             'otZZB', '0', '0', '0', 5);

-- The template code set: its items describe the fixed layout of every code table, and a code
-- set created in the code-set window copies them row for row.
INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM) VALUES
    ('GB10301', 'CODE',           '代码编号',     8,   'dbftString', '1', '0', '0', '0', '1', 'otZZB', '代码项的编号',                 1),
    ('GB10301', 'CODE_NAME',      '代码名称',     80,  'dbftString', '0', '0', '1', '0', '0', 'otZZB', '代码项的名称',                 2),
    ('GB10301', 'CODE_ABR1',      '代码全称',     60,  'dbftString', '0', '0', '1', '0', '0', 'otZZB', '代码项的全称',                 3),
    ('GB10301', 'CODE_ABR2',      '代码简称',     60,  'dbftString', '0', '0', '1', '0', '0', 'otZZB', '代码项的简称，代码树中显示',   4),
    ('GB10301', 'CODE_LEVEL',     '代码级别',     0,   'dbftDouble', '0', '0', '1', '0', '0', 'otZZB', '',                             5),
    ('GB10301', 'CODE_LEAF',      '是否可选',     1,   'dbftBool',   '0', '0', '1', '0', '0', 'otZZB', '1 可选；0 分类代码，不可选',   6),
    ('GB10301', 'SUP_CODE',       '上级代码',     8,   'dbftString', '0', '0', '1', '0', '0', 'otZZB', '顶层代码为空',                 7),
    ('GB10301', 'ININO',          '序号',         0,   'dbftDouble', '0', '0', '1', '0', '0', 'otZZB', '显示顺序',                     8),
    ('GB10301', 'CODE_ASSIST',    '辅助代码',     10,  'dbftString', '0', '0', '1', '0', '0', 'otZZB', '',                             9),
    ('GB10301', 'INVALID',        '是否显示',     2,   'dbftString', '0', '0', '1', '0', '0', 'otZZB', '1 使用并显示；其他值隐藏',     10),
    ('GB10301', 'CODE_ANAME',     '代码别名',     100, 'dbftString', '0', '0', '1', '0', '0', 'otZZB', '',                             11),
    ('GB10301', 'CODE_BSPELLING', '代码全拼',     50,  'dbftString', '0', '0', '1', '0', '0', 'otZZB', '',                             12),
    ('GB10301', 'CODE_SPELLING',  '拼音首字母',   100, 'dbftString', '0', '0', '1', '0', '0', 'otZZB', '代码名称的拼音首字母，供查找', 13),
    ('GB10301', 'START_DATE',     '启用日期',     8,   'dbftDate',   '0', '0', '1', '0', '0', 'otZZB', '',                             14),
    ('GB10301', 'STOP_DATE',      '停用日期',     8,   'dbftDate',   '0', '0', '1', '0', '0', 'otZZB', '',                             15);

-- Every other code set takes the template's items, as the code-set window would have made them.
INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM)
SELECT t.NAME, f.FIELDNAME, f.CAPTION, f.FIELDSIZE, f.FIELDTYPE, f.ISKEY, f.NOTUSEDBYADMIN, f.ISNULLABLE,
       f.ISSTATREQUIRED, f.ISSYSTEMMANAGED, f.OWNERTYPE, f.REMARKS, f.ORDERNUM
  FROM OS_TABLE t
  JOIN OS_BUSINESS b ON b.BUSINESSTYPE = t.BUSINESSTYPE AND b.ISCODEGROUP = '1'
 CROSS JOIN OS_FIELD f
 WHERE f.TABLENAME = 'GB10301' AND t.NAME <> 'GB10301';

-- The codes. A code with codes below it is a grouping code (CODE_LEAF '0'), which the pickers do
-- not let anyone choose; its level is one more than its parent's; the display order ININO is the
-- order of the list below within each code set.
CREATE TEMPORARY TABLE shipped_codes (
    seq         serial,
    code_table  text NOT NULL,
    code        text NOT NULL,
    name        text NOT NULL,
    short_name  text,
    sup_code    text NOT NULL DEFAULT ''
);

INSERT INTO shipped_codes (code_table, code, name, short_name, sup_code) VALUES
    -- nationalities
    ('GB10301', '01', '汉族', NULL, ''), ('GB10301', '02', '蒙古族', NULL, ''),
    ('GB10301', '03', '回族', NULL, ''), ('GB10301', '04', '藏族', NULL, ''),
    ('GB10301', '05', '维吾尔族', NULL, ''), ('GB10301', '06', '苗族', NULL, ''),
    ('GB10301', '07', '彝族', NULL, ''), ('GB10301', '08', '壮族', NULL, ''),
    ('GB10301', '09', '布依族', NULL, ''), ('GB10301', '10', '朝鲜族', NULL, ''),
    ('GB10301', '11', '满族', NULL, ''), ('GB10301', '12', '侗族', NULL, ''),
    ('GB10301', '13', '瑶族', NULL, ''), ('GB10301', '14', '白族', NULL, ''),
    ('GB10301', '15', '土家族', NULL, ''), ('GB10301', '16', '哈尼族', NULL, ''),
    ('GB10301', '17', '哈萨克族', NULL, ''), ('GB10301', '18', '傣族', NULL, ''),
    ('GB10301', '19', '黎族', NULL, ''), ('GB10301', '20', '傈僳族', NULL, ''),
    ('GB10301', '21', '佤族', NULL, ''), ('GB10301', '22', '畲族', NULL, ''),
    ('GB10301', '23', '高山族', NULL, ''), ('GB10301', '24', '拉祜族', NULL, ''),
    ('GB10301', '25', '水族', NULL, ''), ('GB10301', '26', '东乡族', NULL, ''),
    ('GB10301', '27', '纳西族', NULL, ''), ('GB10301', '28', '景颇族', NULL, ''),
    ('GB10301', '29', '柯尔克孜族', NULL, ''), ('GB10301', '30', '土族', NULL, ''),
    ('GB10301', '31', '达斡尔族', NULL, ''), ('GB10301', '32', '仫佬族', NULL, ''),
    ('GB10301', '33', '羌族', NULL, ''), ('GB10301', '34', '布朗族', NULL, ''),
    ('GB10301', '35', '撒拉族', NULL, ''), ('GB10301', '36', '毛南族', NULL, ''),
    ('GB10301', '37', '仡佬族', NULL, ''), ('GB10301', '38', '锡伯族', NULL, ''),
    ('GB10301', '39', '阿昌族', NULL, ''), ('GB10301', '40', '普米族', NULL, ''),
    ('GB10301', '41', '塔吉克族', NULL, ''), ('GB10301', '42', '怒族', NULL, ''),
    ('GB10301', '43', '乌孜别克族', NULL, ''), ('GB10301', '44', '俄罗斯族', NULL, ''),
    ('GB10301', '45', '鄂温克族', NULL, ''), ('GB10301', '46', '德昂族', NULL, ''),
    ('GB10301', '47', '保安族', NULL, ''), ('GB10301', '48', '裕固族', NULL, ''),
    ('GB10301', '49', '京族', NULL, ''), ('GB10301', '50', '塔塔尔族', NULL, ''),
    ('GB10301', '51', '独龙族', NULL, ''), ('GB10301', '52', '鄂伦春族', NULL, ''),
    ('GB10301', '53', '赫哲族', NULL, ''), ('GB10301', '54', '门巴族', NULL, ''),
    ('GB10301', '55', '珞巴族', NULL, ''), ('GB10301', '56', '基诺族', NULL, ''),
    ('GB10301', '97', '其他', NULL, ''), ('GB10301', '98', '外国血统中国籍人士', '外国血统', ''),
    -- sexes
    ('GB2261', '0', '未知的性别', '未知', ''), ('GB2261', '1', '男性', '男', ''),
    ('GB2261', '2', '女性', '女', ''), ('GB2261', '9', '未说明的性别', '未说明', ''),
    -- political status
    ('GB4762', '01', '中国共产党党员', '中共党员', ''),
    ('GB4762', '02', '中国共产党预备党员', '中共预备党员', ''),
    ('GB4762', '03', '中国共产主义青年团团员', '共青团员', ''),
    ('GB4762', '04', '中国国民党革命委员会会员', '民革会员', ''),
    ('GB4762', '05', '中国民主同盟盟员', '民盟盟员', ''),
    ('GB4762', '06', '中国民主建国会会员', '民建会员', ''),
    ('GB4762', '07', '中国民主促进会会员', '民进会员', ''),
    ('GB4762', '08', '中国农工民主党党员', '农工党党员', ''),
    ('GB4762', '09', '中国致公党党员', '致公党党员', ''),
    ('GB4762', '10', '九三学社社员', NULL, ''),
    ('GB4762', '11', '台湾民主自治同盟盟员', '台盟盟员', ''),
    ('GB4762', '12', '无党派人士', NULL, ''),
    ('GB4762', '13', '群众', NULL, ''),
    -- education: grouping codes by stage, the certificates below them
    ('GB4658', '10', '研究生教育', NULL, ''),
    ('GB4658', '11', '博士研究生毕业', '博士研究生', '10'),
    ('GB4658', '14', '硕士研究生毕业', '硕士研究生', '10'),
    ('GB4658', '19', '研究生班毕业', '研究生班', '10'),
    ('GB4658', '20', '大学本科教育', NULL, ''),
    ('GB4658', '21', '大学本科毕业', '大学本科', '20'),
    ('GB4658', '22', '大学本科结业', NULL, '20'),
    ('GB4658', '30', '大学专科教育', NULL, ''),
    ('GB4658', '31', '大学专科毕业', '大学专科', '30'),
    ('GB4658', '40', '中等职业教育', NULL, ''),
    ('GB4658', '41', '中等专科毕业', '中专', '40'),
    ('GB4658', '44', '职业高中毕业', '职高', '40'),
    ('GB4658', '47', '技工学校毕业', '技校', '40'),
    ('GB4658', '60', '普通高级中学教育', NULL, ''),
    ('GB4658', '61', '普通高中毕业', '高中', '60'),
    ('GB4658', '70', '初级中学教育', NULL, ''),
    ('GB4658', '71', '初中毕业', '初中', '70'),
    ('GB4658', '80', '小学教育', NULL, ''),
    ('GB4658', '81', '小学毕业', '小学', '80'),
    ('GB4658', '90', '其他', NULL, ''),
    -- member kinds (the work a member or applicant does)
    ('KZ02', '1', '工人', NULL, ''),
    ('KZ02', '2', '农牧渔民', NULL, ''),
    ('KZ02', '3', '专业技术人员', NULL, ''),
    ('KZ02', '4', '企业、事业单位管理人员', '管理人员', ''),
    ('KZ02', '5', '党政机关工作人员', NULL, ''),
    ('KZ02', '6', '学生', NULL, ''),
    ('KZ02', '7', '离退休人员', NULL, ''),
    ('KZ02', '9', '其他职业人员', '其他', ''),
    -- organisation kinds: 631, 632 and 711 are the kinds the packages and the tidy check for;
    -- the members of a party group (711) count under its parent branch
    ('KZ03', '6',   '党的基层委员会及总支部、支部', '基层党组织', ''),
    ('KZ03', '611', '基层党委', NULL, '6'),
    ('KZ03', '621', '党总支部', '党总支', '6'),
    ('KZ03', '631', '党支部', NULL, '6'),
    ('KZ03', '632', '联合党支部', NULL, '6'),
    ('KZ03', '7',   '党小组', NULL, ''),
    ('KZ03', '711', '党小组', NULL, '7'),
    -- member status: 1 to 3 applicants, 4 and 5 members, 6x members who left, 8 members away
    ('KZ05', '1',  '入党申请人', NULL, ''),
    ('KZ05', '2',  '入党积极分子', '积极分子', ''),
    ('KZ05', '3',  '发展对象', NULL, ''),
    ('KZ05', '4',  '预备党员', NULL, ''),
    ('KZ05', '5',  '正式党员', NULL, ''),
    ('KZ05', '6',  '减少党员', NULL, ''),
    ('KZ05', '61', '停止党籍', NULL, '6'),
    ('KZ05', '62', '出党', NULL, '6'),
    ('KZ05', '63', '死亡', NULL, '6'),
    ('KZ05', '64', '组织关系转出', '转出', '6'),
    ('KZ05', '7',  '未列入发展计划', '未列入计划', ''),
    ('KZ05', '8',  '流出党员', NULL, ''),
    -- positions: unit positions, and party positions, whose codes begin with H
    ('KZ27', '1',   '单位职务', NULL, ''),
    ('KZ27', '101', '单位负责人', NULL, '1'),
    ('KZ27', '102', '单位副职负责人', '单位副职', '1'),
    ('KZ27', '103', '部门负责人', NULL, '1'),
    ('KZ27', '104', '一般工作人员', NULL, '1'),
    ('KZ27', 'H',   '党内职务', NULL, ''),
    ('KZ27', 'H01', '书记', NULL, 'H'),
    ('KZ27', 'H02', '副书记', NULL, 'H'),
    ('KZ27', 'H03', '组织委员', NULL, 'H'),
    ('KZ27', 'H04', '宣传委员', NULL, 'H'),
    ('KZ27', 'H05', '纪检委员', NULL, 'H'),
    ('KZ27', 'H06', '委员', NULL, 'H'),
    ('KZ27', 'H11', '党小组组长', '党小组长', 'H'),
    -- yes / no: the information-set window reads the inverse of "not in use" through these codes
    ('KZ40', '1', '是', NULL, ''),
    ('KZ40', '0', '否', NULL, '');

DO $$
DECLARE
    code_table text;
BEGIN
    FOR code_table IN SELECT DISTINCT s.code_table FROM shipped_codes s ORDER BY 1 LOOP
        EXECUTE format(
            'WITH RECURSIVE tree AS ('
            '    SELECT code, 1 AS depth FROM shipped_codes WHERE code_table = $1 AND sup_code = '''''
            '    UNION ALL'
            '    SELECT s.code, t.depth + 1 FROM shipped_codes s JOIN tree t ON s.sup_code = t.code'
            '     WHERE s.code_table = $1)'
            ' INSERT INTO %I (CODE, CODE_NAME, CODE_ABR1, CODE_ABR2, CODE_LEVEL, CODE_LEAF, SUP_CODE, ININO, INVALID)'
            ' SELECT s.code, s.name, s.name, COALESCE(s.short_name, s.name), t.depth,'
            '        CASE WHEN EXISTS (SELECT 1 FROM shipped_codes c'
            '                           WHERE c.code_table = s.code_table AND c.sup_code = s.code)'
            '             THEN ''0'' ELSE ''1'' END,'
            '        s.sup_code, row_number() OVER (ORDER BY s.seq), ''1'''
            '   FROM shipped_codes s JOIN tree t ON t.code = s.code'
            '  WHERE s.code_table = $1',
            lower(code_table)) USING code_table;
    END LOOP;
END
$$;

DROP TABLE shipped_codes;

-- The search initials are filled from the pinyin table once it is loaded (t_dict_hz.sql), except
-- where a name reads otherwise than its characters' commonest readings: 藏 is zàng here, not cáng.
UPDATE GB10301 SET CODE_SPELLING = 'ZZ' WHERE CODE = '04';

-- Named filters of the code sets, for pickers that offer only part of a set.
INSERT INTO CODE_DEMAND (TABLENAME, DEMANDS, FILTERS) VALUES
    ('KZ27', '党内职务', ' AND $.CODE LIKE ''H%'' '),
    ('KZ27', '单位职务', ' AND $.CODE NOT LIKE ''H%'' '),
    ('KZ05', '党员',     ' AND $.CODE IN (''4'', ''5'') '),
    ('KZ05', '申请入党人', ' AND $.CODE IN (''1'', ''2'', ''3'') '),
    ('KZ03', '支部',     ' AND $.CODE IN (''631'', ''632'') ');

------------------------------------------------------------------------------------------------
-- Information sets: the business tables of schema.sql
------------------------------------------------------------------------------------------------

-- All of them belong to the nationally issued standard structure (otZZB): the editors list only
-- what an organisation defines itself, and the exports send every standard set upward.
-- The organisation-life sets without D0107 hang below DLIFE through DLIFECODE.
INSERT INTO OS_TABLE (NAME, BUSINESSTYPE, CAPTION, REMARKS, OWNERTYPE, ISMAINTABLE, ISSINGLERECORD, NOTUSEDBYADMIN, ORDERNUM) VALUES
    ('A01',     'A', '党员基本信息',     '党员和申请入党人的基本信息',         'otZZB', '1', '1', '0', 1),
    ('A02',     'A', '职务信息',         '单位职务和党内职务',                 'otZZB', '0', '0', '0', 2),
    ('A06',     'A', '专业技术职务信息', '专业技术职务的评定和聘任',           'otZZB', '0', '0', '0', 3),
    ('A08',     'A', '学历学位信息',     '',                                   'otZZB', '0', '0', '0', 4),
    ('A14',     'A', '奖惩信息',         '党员受到的奖励和处分',               'otZZB', '0', '0', '0', 5),
    ('A98',     'A', '岗位信息',         '党员的工作岗位',                     'otZZB', '0', '0', '0', 6),
    ('MFAMILY', 'A', '家庭成员信息',     '',                                   'otZZB', '0', '0', '0', 7),
    ('C01',     'C', '申请人基本信息',   '入党申请及发展过程',                 'otZZB', '0', '1', '0', 1),
    ('C02',     'C', '党籍信息',         '入党、转正、出党',                   'otZZB', '0', '1', '0', 2),
    ('C03',     'C', '组织关系信息',     '组织关系的转入和转出',               'otZZB', '0', '0', '0', 3),
    ('C04',     'C', '党费信息',         '每人每月一条党费记录',               'otZZB', '0', '0', '0', 4),
    ('C06',     'C', '民主评议信息',     '',                                   'otZZB', '0', '0', '0', 5),
    ('C09',     'C', '流动党员信息',     '流出和流入',                         'otZZB', '0', '0', '0', 6),
    ('C12',     'C', '出国出境信息',     '',                                   'otZZB', '0', '0', '0', 7),
    ('C20',     'C', '大额党费信息',     '',                                   'otZZB', '0', '0', '0', 8),
    ('C62',     'C', '困难党员信息',     '',                                   'otZZB', '0', '0', '0', 9),
    ('D01',     'D', '组织基本信息',     '党组织的基本信息，代码树的来源',     'otZZB', '1', '1', '0', 1),
    ('D03',     'D', '组织届次信息',     '党组织委员会的届次',                 'otZZB', '0', '0', '0', 2),
    ('D05',     'D', '组织奖惩信息',     '',                                   'otZZB', '0', '0', '0', 3),
    ('D16',     'D', '单位信息',         '党组织所在的单位',                   'otZZB', '0', '0', '0', 4),
    ('D30',     'D', '组织班子成员信息', '党组织领导班子成员',                 'otZZB', '0', '0', '0', 5),
    ('DLIFE',   'D', '组织生活信息',     '会议和活动',                         'otZZB', '0', '0', '0', 6),
    ('DLIFEACCESSORIES', 'D', '组织生活附件信息', '附件文件在照片目录的 orglife 下', 'otZZB', '0', '0', '0', 7),
    ('FACTMEMBERS',      'D', '实际参与信息',     '实际参加组织生活的人员',        'otZZB', '0', '0', '0', 8),
    ('SHOULDMEMBERS',    'D', '应参与信息',       '应参加组织生活的人员',          'otZZB', '0', '0', '0', 9);

-- The items of each set, in the order of its columns. role: 'key' for the key item (not
-- nullable, kept by the system), 'system' for other columns the system keeps (record GUIDs),
-- 'stat' for the statistics items.
CREATE TEMPORARY TABLE described_items (
    seq         serial,
    table_name  text NOT NULL,
    field_name  text NOT NULL,
    caption     text NOT NULL,
    field_type  text NOT NULL,
    field_size  integer NOT NULL,
    item_role   text NOT NULL DEFAULT ''
);

INSERT INTO described_items (table_name, field_name, caption, field_type, field_size, item_role) VALUES
    ('A01', 'A0000',  '人员标识',         'dbftString', 50,   'key'),
    ('A01', 'A0101',  '姓名',             'dbftString', 50,   ''),
    ('A01', 'A0104',  '性别',             'dbftString', 8,    'stat'),
    ('A01', 'A0107',  '出生日期',         'dbftDate',   8,    'stat'),
    ('A01', 'A0107A', '出生日期(原始)',   'dbftString', 8,    ''),
    ('A01', 'A0117',  '民族',             'dbftString', 8,    'stat'),
    ('A01', 'A0134',  '参加工作日期',     'dbftDate',   8,    ''),
    ('A01', 'A0144',  '入党日期',         'dbftDate',   8,    'stat'),
    ('A01', 'A0159',  '人员状态',         'dbftString', 8,    'stat'),
    ('A01', 'A0159A', '原人员状态',       'dbftString', 8,    ''),
    ('A01', 'A0160',  '所在党组织',       'dbftString', 70,   ''),
    ('A01', 'A0160A', '所在党小组',       'dbftString', 70,   ''),
    ('A01', 'A0184',  '公民身份号码',     'dbftString', 30,   ''),
    ('A01', 'A0193',  '党费交至',         'dbftString', 20,   ''),
    ('A01', 'A0193A', '党费标识',         'dbftInt',    0,    ''),
    ('A01', 'A0199A', '单位职务',         'dbftString', 2000, ''),
    ('A01', 'A0199B', '党内职务',         'dbftString', 2000, ''),
    ('A01', 'SORTID', '排序号',           'dbftInt',    0,    ''),

    ('A02', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('A02', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('A02', 'A0201',  '任职单位',         'dbftString', 200,  ''),
    ('A02', 'A0201A', '任职单位名称',     'dbftString', 200,  ''),
    ('A02', 'A0203',  '任职党组织',       'dbftString', 70,   ''),
    ('A02', 'A0215',  '职务',             'dbftString', 8,    'stat'),
    ('A02', 'A0217',  '职务名称',         'dbftString', 100,  ''),
    ('A02', 'A0221',  '职务级别',         'dbftString', 8,    ''),
    ('A02', 'A0243',  '任职日期',         'dbftDate',   8,    ''),
    ('A02', 'A0265',  '免职日期',         'dbftDate',   8,    ''),
    ('A02', 'SORTID', '排序号',           'dbftInt',    0,    ''),

    ('A06', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('A06', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('A06', 'A0601',  '专业技术职务',     'dbftString', 8,    'stat'),
    ('A06', 'A0604',  '取得资格日期',     'dbftDate',   8,    ''),
    ('A06', 'A0624',  '专业技术职务名称', 'dbftString', 100,  ''),
    ('A06', 'A0631',  '聘任日期',         'dbftDate',   8,    ''),
    ('A06', 'A0634',  '聘任截止日期',     'dbftDate',   8,    ''),

    ('A08', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('A08', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('A08', 'A0801',  '学历',             'dbftString', 8,    'stat'),
    ('A08', 'A0804',  '入学日期',         'dbftDate',   8,    ''),
    ('A08', 'A0807',  '毕业日期',         'dbftDate',   8,    ''),
    ('A08', 'A0814',  '学校(单位)名称',   'dbftString', 200,  ''),
    ('A08', 'A0854',  '学位授予日期',     'dbftDate',   8,    ''),

    ('A14', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('A14', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('A14', 'A1404',  '奖惩名称',         'dbftString', 200,  ''),
    ('A14', 'A1407',  '批准日期',         'dbftDate',   8,    ''),
    ('A14', 'A1407A', '批准日期(原始)',   'dbftString', 8,    ''),
    ('A14', 'A1411',  '批准机关',         'dbftString', 200,  ''),
    ('A14', 'A1424',  '撤销日期',         'dbftDate',   8,    ''),

    ('A98', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('A98', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('A98', 'A9801',  '起始日期',         'dbftDate',   8,    ''),
    ('A98', 'A9804',  '截止日期',         'dbftDate',   8,    ''),
    ('A98', 'A9811',  '工作岗位',         'dbftString', 100,  'stat'),

    ('MFAMILY', 'A0000',      '外键',     'dbftString', 50,   'key'),
    ('MFAMILY', 'GUID',       '记录标识', 'dbftString', 50,   'system'),
    ('MFAMILY', 'MFNAME',     '姓名',     'dbftString', 50,   ''),
    ('MFAMILY', 'MFRELATION', '与本人关系', 'dbftString', 8,  ''),
    ('MFAMILY', 'MFBIRTHDAY', '出生日期', 'dbftDate',   8,    ''),
    ('MFAMILY', 'MFAGE',      '年龄',     'dbftInt',    0,    ''),
    ('MFAMILY', 'MFINCOME',   '月收入',   'dbftDouble', 0,    ''),
    ('MFAMILY', 'MFUNIT',     '工作单位', 'dbftString', 200,  ''),

    ('C01', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C01', 'C0101',  '申请入党日期',     'dbftDate',   8,    ''),
    ('C01', 'C0104',  '申请入党的党组织', 'dbftString', 70,   ''),
    ('C01', 'C0177',  '确定为积极分子日期', 'dbftDate', 8,    ''),
    ('C01', 'C0181',  '确定为发展对象日期', 'dbftDate', 8,    ''),
    ('C01', 'C0184',  '接收为预备党员日期', 'dbftDate', 8,    ''),
    ('C01', 'C0187',  '预备期满日期',     'dbftDate',   8,    ''),

    ('C02', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C02', 'C0201',  '入党日期',         'dbftDate',   8,    'stat'),
    ('C02', 'C0201A', '转正日期',         'dbftDate',   8,    ''),
    ('C02', 'C0217',  '延长预备期至',     'dbftDate',   8,    ''),
    ('C02', 'C0218',  '出党方式',         'dbftString', 8,    ''),
    ('C02', 'C0221',  '出党日期',         'dbftDate',   8,    ''),
    ('C02', 'C0221A', '出党批准日期',     'dbftDate',   8,    ''),
    ('C02', 'C0231',  '出党原因',         'dbftString', 8,    ''),
    ('C02', 'C0247',  '恢复党籍日期',     'dbftDate',   8,    ''),
    ('C02', 'C0257',  '接收入党的党组织', 'dbftString', 70,   ''),
    ('C02', 'C0257A', '接收入党的党组织名称', 'dbftString', 200, ''),

    ('C03', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C03', 'C0301',  '转出党组织代码',   'dbftString', 70,   ''),
    ('C03', 'C0301A', '转出党组织名称',   'dbftString', 200,  ''),
    ('C03', 'C0304',  '转入日期',         'dbftDate',   8,    ''),
    ('C03', 'C0317',  '转出日期',         'dbftDate',   8,    ''),
    ('C03', 'C0321',  '转出类型',         'dbftString', 8,    ''),
    ('C03', 'C0323',  '转往党组织代码',   'dbftString', 70,   ''),
    ('C03', 'C0323A', '转往党组织名称',   'dbftString', 200,  ''),
    ('C03', 'C0327',  '介绍信编号',       'dbftString', 8,    ''),
    ('C03', 'C0327A', '介绍信开具单位',   'dbftString', 100,  ''),
    ('C03', 'C0300',  '记录标识',         'dbftString', 50,   'system'),
    ('C03', 'C0328',  '变动时间',         'dbftString', 14,   ''),
    ('C03', 'C0300A', '转入转出标识',     'dbftInt',    0,    ''),
    ('C03', 'C0305',  '转入类型',         'dbftString', 8,    ''),
    ('C03', 'SORTID', '排序号',           'dbftInt',    0,    ''),
    ('C03', 'C0331',  '备注',             'dbftString', 200,  ''),

    ('C04', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C04', 'D0107',  '党组织代码',       'dbftString', 70,   ''),
    ('C04', 'D0101',  '党组织名称',       'dbftString', 200,  ''),
    ('C04', 'C0421',  '党费月份',         'dbftString', 6,    ''),
    ('C04', 'C0401',  '实交金额',         'dbftDouble', 0,    'stat'),
    ('C04', 'C0404',  '应交金额',         'dbftDouble', 0,    'stat'),
    ('C04', 'C0432',  '党费记录类别',     'dbftString', 8,    ''),
    ('C04', 'C0410',  '交纳日期',         'dbftDate',   8,    ''),

    ('C06', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C06', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('C06', 'C0601',  '评议日期',         'dbftDate',   8,    ''),
    ('C06', 'C0602',  '批准日期',         'dbftDate',   8,    ''),
    ('C06', 'C0603',  '评议结果',         'dbftString', 8,    'stat'),

    ('C09', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C09', 'C0900A', '记录标识',         'dbftString', 50,   'system'),
    ('C09', 'C0903',  '流出党组织名称',   'dbftString', 200,  ''),
    ('C09', 'C0903A', '流出党组织代码',   'dbftString', 70,   ''),
    ('C09', 'C0903B', '流入党组织名称',   'dbftString', 200,  ''),
    ('C09', 'C0903C', '流入党组织代码',   'dbftString', 70,   ''),
    ('C09', 'C0904',  '流动日期',         'dbftDate',   8,    ''),
    ('C09', 'C0921',  '流动类型',         'dbftString', 8,    'stat'),
    ('C09', 'C0942',  '流动时间',         'dbftString', 14,   ''),

    ('C12', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C12', 'C1201',  '前往国家(地区)',   'dbftString', 100,  ''),
    ('C12', 'C1201A', '是否填写前往地',   'dbftInt',    0,    ''),
    ('C12', 'C1237',  '出国(境)日期',     'dbftDate',   8,    ''),
    ('C12', 'C1255',  '回国(境)日期',     'dbftDate',   8,    ''),

    ('C20', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C20', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('C20', 'D0107',  '党组织代码',       'dbftString', 70,   ''),
    ('C20', 'C2001',  '大额党费编号',     'dbftString', 50,   ''),
    ('C20', 'C2004',  '金额',             'dbftDouble', 0,    'stat'),
    ('C20', 'C2007',  '交纳日期',         'dbftDate',   8,    ''),

    ('C62', 'A0000',  '外键',             'dbftString', 50,   'key'),
    ('C62', 'C6206',  '困难类型',         'dbftString', 200,  ''),
    ('C62', 'C6206A', '是否填写困难类型', 'dbftInt',    0,    ''),
    ('C62', 'C6212',  '帮扶情况',         'dbftString', 200,  ''),
    ('C62', 'C6212A', '是否填写帮扶情况', 'dbftInt',    0,    ''),

    ('D01', 'D0107',  '党组织代码',       'dbftString', 70,   'key'),
    ('D01', 'D0101',  '党组织名称',       'dbftString', 200,  ''),
    ('D01', 'D0104',  '党组织简称',       'dbftString', 100,  ''),
    ('D01', 'D0121',  '党组织类别',       'dbftString', 8,    'stat'),
    ('D01', 'D0127',  '上级党组织',       'dbftString', 70,   ''),
    ('D01', 'D0144',  '成立日期',         'dbftDate',   8,    ''),
    ('D01', 'D0171',  '本届换届日期',     'dbftDate',   8,    ''),
    ('D01', 'D0174',  '书记',             'dbftString', 50,   ''),
    ('D01', 'D0177',  '本届届满日期',     'dbftDate',   8,    ''),
    ('D01', 'D0178',  '副书记',           'dbftString', 50,   ''),
    ('D01', 'D0179',  '委员人数',         'dbftString', 50,   ''),
    ('D01', 'D0181',  '组织变动日期',     'dbftDate',   8,    ''),
    ('D01', 'D0184',  '撤销日期',         'dbftDate',   8,    ''),
    ('D01', 'SORTID', '排序号',           'dbftInt',    0,    ''),
    ('D01', 'USEFUL', '是否在用',         'dbftString', 1,    'system'),

    ('D03', 'D0107',  '外键',             'dbftString', 70,   'key'),
    ('D03', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('D03', 'D0301',  '届次',             'dbftInt',    0,    ''),
    ('D03', 'D0304',  '换届日期',         'dbftDate',   8,    ''),
    ('D03', 'D0334',  '书记',             'dbftString', 50,   ''),
    ('D03', 'D0371',  '届满日期',         'dbftDate',   8,    ''),
    ('D03', 'D0394',  '副书记',           'dbftString', 50,   ''),
    ('D03', 'D0397',  '委员人数',         'dbftString', 50,   ''),

    ('D05', 'D0107',  '外键',             'dbftString', 70,   'key'),
    ('D05', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('D05', 'D0501',  '奖惩名称',         'dbftString', 200,  ''),
    ('D05', 'D0504',  '奖惩类别',         'dbftString', 8,    ''),
    ('D05', 'D0507',  '批准日期',         'dbftDate',   8,    ''),
    ('D05', 'D0511',  '批准机关',         'dbftString', 200,  ''),

    ('D16', 'D0107',  '外键',             'dbftString', 70,   'key'),
    ('D16', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('D16', 'D1601A', '单位名称',         'dbftString', 200,  ''),
    ('D16', 'D1604',  '单位性质类别',     'dbftString', 8,    'stat'),
    ('D16', 'D1631',  '统一社会信用代码', 'dbftString', 100,  ''),
    ('D16', 'SORTID', '排序号',           'dbftInt',    0,    ''),

    ('D30', 'D0107',  '外键',             'dbftString', 70,   'key'),
    ('D30', 'GUID',   '记录标识',         'dbftString', 50,   'system'),
    ('D30', 'D0107A', '党组织名称',       'dbftString', 200,  ''),
    ('D30', 'D0301',  '届次',             'dbftInt',    0,    ''),
    ('D30', 'D3000',  '职务描述',         'dbftString', 500,  ''),
    ('D30', 'D3004',  '姓名',             'dbftString', 50,   ''),
    ('D30', 'D3004A', '人员标识',         'dbftString', 50,   ''),
    ('D30', 'D3007',  '党内职务',         'dbftString', 8,    'stat'),
    ('D30', 'D3011',  '职务名称',         'dbftString', 100,  ''),
    ('D30', 'D3014',  '职务级别',         'dbftString', 8,    ''),
    ('D30', 'D3017',  '任职日期',         'dbftDate',   8,    ''),
    ('D30', 'D3021',  '免职日期',         'dbftDate',   8,    ''),
    ('D30', 'SORTID', '排序号',           'dbftInt',    0,    ''),

    ('DLIFE', 'D0107',     '外键',         'dbftString', 70,   'key'),
    ('DLIFE', 'DLIFECODE', '组织生活编号', 'dbftString', 50,   'system'),
    ('DLIFE', 'DLIFE01',   '主题',         'dbftString', 200,  ''),
    ('DLIFE', 'DLIFE02',   '组织生活类别', 'dbftString', 8,    'stat'),
    ('DLIFE', 'DLIFE03',   '举行日期',     'dbftDate',   8,    ''),
    ('DLIFE', 'DLIFE04',   '内容',         'dbftString', 2000, ''),

    ('DLIFEACCESSORIES', 'DLIFECODE', '外键',         'dbftString', 50,  'key'),
    ('DLIFEACCESSORIES', 'ACCCODE',   '附件编号',     'dbftString', 50,  'system'),
    ('DLIFEACCESSORIES', 'ACCNAME',   '附件文件名',   'dbftString', 200, ''),
    ('DLIFEACCESSORIES', 'ACCSIZE',   '附件大小',     'dbftInt',    0,   ''),

    ('FACTMEMBERS', 'DLIFECODE', '外键',     'dbftString', 50, 'key'),
    ('FACTMEMBERS', 'GUID',      '记录标识', 'dbftString', 50, 'system'),
    ('FACTMEMBERS', 'A0000',     '人员标识', 'dbftString', 50, ''),
    ('FACTMEMBERS', 'A0101',     '姓名',     'dbftString', 50, ''),

    ('SHOULDMEMBERS', 'DLIFECODE', '外键',     'dbftString', 50, 'key'),
    ('SHOULDMEMBERS', 'GUID',      '记录标识', 'dbftString', 50, 'system'),
    ('SHOULDMEMBERS', 'A0000',     '人员标识', 'dbftString', 50, ''),
    ('SHOULDMEMBERS', 'A0101',     '姓名',     'dbftString', 50, '');

INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM)
SELECT table_name, field_name, caption, field_size, field_type,
       CASE WHEN item_role = 'key' THEN '1' ELSE '0' END,
       '0',
       CASE WHEN item_role = 'key' THEN '0' ELSE '1' END,
       CASE WHEN item_role = 'stat' THEN '1' ELSE '0' END,
       CASE WHEN item_role IN ('key', 'system') THEN '1' ELSE '0' END,
       'otZZB', '',
       row_number() OVER (PARTITION BY table_name ORDER BY seq)
  FROM described_items;

DROP TABLE described_items;

-- The whole-organisation transfer and the information tidy remove every organisation set's rows
-- by D0107, so the organisation-life sets below DLIFE need that column too. Where a table has
-- it, it is described here, after the set's own items.
INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM)
SELECT t.NAME, 'D0107', '党组织代码', c.character_maximum_length, 'dbftString', '0', '0', '1', '0', '1', 'otZZB', '',
       (SELECT MAX(f.ORDERNUM) + 1 FROM OS_FIELD f WHERE f.TABLENAME = t.NAME)
  FROM OS_TABLE t
  JOIN information_schema.columns c
    ON c.table_schema = 'public' AND upper(c.table_name) = t.NAME AND upper(c.column_name) = 'D0107'
 WHERE t.NAME IN ('DLIFEACCESSORIES', 'FACTMEMBERS', 'SHOULDMEMBERS')
   AND c.data_type = 'character varying';

-- A computed item: it has no column; its expression stands in its place in a select list.
INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, ISKEY, NOTUSEDBYADMIN, ISNULLABLE, ISSTATREQUIRED, ISSYSTEMMANAGED, OWNERTYPE, REMARKS, ORDERNUM, COMPUTESQL)
VALUES ('A01', 'A0107NL', '年龄', 0, 'dbftInt', '0', '0', '1', '1', '0', 'otZZB', '按出生日期计算的周岁年龄', 19,
        'CASE WHEN A01.A0107 ~ ''^[0-9]{8}$'' THEN CAST(TO_CHAR(CURRENT_DATE, ''YYYY'') AS INTEGER)'
        ' - CAST(SUBSTR(A01.A0107, 1, 4) AS INTEGER)'
        ' - CASE WHEN TO_CHAR(CURRENT_DATE, ''MMDD'') < SUBSTR(A01.A0107, 5, 4) THEN 1 ELSE 0 END END');

------------------------------------------------------------------------------------------------
-- Links: every set hangs below the main set of its business by the business's key, the
-- organisation-life sets below DLIFE by DLIFECODE
------------------------------------------------------------------------------------------------

INSERT INTO OS_TABLELINK (FROMTABLE, FROMFIELD, TOTABLE, TOFIELD, LINKTYPE, ORDERNUM, REMARKS)
SELECT CASE WHEN t.NAME IN ('DLIFEACCESSORIES', 'FACTMEMBERS', 'SHOULDMEMBERS') THEN 'DLIFE'
            WHEN t.BUSINESSTYPE = 'D' THEN 'D01' ELSE 'A01' END,
       k.FIELDNAME, t.NAME, k.FIELDNAME, 'ltLeftJoin', 0, ''
  FROM OS_TABLE t
  JOIN OS_FIELD k ON k.TABLENAME = t.NAME AND k.ISKEY = '1'
 WHERE t.BUSINESSTYPE IN ('A', 'C', 'D') AND t.ISMAINTABLE = '0'
 ORDER BY t.BUSINESSTYPE, t.ORDERNUM;

------------------------------------------------------------------------------------------------
-- Code look-ups: items whose values are codes of a code set, or organisation codes of D01
-- (whose parent column is D0127; a code set's is SUP_CODE, which an empty PARENTFIELDNAME means)
------------------------------------------------------------------------------------------------

INSERT INTO OS_LOOKUP (SOURCETABLE, SOURCEFIELD, FROMTABLE, FROMFIELD, DISPLAYFIELD, PARENTFIELDNAME, REMARKS) VALUES
    ('A01', 'A0104',  'GB2261',  'CODE',  'CODE_ABR2', '', ''),
    ('A01', 'A0117',  'GB10301', 'CODE',  'CODE_ABR2', '', ''),
    ('A01', 'A0159',  'KZ05',    'CODE',  'CODE_ABR2', '', ''),
    ('A01', 'A0159A', 'KZ05',    'CODE',  'CODE_ABR2', '', ''),
    ('A01', 'A0160',  'D01',     'D0107', 'D0101',     'D0127', ''),
    ('A01', 'A0160A', 'D01',     'D0107', 'D0101',     'D0127', ''),
    ('A02', 'A0203',  'D01',     'D0107', 'D0101',     'D0127', ''),
    ('A02', 'A0215',  'KZ27',    'CODE',  'CODE_ABR2', '', ''),
    ('A08', 'A0801',  'GB4658',  'CODE',  'CODE_ABR2', '', ''),
    ('C01', 'C0104',  'D01',     'D0107', 'D0101',     'D0127', ''),
    ('C02', 'C0257',  'D01',     'D0107', 'D0101',     'D0127', ''),
    ('D01', 'D0121',  'KZ03',    'CODE',  'CODE_ABR2', '', ''),
    ('D01', 'D0127',  'D01',     'D0107', 'D0101',     'D0127', ''),
    ('D30', 'D3007',  'KZ27',    'CODE',  'CODE_ABR2', '', '');

------------------------------------------------------------------------------------------------
-- The in-use selection: what the exports send, per data kind
------------------------------------------------------------------------------------------------

INSERT INTO OS_CUSTOM_BUSINESS (BUSINESSTYPE, CAPTION, SYSTYPE, ORDERNUM) VALUES
    ('PartyMember',      '党员信息',       'A', 1),
    ('ApplyPartyMember', '申请入党人信息', 'C', 2),
    ('PartyOrg',         '党组织信息',     'D', 3);

-- Every standard set is in use. The member sets come first and A01 first among them: a return
-- package is received organisation by organisation, and the members' rows must arrive before
-- the rows that belong to them.
INSERT INTO OS_CUSTOM_TABLE (BUSINESSTYPE, TABLENAME, ORDERNUM)
SELECT CASE t.BUSINESSTYPE WHEN 'A' THEN 'PartyMember' WHEN 'C' THEN 'ApplyPartyMember' ELSE 'PartyOrg' END,
       t.NAME, t.ORDERNUM
  FROM OS_TABLE t
 WHERE t.BUSINESSTYPE IN ('A', 'C', 'D') AND t.NOTUSEDBYADMIN = '0';

-- Every stored item in use; computed items have no column to send.
INSERT INTO OS_CUSTOM_FIELD (BUSINESSTYPE, TABLENAME, FIELDNAME, ORDERNUM)
SELECT c.BUSINESSTYPE, f.TABLENAME, f.FIELDNAME, f.ORDERNUM
  FROM OS_CUSTOM_TABLE c
  JOIN OS_FIELD f ON f.TABLENAME = c.TABLENAME
 WHERE f.NOTUSEDBYADMIN = '0' AND COALESCE(f.COMPUTESQL, '') = '';
