-- The tables of the business database TARNBROOK as the programs see them.
--
-- The web application owns these tables on a real installation; the suite ships their
-- definitions so that the demo and the tests have a database to work on. Names are written
-- unquoted on purpose: PostgreSQL folds them to lower case, and the programs' own unquoted SQL
-- (D01, OS_TABLE, Code_Demand ...) folds the same way, so every spelling finds them.
--
-- Column types are chosen so that the statements the programs send run unchanged:
--   * flags of the metadata tables are short text: the programs write the integers 0 and 1,
--     but some writes pass booleans, which arrive as 'true' / 'false', and the readers accept
--     both; comparisons such as notusedbyadmin=0 go through the integer-to-text cast of
--     kingbase_compat.sql;
--   * order numbers, sizes and slot numbers are integers, because they are compared and sorted
--     as numbers;
--   * codes, member identifiers and organisation codes are text, as the packages carry them.
--
-- Load order: kingbase_compat.sql, this file, metadata.sql, t_dict_hz.sql, demo.sql.

SET client_min_messages = warning;

------------------------------------------------------------------------------------------------
-- Metadata: businesses, information sets, information items, their links and look-ups
------------------------------------------------------------------------------------------------

CREATE TABLE OS_BUSINESS (
    BUSINESSTYPE    CHARACTER VARYING(20) NOT NULL PRIMARY KEY,
    CAPTION         CHARACTER VARYING(100),
    REMARKS         CHARACTER VARYING(255),
    ORDERNUM        INTEGER,
    ISCODEGROUP     CHARACTER VARYING(5) DEFAULT '0',
    NOTUSEDBYADMIN  CHARACTER VARYING(5) DEFAULT '0'
);

-- One row per information set or code set; NAME is the physical table's name in upper case.
CREATE TABLE OS_TABLE (
    NAME            CHARACTER VARYING(64) NOT NULL PRIMARY KEY,
    BUSINESSTYPE    CHARACTER VARYING(20),
    CAPTION         CHARACTER VARYING(100),
    REMARKS         CHARACTER VARYING(255),
    OWNERTYPE       CHARACTER VARYING(20),
    ISMAINTABLE     CHARACTER VARYING(5) DEFAULT '0',
    ISSINGLERECORD  CHARACTER VARYING(5) DEFAULT '0',
    NOTUSEDBYADMIN  CHARACTER VARYING(5) DEFAULT '0',
    ORDERNUM        INTEGER
);

-- The first thirteen columns must keep this order: a new code set copies the rows of the
-- template code set GB10301 with a positional INSERT ... SELECT.
CREATE TABLE OS_FIELD (
    TABLENAME       CHARACTER VARYING(64) NOT NULL,
    FIELDNAME       CHARACTER VARYING(64) NOT NULL,
    CAPTION         CHARACTER VARYING(100),
    FIELDSIZE       INTEGER DEFAULT 0,
    FIELDTYPE       CHARACTER VARYING(20),
    ISKEY           CHARACTER VARYING(5) DEFAULT '0',
    NOTUSEDBYADMIN  CHARACTER VARYING(5) DEFAULT '0',
    ISNULLABLE      CHARACTER VARYING(5) DEFAULT '1',
    ISSTATREQUIRED  CHARACTER VARYING(5) DEFAULT '0',
    ISSYSTEMMANAGED CHARACTER VARYING(5) DEFAULT '0',
    OWNERTYPE       CHARACTER VARYING(20),
    REMARKS         CHARACTER VARYING(255),
    ORDERNUM        INTEGER,
    COMPUTESQL      CHARACTER VARYING(2000),
    PRIMARY KEY (TABLENAME, FIELDNAME)
);

CREATE TABLE OS_TABLELINK (
    FROMTABLE       CHARACTER VARYING(64) NOT NULL,
    FROMFIELD       CHARACTER VARYING(64) NOT NULL,
    TOTABLE         CHARACTER VARYING(64) NOT NULL,
    TOFIELD         CHARACTER VARYING(64) NOT NULL,
    LINKTYPE        CHARACTER VARYING(20),
    ORDERNUM        INTEGER DEFAULT 0,
    REMARKS         CHARACTER VARYING(255)
);
CREATE INDEX OS_TABLELINK_FROM ON OS_TABLELINK (FROMTABLE);
CREATE INDEX OS_TABLELINK_TO ON OS_TABLELINK (TOTABLE);

-- An item whose values come from a code table (or from D01 for organisation codes).
-- An empty PARENTFIELDNAME means SUP_CODE.
CREATE TABLE OS_LOOKUP (
    SOURCETABLE     CHARACTER VARYING(64) NOT NULL,
    SOURCEFIELD     CHARACTER VARYING(64) NOT NULL,
    FROMTABLE       CHARACTER VARYING(64) NOT NULL,
    FROMFIELD       CHARACTER VARYING(64) NOT NULL,
    DISPLAYFIELD    CHARACTER VARYING(64) NOT NULL,
    PARENTFIELDNAME CHARACTER VARYING(64),
    REMARKS         CHARACTER VARYING(255),
    PRIMARY KEY (SOURCETABLE, SOURCEFIELD)
);

-- The in-use selection per data kind (PartyMember, ApplyPartyMember, PartyOrg).
CREATE TABLE OS_CUSTOM_BUSINESS (
    BUSINESSTYPE    CHARACTER VARYING(20) NOT NULL PRIMARY KEY,
    CAPTION         CHARACTER VARYING(100),
    SYSTYPE         CHARACTER VARYING(20),
    ORDERNUM        INTEGER
);

-- Exactly these three columns in this order: the programs insert into it without a column list.
CREATE TABLE OS_CUSTOM_TABLE (
    BUSINESSTYPE    CHARACTER VARYING(20) NOT NULL,
    TABLENAME       CHARACTER VARYING(64) NOT NULL,
    ORDERNUM        INTEGER,
    PRIMARY KEY (BUSINESSTYPE, TABLENAME)
);

CREATE TABLE OS_CUSTOM_FIELD (
    BUSINESSTYPE    CHARACTER VARYING(20) NOT NULL,
    TABLENAME       CHARACTER VARYING(64) NOT NULL,
    FIELDNAME       CHARACTER VARYING(64) NOT NULL,
    ORDERNUM        INTEGER,
    PRIMARY KEY (BUSINESSTYPE, TABLENAME, FIELDNAME)
);

-- Display texts of enumeration values (ENUMTYPE "ownerType" or "fieldType").
CREATE TABLE SYS_ENUM_MAPPING (
    ENUMTYPE        CHARACTER VARYING(50) NOT NULL,
    ENUM            CHARACTER VARYING(50) NOT NULL,
    TEXT            CHARACTER VARYING(100),
    ORDERNUM        INTEGER,
    PRIMARY KEY (ENUMTYPE, ENUM)
);

------------------------------------------------------------------------------------------------
-- Code sets
------------------------------------------------------------------------------------------------

-- Named filters of code sets: FILTERS is appended to the code query; "$" stands for the table.
CREATE TABLE CODE_DEMAND (
    TABLENAME       CHARACTER VARYING(64) NOT NULL,
    DEMANDS         CHARACTER VARYING(100) NOT NULL,
    FILTERS         CHARACTER VARYING(2000),
    PRIMARY KEY (TABLENAME, DEMANDS)
);

-- Each user's frequently used codes: eleven slots (IPOSITION 0 to 10) per table and demand.
-- CODE is as wide as an organisation code, since D01 is a code set too.
CREATE TABLE CODE_FREQUENCE (
    TABLENAME       CHARACTER VARYING(64) NOT NULL,
    DEMANDS         CHARACTER VARYING(100) NOT NULL,
    CODE            CHARACTER VARYING(70) NOT NULL,
    CODENAME        CHARACTER VARYING(200),
    USEDTIME        CHARACTER VARYING(17),
    IPOSITION       INTEGER NOT NULL
);
CREATE INDEX CODE_FREQUENCE_SLOT ON CODE_FREQUENCE (TABLENAME, DEMANDS, IPOSITION);

-- Pinyin of Chinese characters; the first letter of HZPY gives a character's initial.
CREATE TABLE T_DICT_HZ (
    HZ              CHARACTER VARYING(4) NOT NULL PRIMARY KEY,
    HZPY            CHARACTER VARYING(100)
);

-- The code tables share one fixed layout (the same text the structure manager and the package
-- receivers use when they create one). Listed here: the template code set GB10301, whose items
-- every new code set copies, and the code sets the programs name themselves (KZ27 positions,
-- KZ40 yes/no, KZ02, which the code-set window queries for an empty result) and the code sets
-- the demo metadata looks its items up in. metadata.sql fills them and may add more.
DO $$
DECLARE
    code_table text;
BEGIN
    FOREACH code_table IN ARRAY ARRAY[
        'GB10301',  -- the template code set
        'GB2261',   -- sexes
        'GB4762',   -- political status
        'GB4658',   -- education
        'KZ02',     -- member kinds
        'KZ03',     -- organisation kinds (631 party branch, 632 joint branch, 711 party group ...)
        'KZ05',     -- member status
        'KZ27',     -- positions
        'KZ40'      -- yes / no
    ] LOOP
        EXECUTE 'CREATE TABLE ' || code_table || ' (CODE CHARACTER VARYING(8) NOT NULL,'
            'CODE_NAME CHARACTER VARYING(80),'
            'CODE_ABR1 CHARACTER VARYING(60),'
            'CODE_ABR2 CHARACTER VARYING(60),'
            'CODE_LEVEL DOUBLE PRECISION,'
            'CODE_LEAF CHARACTER VARYING(1),'
            'SUP_CODE CHARACTER VARYING(8),'
            'ININO DOUBLE PRECISION,'
            'CODE_ASSIST CHARACTER VARYING(10),'
            'INVALID CHARACTER VARYING(2),'
            'CODE_ANAME CHARACTER VARYING(100),'
            'CODE_BSPELLING CHARACTER VARYING(50),'
            'CODE_SPELLING CHARACTER VARYING(100),'
            'START_DATE CHARACTER VARYING(8),'
            'STOP_DATE CHARACTER VARYING(8),PRIMARY KEY(CODE))';
    END LOOP;
END
$$;
