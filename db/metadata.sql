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

-- Named filters of the code sets, for pickers that offer only part of a set.
INSERT INTO CODE_DEMAND (TABLENAME, DEMANDS, FILTERS) VALUES
    ('KZ27', '党内职务', ' AND $.CODE LIKE ''H%'' '),
    ('KZ27', '单位职务', ' AND $.CODE NOT LIKE ''H%'' '),
    ('KZ05', '党员',     ' AND $.CODE IN (''4'', ''5'') '),
    ('KZ05', '申请入党人', ' AND $.CODE IN (''1'', ''2'', ''3'') '),
    ('KZ03', '支部',     ' AND $.CODE IN (''631'', ''632'') ');
