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

-- One transaction: faster to load, and a failed load leaves nothing half made.
BEGIN;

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

------------------------------------------------------------------------------------------------
-- Organisations (business D). D0107 is the dotted organisation code, three characters a level;
-- D0127 its parent ('' for the root). Dates are text "yyyymmdd" throughout, as the packages
-- carry them.
------------------------------------------------------------------------------------------------

CREATE TABLE D01 (
    D0107   CHARACTER VARYING(70) NOT NULL PRIMARY KEY,  -- organisation code
    D0101   CHARACTER VARYING(200),                      -- name
    D0104   CHARACTER VARYING(100),                      -- short name
    D0121   CHARACTER VARYING(8),                        -- kind: 631 branch, 632 joint branch, 711 party group ...
    D0127   CHARACTER VARYING(70) DEFAULT '',            -- parent code
    D0144   CHARACTER VARYING(8),                        -- founded on
    D0171   CHARACTER VARYING(8),                        -- current term: elected on (from D03.D0304)
    D0174   CHARACTER VARYING(50),                       -- current term: secretary (D03.D0334)
    D0177   CHARACTER VARYING(8),                        -- current term: ends on (D03.D0371)
    D0178   CHARACTER VARYING(50),                       -- current term: deputy secretary (D03.D0394)
    D0179   CHARACTER VARYING(50),                       -- current term: committee size (D03.D0397)
    D0181   CHARACTER VARYING(8),                        -- last change of structure on
    D0184   CHARACTER VARYING(8),                        -- dissolved on
    SORTID  INTEGER,
    USEFUL  CHARACTER VARYING(1) DEFAULT '0'             -- '0' in use
);
CREATE INDEX D01_PARENT ON D01 (D0127);

-- Terms of office of an organisation's committee; the one with the highest D0301 is current.
CREATE TABLE D03 (
    GUID    CHARACTER VARYING(50),
    D0107   CHARACTER VARYING(70) NOT NULL,
    D0301   INTEGER,                                     -- term number
    D0304   CHARACTER VARYING(8),                        -- elected on
    D0334   CHARACTER VARYING(50),                       -- secretary
    D0371   CHARACTER VARYING(8),                        -- term ends on
    D0394   CHARACTER VARYING(50),                       -- deputy secretary
    D0397   CHARACTER VARYING(50)                        -- committee size
);
CREATE INDEX D03_ORG ON D03 (D0107);

-- Rewards and punishments of organisations.
CREATE TABLE D05 (
    GUID    CHARACTER VARYING(50),
    D0107   CHARACTER VARYING(70) NOT NULL,
    D0501   CHARACTER VARYING(200),                      -- title of the reward or punishment
    D0504   CHARACTER VARYING(8),                        -- kind
    D0507   CHARACTER VARYING(8),                        -- granted on
    D0511   CHARACTER VARYING(200)                       -- granted by
);
CREATE INDEX D05_ORG ON D05 (D0107);

-- Work units (employers) attached to an organisation, numbered by SORTID.
CREATE TABLE D16 (
    GUID    CHARACTER VARYING(50),
    D0107   CHARACTER VARYING(70) NOT NULL,
    D1601A  CHARACTER VARYING(200),                      -- unit name
    D1604   CHARACTER VARYING(8),                        -- unit kind
    D1631   CHARACTER VARYING(100),                      -- unit registration code
    SORTID  INTEGER
);
CREATE INDEX D16_ORG ON D16 (D0107);

-- Members of an organisation's leadership team.
CREATE TABLE D30 (
    GUID    CHARACTER VARYING(50),
    D0107   CHARACTER VARYING(70) NOT NULL,
    D0107A  CHARACTER VARYING(200),                      -- organisation name
    D0301   INTEGER,                                     -- term number
    D3000   CHARACTER VARYING(500),                      -- readable position text
    D3004   CHARACTER VARYING(50),                       -- member's name
    D3004A  CHARACTER VARYING(50),                       -- member identifier (A0000)
    D3007   CHARACTER VARYING(8),                        -- position (code set KZ27)
    D3011   CHARACTER VARYING(100),                      -- position as written
    D3014   CHARACTER VARYING(8),                        -- position level
    D3017   CHARACTER VARYING(8),                        -- in office since
    D3021   CHARACTER VARYING(8),                        -- in office until
    SORTID  INTEGER
);
CREATE INDEX D30_ORG ON D30 (D0107);

-- Organisation life: meetings and activities, their attachments and who attended.
CREATE TABLE DLIFE (
    DLIFECODE CHARACTER VARYING(50) NOT NULL,
    D0107     CHARACTER VARYING(70) NOT NULL,
    DLIFE01   CHARACTER VARYING(200),                    -- subject
    DLIFE02   CHARACTER VARYING(8),                      -- kind
    DLIFE03   CHARACTER VARYING(8),                      -- held on
    DLIFE04   CHARACTER VARYING(2000)                    -- content
);
CREATE INDEX DLIFE_CODE ON DLIFE (DLIFECODE);
CREATE INDEX DLIFE_ORG ON DLIFE (D0107);

CREATE TABLE DLIFEACCESSORIES (
    ACCCODE   CHARACTER VARYING(50) NOT NULL,            -- attachment code, also its file name
    DLIFECODE CHARACTER VARYING(50) NOT NULL,
    ACCNAME   CHARACTER VARYING(200),                    -- original file name
    ACCSIZE   INTEGER,
    D0107     CHARACTER VARYING(50)                      -- organisation of the record, so that
                                                         -- removing an organisation by D0107 reaches it
);
CREATE INDEX DLIFEACCESSORIES_LIFE ON DLIFEACCESSORIES (DLIFECODE);

CREATE TABLE FACTMEMBERS (
    GUID      CHARACTER VARYING(50),
    DLIFECODE CHARACTER VARYING(50) NOT NULL,
    A0000     CHARACTER VARYING(50),
    A0101     CHARACTER VARYING(50),
    D0107     CHARACTER VARYING(50)                      -- organisation of the record
);
CREATE INDEX FACTMEMBERS_LIFE ON FACTMEMBERS (DLIFECODE);

CREATE TABLE SHOULDMEMBERS (
    GUID      CHARACTER VARYING(50),
    DLIFECODE CHARACTER VARYING(50) NOT NULL,
    A0000     CHARACTER VARYING(50),
    A0101     CHARACTER VARYING(50),
    D0107     CHARACTER VARYING(50)                      -- organisation of the record
);
CREATE INDEX SHOULDMEMBERS_LIFE ON SHOULDMEMBERS (DLIFECODE);

------------------------------------------------------------------------------------------------
-- Members (business A) and applicants (business C): every table carries the member
-- identifier A0000 of A01.
------------------------------------------------------------------------------------------------

CREATE TABLE A01 (
    A0000   CHARACTER VARYING(50) NOT NULL PRIMARY KEY,  -- member identifier
    A0101   CHARACTER VARYING(50),                       -- name
    A0104   CHARACTER VARYING(8),                        -- sex (GB2261)
    A0107   CHARACTER VARYING(8),                        -- born on
    A0107A  CHARACTER VARYING(8),                        -- born on, as the predecessor system kept it
    A0117   CHARACTER VARYING(8),                        -- nationality
    A0134   CHARACTER VARYING(8),                        -- started work on
    A0144   CHARACTER VARYING(8),                        -- joined the party on
    A0159   CHARACTER VARYING(8),                        -- status (KZ05)
    A0159A  CHARACTER VARYING(8),                        -- status before the last change
    A0160   CHARACTER VARYING(70),                       -- organisation code
    A0160A  CHARACTER VARYING(70),                       -- party group code, when in a group
    A0184   CHARACTER VARYING(30),                       -- identity card number
    A0193   CHARACTER VARYING(20),                       -- dues paid up to
    A0193A  INTEGER,
    A0199A  CHARACTER VARYING(2000),                     -- positions in work units, readable
    A0199B  CHARACTER VARYING(2000),                     -- positions in the party, readable
    SORTID  INTEGER
);
CREATE INDEX A01_ORG ON A01 (A0160);

-- Positions held.
CREATE TABLE A02 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    A0201   CHARACTER VARYING(200),                      -- unit
    A0201A  CHARACTER VARYING(200),                      -- unit name
    A0203   CHARACTER VARYING(70),                       -- organisation code of a party position
    A0215   CHARACTER VARYING(8),                        -- position (KZ27)
    A0217   CHARACTER VARYING(100),                      -- position as written
    A0221   CHARACTER VARYING(8),                        -- position level
    A0243   CHARACTER VARYING(8),                        -- since
    A0265   CHARACTER VARYING(8),                        -- until
    SORTID  INTEGER
);
CREATE INDEX A02_MEMBER ON A02 (A0000);

-- Professional titles.
CREATE TABLE A06 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    A0601   CHARACTER VARYING(8),                        -- title
    A0604   CHARACTER VARYING(8),                        -- awarded on
    A0624   CHARACTER VARYING(100),                      -- title as written
    A0631   CHARACTER VARYING(8),                        -- appointed on
    A0634   CHARACTER VARYING(8)                         -- appointment ends on
);
CREATE INDEX A06_MEMBER ON A06 (A0000);

-- Education and degrees.
CREATE TABLE A08 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    A0801   CHARACTER VARYING(8),                        -- education (GB4658)
    A0804   CHARACTER VARYING(8),                        -- from
    A0807   CHARACTER VARYING(8),                        -- to
    A0814   CHARACTER VARYING(200),                      -- school
    A0854   CHARACTER VARYING(8)                         -- degree awarded on
);
CREATE INDEX A08_MEMBER ON A08 (A0000);

-- Rewards and punishments of members.
CREATE TABLE A14 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    A1404   CHARACTER VARYING(200),                      -- title
    A1407   CHARACTER VARYING(8),                        -- granted on
    A1407A  CHARACTER VARYING(8),                        -- granted on, as the predecessor system kept it
    A1411   CHARACTER VARYING(200),                      -- granted by
    A1424   CHARACTER VARYING(8)                         -- revoked on
);
CREATE INDEX A14_MEMBER ON A14 (A0000);

-- Work posts.
CREATE TABLE A98 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    A9801   CHARACTER VARYING(8),                        -- from
    A9804   CHARACTER VARYING(8),                        -- to
    A9811   CHARACTER VARYING(100)                       -- post
);
CREATE INDEX A98_MEMBER ON A98 (A0000);

-- Applicants: application and development.
CREATE TABLE C01 (
    A0000   CHARACTER VARYING(50) NOT NULL,
    C0101   CHARACTER VARYING(8),                        -- applied on
    C0104   CHARACTER VARYING(70),                       -- organisation applied to
    C0177   CHARACTER VARYING(8),                        -- activist since
    C0181   CHARACTER VARYING(8),                        -- development object since
    C0184   CHARACTER VARYING(8),                        -- admitted on
    C0187   CHARACTER VARYING(8)                         -- probation ends on
);
CREATE INDEX C01_MEMBER ON C01 (A0000);

-- Party membership: joining, leaving, probation.
CREATE TABLE C02 (
    A0000   CHARACTER VARYING(50) NOT NULL,
    C0201   CHARACTER VARYING(8),                        -- joined on
    C0201A  CHARACTER VARYING(8),                        -- full member since
    C0217   CHARACTER VARYING(8),                        -- probation extended to
    C0218   CHARACTER VARYING(8),                        -- kind of leaving
    C0221   CHARACTER VARYING(8),                        -- left on
    C0221A  CHARACTER VARYING(8),                        -- leaving approved on
    C0231   CHARACTER VARYING(8),                        -- reason of leaving
    C0247   CHARACTER VARYING(8),                        -- readmitted on
    C0257   CHARACTER VARYING(70),                       -- organisation that admitted him
    C0257A  CHARACTER VARYING(200)                       -- its name
);
CREATE INDEX C02_MEMBER ON C02 (A0000);

-- Transfers of the organisation relationship. The column order is relied on: the information
-- tidy inserts a placeholder record for members without one by position.
CREATE TABLE C03 (
    A0000   CHARACTER VARYING(50) NOT NULL,
    C0301   CHARACTER VARYING(70),                       -- coming from (organisation code)
    C0301A  CHARACTER VARYING(200),                      -- coming from (name)
    C0304   CHARACTER VARYING(8),                        -- came in on
    C0317   CHARACTER VARYING(8),                        -- went out on
    C0321   CHARACTER VARYING(8),                        -- kind of going out
    C0323   CHARACTER VARYING(70),                       -- going to (organisation code)
    C0323A  CHARACTER VARYING(200),                      -- going to (name)
    C0327   CHARACTER VARYING(8),                        -- letter number
    C0327A  CHARACTER VARYING(100),                      -- letter issued by
    C0300   CHARACTER VARYING(50),                       -- record identifier
    C0328   CHARACTER VARYING(14),                       -- date of the move "yyyymmddhhnnss"
    C0300A  INTEGER,                                     -- 1 coming in, 0 going out
    C0305   CHARACTER VARYING(8),                        -- kind of coming in
    SORTID  INTEGER,
    C0331   CHARACTER VARYING(200)                       -- remarks
);
CREATE INDEX C03_MEMBER ON C03 (A0000);

-- Party dues, one row per member and month (C0421 "yyyymm").
CREATE TABLE C04 (
    A0000   CHARACTER VARYING(50) NOT NULL,
    D0107   CHARACTER VARYING(70),
    D0101   CHARACTER VARYING(200),
    C0421   CHARACTER VARYING(6),                        -- month
    C0401   NUMERIC(12,2),                               -- paid
    C0404   NUMERIC(12,2),                               -- due
    C0432   CHARACTER VARYING(8),                        -- kind of row
    C0410   CHARACTER VARYING(8)                         -- paid on
);
CREATE INDEX C04_MEMBER ON C04 (A0000);
CREATE INDEX C04_ORG ON C04 (D0107);

-- Democratic appraisal.
CREATE TABLE C06 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    C0601   CHARACTER VARYING(8),                        -- appraised on
    C0602   CHARACTER VARYING(8),                        -- approved on
    C0603   CHARACTER VARYING(8)                         -- result
);
CREATE INDEX C06_MEMBER ON C06 (A0000);

-- Floating members: C0921 '1…' flowing out, '2…' flowing in.
CREATE TABLE C09 (
    C0900A  CHARACTER VARYING(50),                       -- record identifier
    A0000   CHARACTER VARYING(50) NOT NULL,
    C0903   CHARACTER VARYING(200),                      -- organisation flowed out of (name)
    C0903A  CHARACTER VARYING(70),                       -- organisation flowed out of (code)
    C0903B  CHARACTER VARYING(200),                      -- organisation flowed into (name)
    C0903C  CHARACTER VARYING(70),                       -- organisation flowed into (code)
    C0904   CHARACTER VARYING(8),                        -- on
    C0921   CHARACTER VARYING(8),                        -- kind
    C0942   CHARACTER VARYING(14)                        -- "yyyymmddhhnnss"
);
CREATE INDEX C09_MEMBER ON C09 (A0000);

-- Stays abroad.
CREATE TABLE C12 (
    A0000   CHARACTER VARYING(50) NOT NULL,
    C1201   CHARACTER VARYING(100),                      -- destination
    C1201A  INTEGER,                                     -- 1 when a destination is recorded
    C1237   CHARACTER VARYING(8),                        -- left on
    C1255   CHARACTER VARYING(8)                         -- came back on
);
CREATE INDEX C12_MEMBER ON C12 (A0000);

-- Large dues payments, keyed by C2001.
CREATE TABLE C20 (
    GUID    CHARACTER VARYING(50),
    A0000   CHARACTER VARYING(50) NOT NULL,
    D0107   CHARACTER VARYING(70),
    C2001   CHARACTER VARYING(50),
    C2004   NUMERIC(12,2),                               -- amount
    C2007   CHARACTER VARYING(8)                         -- paid on
);
CREATE INDEX C20_MEMBER ON C20 (A0000);

-- Members in hardship.
CREATE TABLE C62 (
    A0000   CHARACTER VARYING(50) NOT NULL,
    C6206   CHARACTER VARYING(200),                      -- kind of hardship
    C6206A  INTEGER,                                     -- 1 when C6206 is filled
    C6212   CHARACTER VARYING(200),                      -- help received
    C6212A  INTEGER                                      -- 1 when C6212 is filled
);
CREATE INDEX C62_MEMBER ON C62 (A0000);

-- Family members. Numeric columns receive 0 for an empty package value.
CREATE TABLE MFAMILY (
    GUID       CHARACTER VARYING(50),
    A0000      CHARACTER VARYING(50) NOT NULL,
    MFNAME     CHARACTER VARYING(50),
    MFRELATION CHARACTER VARYING(8),
    MFBIRTHDAY CHARACTER VARYING(8),
    MFAGE      INTEGER,
    MFINCOME   NUMERIC(12,2),
    MFUNIT     CHARACTER VARYING(200)
);
CREATE INDEX MFAMILY_MEMBER ON MFAMILY (A0000);

-- Development steps: each member's highest step, and the steps themselves.
CREATE TABLE DV_STEP (
    A0000      CHARACTER VARYING(50) NOT NULL,
    MAXSTEP    INTEGER,
    UPDATETIME DATE
);
CREATE INDEX DV_STEP_MEMBER ON DV_STEP (A0000);

CREATE TABLE DV_SETTING (
    STEPID     INTEGER NOT NULL PRIMARY KEY,
    STEPNAME   CHARACTER VARYING(100),
    DAYS       INTEGER                                   -- days the step takes at least
);

------------------------------------------------------------------------------------------------
-- Change tracking for incremental packages
------------------------------------------------------------------------------------------------

-- Filled by the web application as data changes; emptied by every export.
-- INCTYPE: org, member, pic, life, fee, spfee; DELTAG '1' marks a deletion.
CREATE TABLE INCREMENT (
    INCTYPE   CHARACTER VARYING(10) NOT NULL,
    D0107     CHARACTER VARYING(70),
    A0000     CHARACTER VARYING(50),
    DLIFECODE CHARACTER VARYING(50),
    C0421     CHARACTER VARYING(6),
    C2001     CHARACTER VARYING(50),
    DELTAG    CHARACTER VARYING(1) DEFAULT '0'
);

-- Exactly two columns: the programs insert into it without a column list.
CREATE TABLE INCREMENTVERSION (
    D0107    CHARACTER VARYING(70) NOT NULL,
    IVERSION INTEGER
);
CREATE INDEX INCREMENTVERSION_ORG ON INCREMENTVERSION (D0107);

-- Each receive of a predecessor-system package.
CREATE TABLE SYS_DATARECEIVE_INFO (
    ID          INTEGER NOT NULL,
    RECEIVEDATE CHARACTER VARYING(10)                    -- "yyyy.mm.dd"
);

------------------------------------------------------------------------------------------------
-- Users, rights and the operation log
------------------------------------------------------------------------------------------------

-- USERPWD is the lower-case MD5 hex digest of the password's GBK bytes; USEFUL '0' may log in.
CREATE TABLE PLATUSER (
    USERID   CHARACTER VARYING(50) NOT NULL PRIMARY KEY,
    USERNAME CHARACTER VARYING(50),
    USERPWD  CHARACTER VARYING(32),
    ORGCODE  CHARACTER VARYING(70) DEFAULT '-1',
    REMARK   CHARACTER VARYING(100),
    USEFUL   CHARACTER VARYING(1) DEFAULT '0'
);

-- Seven rows per user (menuid '0' to '6'); purview '0' full, '1' access only, '2' none.
CREATE TABLE MENUPURVIEW (
    USERID   CHARACTER VARYING(50) NOT NULL,
    MENUID   CHARACTER VARYING(2) NOT NULL,
    PURVIEW  CHARACTER VARYING(2),
    PRIMARY KEY (USERID, MENUID)
);

-- Operators of the statistics module; read at login, though nothing of it is used.
CREATE TABLE SYS_OPERATE (
    USERID   CHARACTER VARYING(50) NOT NULL PRIMARY KEY,
    USERNAME CHARACTER VARYING(50),
    PASSWORD CHARACTER VARYING(50),
    USERLOG  CHARACTER VARYING(50),
    ORDERNUM INTEGER
);

-- LOGTIME is the server's time as text "YYYY-MM-DD HH24:MI:SS:MS".
CREATE TABLE LOGINFO (
    LOGTIME         CHARACTER VARYING(30),
    LOGUSER         CHARACTER VARYING(50),
    LOGIP           CHARACTER VARYING(50),
    LOGOPERATE      CHARACTER VARYING(100),
    LOGACTION       CHARACTER VARYING(100),
    LOGTARGET       CHARACTER VARYING(500),
    LOGTABLE        CHARACTER VARYING(64),
    LOGTABLECAPTION CHARACTER VARYING(100),
    LOGOLDVALUE     CHARACTER VARYING(4000),
    LOGNEWVALUE     CHARACTER VARYING(4000),
    LOGSTATUS       INTEGER,
    LOGERRORINFO    CHARACTER VARYING(4000)
);
CREATE INDEX LOGINFO_TIME ON LOGINFO (LOGTIME);

------------------------------------------------------------------------------------------------
-- Fees, reports and versions (shared with the statistics module and the web application)
------------------------------------------------------------------------------------------------

-- Exactly these two columns in this order: the start dates are inserted without a column list.
CREATE TABLE FEECONFIG (
    BEGINDATE CHARACTER VARYING(8),                      -- dues start on "yyyymmdd"
    D0107     CHARACTER VARYING(70) NOT NULL
);
CREATE INDEX FEECONFIG_ORG ON FEECONFIG (D0107);

-- Who is using the statistics reports right now; LG, ZT, HZ are '1' when set.
CREATE TABLE REPORT_LIMIT (
    USERID    CHARACTER VARYING(50),
    IP        CHARACTER VARYING(50),
    BEGINTIME CHARACTER VARYING(8),
    ENDTIME   CHARACTER VARYING(8),
    LG        CHARACTER VARYING(1) DEFAULT '0',
    ZT        CHARACTER VARYING(1) DEFAULT '0',
    HZ        CHARACTER VARYING(1) DEFAULT '0'
);

-- Reports of the statistics module and their cell values.
CREATE TABLE RPTREPORT (
    REPORTID  CHARACTER VARYING(50) NOT NULL PRIMARY KEY,
    TEMID     CHARACTER VARYING(20),                     -- report template
    ORGID     CHARACTER VARYING(70),
    DURNAME   CHARACTER VARYING(100)
);

CREATE TABLE RPTREPORTDATA (
    REPORTID  CHARACTER VARYING(50) NOT NULL,
    ROWNO     INTEGER,
    COLNO     INTEGER,
    VAL       CHARACTER VARYING(200)
);
CREATE INDEX RPTREPORTDATA_REPORT ON RPTREPORTDATA (REPORTID);

-- Report definitions that the repair tool corrects.
CREATE TABLE RPTLISTCHECK (
    RPTID     CHARACTER VARYING(20) NOT NULL,
    RPTCID    CHARACTER VARYING(20) NOT NULL,
    RPTROW    INTEGER,
    RPTCOL    INTEGER
);

CREATE TABLE RPTSQL (
    RPTID       CHARACTER VARYING(20) NOT NULL,
    STARTCOLUMN INTEGER,
    ENDCOLUMN   INTEGER,
    SQLTEXT     CHARACTER VARYING(4000)
);

CREATE TABLE RPTSETREPORTCOVER (
    RPTSETID  CHARACTER VARYING(20) NOT NULL,
    ORGID     CHARACTER VARYING(70),
    COVERTEXT CHARACTER VARYING(4000)
);

-- Report periods.
CREATE TABLE T_RPT_DURATION (
    ORGID      CHARACTER VARYING(70),
    DURNAME    CHARACTER VARYING(100),
    LABEL      CHARACTER VARYING(100),
    BEGINTIME  CHARACTER VARYING(8),
    ENDTIME    CHARACTER VARYING(8),
    CONNECTION CHARACTER VARYING(200)
);

-- Defaults of the statistics module (the report period among them).
CREATE TABLE T_DICT_USER_PARAMETER (
    PARANAME   CHARACTER VARYING(100) NOT NULL PRIMARY KEY,
    DEFAULTVAL CHARACTER VARYING(200),
    REMARK     CHARACTER VARYING(200)
);

-- Database versions; MODIFYDATE "yyyymmdd" decides whether a restored database needs upgrading.
CREATE TABLE VERSIONINFO (
    VERSIONNO  CHARACTER VARYING(20),
    MODIFYDATE CHARACTER VARYING(8),
    REMARK     CHARACTER VARYING(200)
);

------------------------------------------------------------------------------------------------
-- Statistics views of the report module. Each reads the tables directly, never another view,
-- so that a restore can drop them one by one in any order.
------------------------------------------------------------------------------------------------

-- Members per organisation and status.
CREATE VIEW VAC01TJ AS
    SELECT A0160 AS D0107, A0159, COUNT(*) AS RS
      FROM A01
     GROUP BY A0160, A0159;

-- Floating members per organisation and kind.
CREATE VIEW VAC09TJ AS
    SELECT C0903A, C0903C, C0921, COUNT(*) AS RS
      FROM C09
     GROUP BY C0903A, C0903C, C0921;

-- Transfer records with the member.
CREATE VIEW VWC03 AS
    SELECT C03.C0300, C03.A0000, A01.A0101, A01.A0160, A01.A0159, C03.C0300A,
           C03.C0301, C03.C0301A, C03.C0304, C03.C0317, C03.C0321, C03.C0323, C03.C0323A, C03.C0328
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000;

-- Transfers out per organisation.
CREATE VIEW VAC03TJOUT AS
    SELECT A01.A0160 AS D0107, COUNT(*) AS RS
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
     WHERE C03.C0300A = 0
     GROUP BY A01.A0160;

-- Transfers in per organisation.
CREATE VIEW VAC03TJ AS
    SELECT A01.A0160 AS D0107, COUNT(*) AS RS
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
     WHERE C03.C0300A = 1
     GROUP BY A01.A0160;

CREATE VIEW VIN AS
    SELECT C03.C0300, C03.A0000, A01.A0101, A01.A0160, C03.C0301, C03.C0301A, C03.C0304
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
     WHERE C03.C0300A = 1;

CREATE VIEW VOUT AS
    SELECT C03.C0300, C03.A0000, A01.A0101, A01.A0160, C03.C0317, C03.C0321, C03.C0323, C03.C0323A
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
     WHERE C03.C0300A = 0;

-- Transfers out with the name of the member's organisation.
CREATE VIEW VWC03OUT AS
    SELECT C03.C0300, C03.A0000, A01.A0101, A01.A0160, D01.D0101, C03.C0317, C03.C0321,
           C03.C0323, C03.C0323A
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
      LEFT JOIN D01 ON D01.D0107 = A01.A0160
     WHERE C03.C0300A = 0;

-- Members flowing out.
CREATE VIEW VWC09OUT AS
    SELECT C09.C0900A, C09.A0000, A01.A0101, A01.A0160, C09.C0903A, C09.C0903, C09.C0904
      FROM C09
      JOIN A01 ON A01.A0000 = C09.A0000
     WHERE C09.C0921 LIKE '1%';

-- Every transfer record with the member's organisation name.
CREATE VIEW VWC03ALL AS
    SELECT C03.C0300, C03.A0000, A01.A0101, A01.A0160, D01.D0101, C03.C0300A,
           C03.C0301, C03.C0301A, C03.C0304, C03.C0317, C03.C0321, C03.C0323, C03.C0323A
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
      LEFT JOIN D01 ON D01.D0107 = A01.A0160;

-- Transfers in and out per organisation, side by side.
CREATE VIEW VAC03JS AS
    SELECT A01.A0160 AS D0107,
           SUM(CASE WHEN C03.C0300A = 1 THEN 1 ELSE 0 END) AS INCOUNT,
           SUM(CASE WHEN C03.C0300A = 0 THEN 1 ELSE 0 END) AS OUTCOUNT
      FROM C03
      JOIN A01 ON A01.A0000 = C03.A0000
     GROUP BY A01.A0160;

------------------------------------------------------------------------------------------------
-- PRO_CLEARINFO: the initialisation. Empties the organisation, member and applicant data, the
-- change log, dues settings, the report data and periods, and the in-use marks of reports; keeps
-- the users, the metadata, the code sets and the operation log. The business tables are those
-- the metadata lists for the businesses A, C and D, plus the fixed tables below. A function
-- returning void, so that both "SELECT PRO_CLEARINFO()" and the ODBC call escape reach it.
------------------------------------------------------------------------------------------------
CREATE OR REPLACE FUNCTION PRO_CLEARINFO() RETURNS void
    LANGUAGE plpgsql
    AS $$
DECLARE
    target regclass;
BEGIN
    FOR target IN
        SELECT c.oid::regclass
          FROM OS_TABLE o
          JOIN pg_catalog.pg_class c ON c.relname = lower(trim(o.NAME)) AND c.relkind = 'r'
          JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace AND n.nspname = 'public'
         WHERE trim(o.BUSINESSTYPE) IN ('A', 'C', 'D')
        UNION
        SELECT to_regclass('public.' || fixed)
          FROM unnest(ARRAY['d01', 'd03', 'd05', 'd16', 'd30', 'dlife', 'dlifeaccessories',
                            'factmembers', 'shouldmembers', 'a01', 'a02', 'a06', 'a08', 'a14',
                            'a98', 'c01', 'c02', 'c03', 'c04', 'c06', 'c09', 'c12', 'c20', 'c62',
                            'mfamily', 'dv_step', 'increment', 'incrementversion', 'feeconfig',
                            'sys_datareceive_info', 'rptreport', 'rptreportdata',
                            'report_limit', 't_rpt_duration']) AS fixed
         WHERE to_regclass('public.' || fixed) IS NOT NULL
    LOOP
        EXECUTE format('DELETE FROM %s', target);
    END LOOP;
    -- The remembered organisations of the code picker name organisations that are gone now.
    DELETE FROM CODE_FREQUENCE WHERE upper(TABLENAME) = 'D01';
END
$$;

COMMIT;
