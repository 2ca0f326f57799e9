// The statements the programs send, as the system's own texts write them (values filled in from
// the demo data), run against the loaded demo database through QODBC. Each case runs in its own
// transaction, which is rolled back, so the shared database stays as it was loaded.

#include "tests/support/TestDatabase.h"
#include "tests/db/test_statements_runner.h"
#include "tests/support/CaseName.h"

#include <QSqlDatabase>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using StatementRunner::Binds;

// Anything asks only that the statement runs without an error; Rows also needs the runner to
// report more than zero rows, and that count is looked at only once the statement has succeeded.
enum class Expect { Anything, Rows };

// One statement under test, with what runs before it and what it must yield. Every member after
// sql has a default, so a case written with designated initializers names only what it checks. An
// empty first, check or checkValue means that check is skipped. The whole case runs in one
// transaction that is rolled back, so no case sees another case's inserts, deletes or tables.
struct StatementCase
{
    // Also the base of the test's name: StatementCaseName compares areas as text and numbers the
    // cases of each area in list order. Every case below points this at a string literal, which
    // outlives the list.
    const char *area;        // the operation that sends the statement, for the failure message
    // Passed with binds to StatementRunner::run after every setup step has succeeded. Some texts
    // hold several statements separated by semicolons, such as the seven MenuPurview inserts, and
    // are run as one text.
    QString sql;             // the statement under test
    // Steps run in order on the same connection and transaction before sql. The first failing step
    // stops the case with a fatal assertion, so sql is then not run at all. Tables created here
    // vanish with the rollback, so every case that needs a temporary table creates it again.
    QStringList setup = {};  // run first, in the same transaction
    // Placeholder names with their values, written as pairs such as {":ID", 1}. Only the statement
    // itself receives them; the setup steps are run without binds.
    Binds binds = {};
    // Rows fits only a statement that returns a result; Anything leaves the row count unchecked,
    // which suits the DDL, DELETE and UPDATE cases.
    Expect expect = Expect::Anything;
    // Compared as text with the first value the runner reports. Because an empty string means
    // unchecked, a case cannot demand an empty first value.
    QString first = {};      // expected first value of the statement's own result
    // Run through StatementRunner::scalar on the same connection before the rollback, so it sees
    // the statement's uncommitted effects. It is skipped unless checkValue is set too and the
    // statement succeeded.
    QString check = {};      // a query run afterwards ...
    // Compared as text, so a number must be written as the server prints it: the C04 case expects
    // "52.50" for C0401, the A01 case "52.5" for A0193, from the same bound 52.5.
    QString checkValue = {}; // ... and the first value it must give
    // When set, the test builds a TestDatabase::Scratch and opens the connection on its name
    // instead of the shared database, so the two PRO_CLEARINFO cases never empty or lock the
    // database the other cases read.
    bool privateCopy = false; // takes locks on every table: run on a private copy, not the shared database
};

// Short form for the failure messages: gtest streams std::string, and toStdString gives UTF-8
// bytes, so the Chinese values of the statements keep their encoding.
std::string text(const QString &value)
{
    return value.toStdString();
}

// The character list of the clean-up statements: chr(0) to chr(46) and chr(58) to chr(127).
QString asciiExceptDigitsAndSlash()
{
    // Each kept code becomes one chr(n) call joined with ||, so the server assembles the
    // characters from their codes and the C++ text carries no control characters or quotes.
    QStringList parts;
    for (int code = 0; code <= 127; ++code) {
        // Codes 47 to 57 are skipped: '/' is 47 and the digits '0' to '9' are 48 to 57. That keeps
        // 47 + 70 = 117 codes, every other ASCII character including space, parentheses and
        // letters. The Tidy cases pass the list to translate with '' as target, which deletes
        // them, so '农机厂 (Old) 党支部/1' becomes '农机厂党支部/1' and '9人' stays as it is.
        if (code <= 46 || code >= 58)
            parts << QStringLiteral("chr(%1)").arg(code);
    }
    // The result reads chr(0)||chr(1)||...||chr(46)||chr(58)||...||chr(127), with no separator at
    // either end, so it can stand between the commas of a translate call.
    return parts.join(QStringLiteral("||"));
}

// Stored as hex text and compared with USERPWD as plain strings; the Login case binds this one as
// :USERPWD next to :USERID.
const QString kAdminDigest = u"21232f297a57a5a743894a0e4a801fc3"_s;
// The LauncherModules case binds it, and the PasswordChange query splices it into its text to
// match lcase(USERPWD), which holds because the constant's letters are already lower case.
const QString kZhangsanDigest = u"e10adc3949ba59abbe56e057f20f883e"_s;

// Returns the CREATE TABLE text of a code set with the fifteen columns CODE through STOP_DATE,
// keyed on CODE. Fifteen is also the number of items the metadata test expects a copy of the
// GB10301 template to give, one per column here. The name is spliced in unquoted, so it must be a
// plain identifier such as KZ90 or KZ91.
QString codeTableLayout(const QString &table)
{
    // The adjacent literals join with no separator, so each one carries its own trailing comma.
    // The text ends in a semicolon, which the runner accepts as part of a single statement.
    return QStringLiteral("CREATE TABLE ") + table
        + QStringLiteral(" (CODE CHARACTER VARYING(8) NOT NULL," "CODE_NAME CHARACTER VARYING(80),"
                         "CODE_ABR1 CHARACTER VARYING(60)," "CODE_ABR2 CHARACTER VARYING(60),"
                         "CODE_LEVEL DOUBLE PRECISION," "CODE_LEAF CHARACTER VARYING(1),"
                         "SUP_CODE CHARACTER VARYING(8)," "ININO DOUBLE PRECISION,"
                         "CODE_ASSIST CHARACTER VARYING(10)," "INVALID CHARACTER VARYING(2),"
                         "CODE_ANAME CHARACTER VARYING(100)," "CODE_BSPELLING CHARACTER VARYING(50),"
                         "CODE_SPELLING CHARACTER VARYING(100)," "START_DATE CHARACTER VARYING(8),"
                         "STOP_DATE CHARACTER VARYING(8),PRIMARY KEY(CODE));");
}

// Statements of the connection, operation log, business database, login, user management, rights
// manager and password change. The list order fixes each case's number in its test name, so
// inserting a case renames every later case of the same area.
std::vector<StatementCase> foundationCases()
{
    // The OperationLog check expects 23: 'YYYY-MM-DD HH24:MI:SS:MS' prints 10 characters of date,
    // 1 space and 2+1+2+1+2+1+3 = 12 of time. The first Login case binds ADMIN yet expects admin,
    // since both sides of the comparison go through LOWER. The delete and update cases on zhangsan
    // do not disturb the later zhangsan queries, because each is rolled back before the next case
    // starts.
    return {
        {.area = "Connection",
         .sql = u" SELECT NAME  FROM OS_TABLE, SYS_CATALOG.SYS_CLASS   WHERE trim(BUSINESSTYPE) IN ('A', 'C', 'D')        AND NAME = RELNAME      AND RELKIND = 'r'  ORDER BY BUSINESSTYPE, NAME "_s,
         .expect = Expect::Rows},
        {.area = "Connection", .sql = u"SELECT * FROM T_DICT_HZ"_s, .expect = Expect::Rows},
        {.area = "Connection", .sql = u" analyse A01"_s},
        {.area = "OperationLog",
         .sql = u" INSERT INTO LOGINFO(LOGTIME, LOGUSER,LOGIP,LOGOPERATE, LOGACTION, LOGTARGET, LOGTABLE, LOGTABLECAPTION, LOGOLDVALUE, LOGNEWVALUE,LOGSTATUS,LOGERRORINFO)  VALUES( TO_CHAR(CURRENT_TIMESTAMP, 'YYYY-MM-DD HH24:MI:SS:MS'),  :LOGUSER,:LOGIP, :LOGOPERATE, :LOGACTION, :LOGTARGET, :LOGTABLE, :LOGTABLECAPTION, :LOGOLDVALUE, :LOGNEWVALUE,:LOGSTATUS,:LOGERRORINFO ) "_s,
         .binds = {{u":LOGUSER"_s, u"admin"_s}, {u":LOGIP"_s, u"127.0.0.1"_s}, {u":LOGOPERATE"_s, u"数据库管理"_s},
                   {u":LOGACTION"_s, u"信息整理"_s}, {u":LOGTARGET"_s, u"admin->数据库"_s}, {u":LOGTABLE"_s, u"ALL"_s},
                   {u":LOGTABLECAPTION"_s, u"所有信息"_s}, {u":LOGOLDVALUE"_s, u""_s}, {u":LOGNEWVALUE"_s, u""_s},
                   {u":LOGSTATUS"_s, 0}, {u":LOGERRORINFO"_s, u""_s}},
         .check = u"SELECT LENGTH(LOGTIME) FROM LOGINFO WHERE LOGTARGET = 'admin->数据库'"_s,
         .checkValue = u"23"_s},
        {.area = "BusinessDatabase",
         .sql = u"SELECT cast(TABLE_NAME as varchar(200)) as TNAME FROM INFORMATION_SCHEMA.TABLES  WHERE TABLE_CATALOG = 'TARNBROOK' AND TNAME = 'A01'"_s,
         .expect = Expect::Rows, .first = u"A01"_s},
        {.area = "BusinessDatabase",
         .sql = u"SELECT translate(D0101, '()', ''), substr(D0107, 1, 3), length(D0107), trim(D0101), cast(D0107 as varchar(10)) || '.', NEWID(), SYS_BACKEND_PID() FROM D01"_s,
         .expect = Expect::Rows},
        {.area = "BusinessDatabase", .sql = u"CREATE TABLE D01_TMP as select * from D01 where 1 = 2"_s},
        {.area = "Login",
         .sql = u"SELECT * FROM PLATUSER WHERE LOWER(USERID) = LOWER(:USERID) AND USERPWD = :USERPWD AND USEFUL=0 "_s,
         .binds = {{u":USERID"_s, u"ADMIN"_s}, {u":USERPWD"_s, kAdminDigest}},
         .expect = Expect::Rows, .first = u"admin"_s},
        {.area = "Login", .sql = u" select d0107, d0101 from d01 where d0127 = '' and USEFUL=0 "_s,
         .expect = Expect::Rows, .first = u"001"_s},
        {.area = "Login",
         .sql = u"SELECT userid,username,USERPWD,ORGCODE,REMARK,USEFUL from PLATUSER where lcase(USERID)='zhangsan' AND USEFUL=0 "_s,
         .expect = Expect::Rows, .first = u"zhangsan"_s},
        {.area = "Login", .sql = u"SELECT d0101,d0127 from d01 where d0107='001.002' and USEFUL=0 "_s,
         .expect = Expect::Rows},
        {.area = "UserManagement",
         .sql = u"SELECT a.*,b.d0101 FROM PLATUSER a,d01 b where a.orgcode = b.d0107 and a.USERID<>'admin' and a.ORGCODE = '001.002' "_s,
         .expect = Expect::Rows, .first = u"zhangsan"_s},
        {.area = "UserManagement",
         .sql = u"SELECT a.*,b.d0101 FROM PLATUSER a,d01 b where a.orgcode = b.d0107 and a.USERID<>'admin' and a.ORGCODE = '001.002' and a.ORGCODE  like '001.___%'"_s,
         .expect = Expect::Rows},
        {.area = "UserManagement", .sql = u"SELECT * FROM PLATUSER WHERE USERID='zhangsan'"_s, .expect = Expect::Rows},
        {.area = "UserManagement",
         .sql = u"INSERT INTO PLATUSER(USERID,USERNAME,USERPWD,ORGCODE,REMARK,USEFUL) VALUES('lisi','李四','e10adc3949ba59abbe56e057f20f883e','001.002.001','青石县第一中学','0')"_s},
        {.area = "UserManagement", .sql = u"delete from MenuPurview where userid ='zhangsan'"_s},
        {.area = "UserManagement",
         .sql = u"insert into MenuPurview (userid,menuid,purview) values ('lisi','0','0');insert into MenuPurview (userid,menuid,purview) values ('lisi','1','0');insert into MenuPurview (userid,menuid,purview) values ('lisi','2','0');insert into MenuPurview (userid,menuid,purview) values ('lisi','3','0');insert into MenuPurview (userid,menuid,purview) values ('lisi','4','0');insert into MenuPurview (userid,menuid,purview) values ('lisi','5','0');insert into MenuPurview (userid,menuid,purview) values ('lisi','6','0')"_s,
         .check = u"SELECT COUNT(*) FROM MenuPurview WHERE userid = 'lisi'"_s, .checkValue = u"7"_s},
        {.area = "UserManagement",
         .sql = u"UPDATE PLATUSER SET REMARK='青石县教育局', USEFUL='1', USERNAME='张三', USERPWD='e10adc3949ba59abbe56e057f20f883e' WHERE USERID='zhangsan'"_s},
        {.area = "UserManagement", .sql = u"Delete from PLATUSER where userID='zhangsan'"_s},
        {.area = "UserManagement", .sql = u"update MenuPurview set purview = 1  where menuid =3 and userid ='zhangsan'"_s,
         .check = u"SELECT purview FROM MenuPurview WHERE userid = 'zhangsan' AND menuid = '3'"_s,
         .checkValue = u"1"_s},
        {.area = "RightsManager", .sql = u"select * from SYS_OPERATE where userid=:id"_s, .binds = {{u":id"_s, u"1"_s}},
         .expect = Expect::Rows},
        {.area = "RightsManager", .sql = u"select businesstype,caption,systype from os_custom_business ORDER BY ORDERNUM"_s},
        {.area = "RightsManager", .sql = u"select  businesstype,tablename,ordernum from os_custom_table  order by ordernum "_s},
        {.area = "RightsManager",
         .sql = u"select fieldname,ordernum from os_custom_field where businesstype=:type and tablename=:table order by ordernum"_s,
         .binds = {{u":type"_s, u"A"_s}, {u":table"_s, u"A01"_s}}},
        {.area = "PasswordChange",
         .sql = QStringLiteral("Select * FROM PLATUSER where lcase(USERID)='zhangsan' and lcase(USERPWD)='")
             + kZhangsanDigest + QStringLiteral("'"),
         .expect = Expect::Rows},
        {.area = "PasswordChange",
         .sql = u"update PLATUSER set USERPWD='21232f297a57a5a743894a0e4a801fc3' where lcase(USERID)='zhangsan'"_s},
    };
}

// Statements of the full export, the incremental export and the information-set distribution, run
// against the demo organisation tree below 001.002 and its members.
std::vector<StatementCase> exportCases()
{
    // Each incremental query filters on an INCREMENT row of one type, so a case that expects rows
    // inserts the row it needs in setup; the full export's 'delete from increment' cannot affect
    // them, being rolled back too. Likewise the iversion update inserts its 100 row first and then
    // expects 101. The C03 update expects 4 rows to carry C0321 '281' and C0317 '20130315'
    // afterwards.
    return {
        {.area = "FullExport", .sql = u"select * from INCREMENTVERSION where D0107 ='001.002'"_s},
        {.area = "FullExport", .sql = u"insert into INCREMENTVERSION  values ('001.002',100)"_s,
         .check = u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s, .checkValue = u"100"_s},
        {.area = "FullExport", .sql = u" SELECT D0101, D0107 FROM D01 WHERE D0107 LIKE '001.002%' ORDER BY D0107 "_s,
         .expect = Expect::Rows},
        {.area = "FullExport",
         .sql = u" SELECT  FACTMEMBERS.A0000,FACTMEMBERS.A0101 FROM FACTMEMBERS INNER JOIN DLIFE ON FACTMEMBERS.DLIFECODE = DLIFE.DLIFECODE  WHERE DLIFE.D0107 = '001.002.001' "_s,
         .expect = Expect::Rows},
        {.area = "FullExport", .sql = u"select D03.D0107,D03.D0301 from D03 where D0107 ='001.002.001' "_s,
         .expect = Expect::Rows},
        {.area = "FullExport", .sql = u" SELECT A01.A0000,A01.A0101 FROM A01  WHERE A01.A0160 = '001.002.001' "_s,
         .expect = Expect::Rows},
        {.area = "FullExport", .sql = u" SELECT C04.A0000,C04.C0421 FROM C04  WHERE D0107 = '001.002.001' "_s,
         .expect = Expect::Rows},
        {.area = "FullExport",
         .sql = u" SELECT A02.A0000,A02.A0215 FROM A02 WHERE A0000 IN ( SELECT  A0000 FROM A01  WHERE  A01.A0160 = '001.002.001')"_s,
         .expect = Expect::Rows},
        {.area = "FullExport",
         .sql = u" SELECT BUSINESSTYPE, NAME FROM SYS_CATALOG.SYS_CLASS, OS_TABLE  LEFT JOIN OS_TABLELINK ON  TRIM(OS_TABLE.NAME) = TRIM(OS_TABLELINK.TOTABLE)  WHERE NAME = RELNAME  AND RELKIND = 'r'  AND BUSINESSTYPE IN ('A', 'C', 'D')  "_s,
         .expect = Expect::Rows},
        {.area = "FullExport", .sql = u"DELETE FROM D30 WHERE D0107 LIKE '001.002%'"_s},
        {.area = "FullExport",
         .sql = u" DELETE FROM A02 WHERE A0000 IN (  SELECT A01.A0000 FROM A01 WHERE A0159 IN ('1', '2', '3', '7')  AND A01.A0160 LIKE '001.002%') "_s},
        {.area = "FullExport",
         .sql = u" DELETE FROM A01 WHERE A0159 IN ('1', '2', '3', '7')  AND A01.A0160 LIKE '001.002%' "_s},
        {.area = "FullExport",
         .sql = u" UPDATE C03 SET C0321 = '281', C0317 = '20130315'  FROM A01 WHERE C03.C0317 = ''  AND A01.A0000 = C03.A0000  AND A01.A0159 IN ('4', '5')  AND A01.A0160 LIKE '001.002%' "_s,
         .check = u"SELECT COUNT(*) FROM C03 WHERE C0321 = '281' AND C0317 = '20130315'"_s,
         .checkValue = u"4"_s},
        {.area = "FullExport", .sql = u" UPDATE A01 SET A0160 = '001' WHERE A0160 LIKE '001.002%' "_s},
        {.area = "FullExport", .sql = u"delete from increment"_s},
        {.area = "IncrementalExport", .sql = u" select * from increment WHERE inctype ='org'"_s},
        {.area = "IncrementalExport",
         .sql = u" SELECT DISTINCT A02.A0000,A02.A0215 FROM A02 INNER JOIN A01 ON A02.A0000 = A01.A0000  LEFT JOIN  INCREMENT ON INCREMENT.D0107 = A01.A0160 AND INCREMENT.A0000 = A01.A0000  WHERE ( A0159 = '1' or A0159 = '2' or A0159 ='3' or A0159 = '4' or A0159 = '5' or A0159 ='8') and INCREMENT.INCTYPE = 'member' "_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, A0000, DELTAG) VALUES ('member', '001.002.001', 'QS^0007', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport",
         .sql = u" SELECT DISTINCT A01.A0000,A01.A0101 FROM A01  LEFT JOIN  INCREMENT ON INCREMENT.A0000 = A01.A0000 and INCREMENT.D0107 = A01.A0160  WHERE INCREMENT.INCTYPE = 'member' "_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, A0000, DELTAG) VALUES ('member', '001.002.001', 'QS^0007', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport",
         .sql = u"select DLIFE.DLIFECODE,DLIFE.DLIFE01 from DLIFE LEFT JOIN  INCREMENT ON DLIFE.D0107 = INCREMENT.D0107   AND DLIFE.DLIFECODE = INCREMENT.DLIFECODE  where INCREMENT.INCTYPE = 'life'"_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, DLIFECODE, DELTAG) VALUES ('life', '001.002.001', 'DL-20130115-001', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport",
         .sql = u" SELECT DISTINCT FACTMEMBERS.A0000 FROM FACTMEMBERS INNER JOIN DLIFE ON FACTMEMBERS.DLIFECODE = DLIFE.DLIFECODE  LEFT JOIN  INCREMENT ON INCREMENT.D0107 = DLIFE.D0107 AND DLIFE.DLIFECODE = INCREMENT.DLIFECODE WHERE INCREMENT.INCTYPE = 'life'"_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, DLIFECODE, DELTAG) VALUES ('life', '001.002.001', 'DL-20130115-001', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport",
         .sql = u" SELECT DISTINCT C04.A0000,C04.C0421,C04.C0401 FROM C04  LEFT JOIN  INCREMENT ON INCREMENT.D0107 = C04.D0107 AND INCREMENT.A0000 = C04.A0000 AND  INCREMENT.C0421 = C04.C0421  WHERE INCREMENT.INCTYPE = 'fee'"_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, A0000, C0421, DELTAG) VALUES ('fee', '001.002.001', 'QS^0007', '201302', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport",
         .sql = u" SELECT DISTINCT C20.A0000,C20.C2001 FROM C20  LEFT JOIN  INCREMENT ON INCREMENT.D0107 = C20.D0107 AND INCREMENT.A0000 = C20.A0000 AND  INCREMENT.C2001 = C20.C2001   WHERE INCREMENT.INCTYPE = 'spfee'"_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, A0000, C2001, DELTAG) VALUES ('spfee', '001.001.002', 'QS^0006', '2012-0001', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport",
         .sql = u" SELECT DLIFEACCESSORIES.*,INCREMENT.D0107  FROM DLIFEACCESSORIES  INNER JOIN DLIFE ON DLIFEACCESSORIES.DLIFECODE = DLIFE.DLIFECODE  LEFT JOIN  INCREMENT ON INCREMENT.D0107 = DLIFE.D0107 WHERE INCREMENT.INCTYPE = 'life'"_s,
         .setup = {u"INSERT INTO INCREMENT (INCTYPE, D0107, DLIFECODE, DELTAG) VALUES ('life', '001.002.001', 'DL-20130115-001', '0')"_s},
         .expect = Expect::Rows},
        {.area = "IncrementalExport", .sql = u" select * from increment where increment.inctype ='pic' and deltag ='0' order by d0107"_s},
        {.area = "IncrementalExport", .sql = u"update  INCREMENTVERSION  set  iversion='101' where D0107 ='001.002'"_s,
         .setup = {u"insert into INCREMENTVERSION  values ('001.002',100)"_s},
         .check = u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s, .checkValue = u"101"_s},
        {.area = "InformationSetDistribution",
         .sql = u"select tablename,fieldname from OS_CUSTOM_FIELD WHERE ((BUSINESSTYPE = 'A') AND (TABLENAME = 'A01'))"_s},
        {.area = "InformationSetDistribution", .sql = u"select * from OS_CUSTOM_TABLE WHERE ((BUSINESSTYPE = 'A') AND (TABLENAME = 'A01'))"_s},
        {.area = "InformationSetDistribution", .sql = u"select * from OS_LOOKUP WHERE ((SOURCETABLE='A01') AND(SOURCEFIELD='A0104')) "_s},
        {.area = "InformationSetDistribution", .sql = u"select FROMTABLE from OS_LOOKUP WHERE ((SOURCETABLE='A01') AND(SOURCEFIELD='A0104')) "_s},
        {.area = "InformationSetDistribution", .sql = u"select * from OS_TABLE WHERE (NAME='A01') OR(NAME='KZ40') "_s, .expect = Expect::Rows},
        {.area = "InformationSetDistribution", .sql = u"select * from OS_FIELD WHERE (TABLENAME='A01') OR(TABLENAME='KZ40') "_s},
        {.area = "InformationSetDistribution", .sql = u"select * from KZ40"_s, .expect = Expect::Rows},
    };
}

// An empty table with A01's columns: WHERE 1 = 2 copies the structure and no rows. It serves both
// as a statement under test and as a setup step, since a table one case creates is gone when the
// next case starts.
const QString kA01Tmp1 = u"CREATE TABLE A01_TMP1 as select * from A01 where 1 = 2"_s;
// The same empty copy under the name the package and predecessor receives work through; many cases
// create it in setup before they select, delete, index or insert through it.
const QString kA01Tmp = u"CREATE TABLE A01_TMP as select * from A01 where 1 = 2"_s;

std::vector<StatementCase> receiveCases()
{
    // The D01 insert's setup derives the parent code by dropping the last four characters:
    // '001.002.003' has length 11, so SUBSTR(…, 1, 7) gives '001.002'. The version update starts
    // from an inserted 10 and expects 11. In the path query PB starts at LENGTH('001.002') + 2 =
    // 9, just past the parent's dot. The A02 GUID case doubles A02 into A02_TMP, blanks guid so
    // the twins become equal, keeps one of each with DISTINCT and renews each guid, so the
    // distinct GUIDs must equal A02's row count.
    return {
        {.area = "PackageReceive", .sql = kA01Tmp1},
        {.area = "PackageReceive", .sql = u"CREATE TABLE A01_TMP2 (A0000 varchar(100))"_s},
        {.area = "PackageReceive", .sql = u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s},
        {.area = "PackageReceive", .sql = u"SELECT * FROM D30 WHERE 1 = 2"_s},
        {.area = "PackageReceive", .sql = u" INSERT INTO A01_TMP1 SELECT A01.* FROM A01 WHERE A01.A0160 LIKE '%001.001.002%'"_s,
         .setup = {kA01Tmp1}, .check = u"SELECT COUNT(*) FROM A01_TMP1"_s, .checkValue = u"2"_s},
        {.area = "PackageReceive", .sql = u"select * from D01 where D0107 ='001.002' and useful=0 "_s, .expect = Expect::Rows},
        {.area = "PackageReceive", .sql = u"update C03 set C0300 =  sys_guid() where C0300 ='' or C0300 is null"_s},
        {.area = "PackageReceive", .sql = u"update A08 set guid =  sys_guid() where guid ='' or guid is null"_s},
        {.area = "PackageReceive", .sql = u"select count(*) as iCount from A02"_s, .first = QStringLiteral("209")},
        {.area = "PackageReceive", .sql = u"drop table A02_TMP_TMP"_s,
         .setup = {u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s,
                   u"INSERT INTO A02_TMP SELECT * FROM A02"_s, u"INSERT INTO A02_TMP SELECT * FROM A02"_s,
                   u"update A02_TMP set guid=''; "_s, u"create table A02_TMP_TMP as select distinct * from A02_TMP"_s,
                   u"update A02_TMP_TMP set guid=sys_guid(); "_s, u"delete from A02_TMP"_s,
                   u"insert into A02_TMP select * from A02_TMP_TMP"_s},
         .check = QStringLiteral("SELECT CASE WHEN (SELECT COUNT(DISTINCT GUID) FROM A02_TMP) = (SELECT COUNT(*) FROM A02)"
                                 " THEN 'one new GUID per row' ELSE 'differs' END"),
         .checkValue = QStringLiteral("one new GUID per row")},
        {.area = "PackageReceive", .sql = u"update FactMembers_TMP set Guid =  sys_guid()"_s,
         .setup = {u"CREATE TABLE FACTMEMBERS_TMP as select * from FACTMEMBERS where 1 = 2"_s}},
        {.area = "PackageReceive",
         .sql = u"Delete FROM SHOULDMEMBERS WHERE DLIFECODE IN ( SELECT distinct DLIFECODE FROM DLIFE WHERE D0107 like '%001.002%')"_s,
         .check = QStringLiteral("SELECT COUNT(*) FROM SHOULDMEMBERS WHERE DLIFECODE IN"
                                 " (SELECT DLIFECODE FROM DLIFE WHERE D0107 LIKE '%001.002%')"),
         .checkValue = QStringLiteral("0")},
        {.area = "PackageReceive", .sql = u"DELETE FROM C04 WHERE D0107 like '%001.002%'"_s},
        {.area = "PackageReceive",
         .sql = u"DELETE FROM A02 WHERE A0000 IN (SELECT A0000 FROM A01_TMP1 WHERE A0160 like '001.002%') and A0000 not in (select a0000 from a01 where a01.a0160 not like '%001.002%')"_s,
         .setup = {kA01Tmp1, u"INSERT INTO A01_TMP1 SELECT * FROM A01"_s}},
        {.area = "PackageReceive",
         .sql = u"INSERT INTO C03_TMP  SELECT C03.*  FROM C03 LEFT JOIN C03_TMP ON C03.A0000 = C03_TMP.A0000    LEFT JOIN A01 ON C03.A0000 = A01.A0000  WHERE A0159 ='66' AND C03.C0300 NOT IN (SELECT C0300 FROM C03_TMP)"_s,
         .setup = {u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PackageReceive",
         .sql = u" DELETE FROM C03_TMP WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE A0159 ='66') AND C0300 IN (SELECT C0300 FROM C03 WHERE C03.A0000 = C03_TMP.A0000) "_s,
         .setup = {kA01Tmp, u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PackageReceive",
         .sql = u"DELETE FROM A02 WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE (A0159 NOT LIKE '6%' and A0159 NOT IN ('11','21','31','41','51')))"_s,
         .setup = {kA01Tmp}},
        {.area = "PackageReceive",
         .sql = u"DELETE FROM A02_TMP WHERE A0000 IN (SELECT distinct A0000 FROM A02) AND A0000 IN (SELECT A0000 FROM A01_TMP WHERE (A0159 LIKE '6%' or A0159 in ('11','21','31','41','51')))"_s,
         .setup = {kA01Tmp, u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s}},
        {.area = "PackageReceive", .sql = u"DELETE FROM C03_TMP WHERE C0300 IN (SELECT C0300 FROM C03)"_s,
         .setup = {u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PackageReceive", .sql = u" INSERT INTO D01 SELECT distinct * FROM D01_TMP"_s,
         .setup = {u"CREATE TABLE D01_TMP as select * from D01 where 1 = 2"_s,
                   u"INSERT INTO D01_TMP (D0107, D0101, D0121, USEFUL) VALUES ('001.002.003', '青石县第二中学党支部', '631', '0')"_s,
                   u"UPDATE D01_TMP SET D0127 = SUBSTR(D0107, 1, LENGTH(D0107) - 4) "_s},
         .check = u"SELECT D0127 FROM D01 WHERE D0107 = '001.002.003'"_s, .checkValue = u"001.002"_s},
        {.area = "PackageReceive", .sql = u" UPDATE D01 SET D0127 = '' WHERE D0107 IN (  SELECT MIN(D0107) AS MN FROM D01 ) "_s},
        {.area = "PackageReceive",
         .sql = u" SELECT D0107, REPLACE(SUBSTR(D0107, 0, 100), '.', '\\') AS PA,  REPLACE(SUBSTR(D0107, LENGTH('001.002') + 2, 100), '.', '\\') AS PB  FROM D01 WHERE D0107 = '001.002.001'"_s,
         .expect = Expect::Rows,
         .check = u"SELECT REPLACE(SUBSTR(D0107, 0, 100), '.', '\\') FROM D01 WHERE D0107 = '001.002.001'"_s,
         .checkValue = u"001\\002\\001"_s},
        {.area = "PackageReceive", .sql = u"delete from INCREMENTVERSION where D0107 ='001.002'"_s},
        {.area = "PackageReceive", .sql = u"insert into INCREMENTVERSION  values ('001.002',10)"_s},
        {.area = "PackageReceive", .sql = u"update INCREMENTVERSION set IVERSION = IVERSION + 1 WHERE D0107 ='001.002'"_s,
         .setup = {u"insert into INCREMENTVERSION  values ('001.002',10)"_s},
         .check = u"SELECT IVERSION FROM INCREMENTVERSION WHERE D0107 = '001.002'"_s, .checkValue = u"11"_s},
        {.area = "PackageReceive", .sql = u" INSERT INTO A01 SELECT distinct  * FROM A01_TMP"_s, .setup = {kA01Tmp}},

        {.area = "PredecessorReceive", .sql = u"select  relname FROM SYS_CLASS C WHERE RELKIND IN ('r','') AND RELNAME =  'A01_TMP' "_s,
         .setup = {u"CREATE TABLE A01_TMP AS SELECT * FROM A01 WHERE 1 = 2"_s}, .expect = Expect::Rows, .first = u"A01_TMP"_s},
        {.area = "PredecessorReceive", .sql = u"CREATE INDEX A01_TMP_INDEX_A0000 ON A01_TMP(A0000) "_s, .setup = {kA01Tmp}},
        {.area = "PredecessorReceive", .sql = u"SELECT * FROM D01 ORDER BY D0107"_s, .expect = Expect::Rows},
        {.area = "PredecessorReceive", .sql = u"SELECT COUNT(A0000) AS COUNT FROM A01"_s, .first = QStringLiteral("360")},
        {.area = "PredecessorReceive",
         .sql = u"INSERT INTO A01_TMP SELECT A01.* FROM A01 LEFT JOIN (C03 LEFT JOIN D01 ON C03.C0301 = D01.D0107) CD ON A01.A0000 = CD.A0000 WHERE A01.A0160 LIKE '001.002%' AND (CD.C0323 IS NULL OR CD.C0323 = '' OR CD.C0323 LIKE '001.002%')"_s,
         .setup = {kA01Tmp}, .check = u"SELECT COUNT(*) FROM A01_TMP"_s, .checkValue = u"6"_s},
        {.area = "PredecessorReceive", .sql = u"analyse A01_TMP"_s, .setup = {kA01Tmp}},
        {.area = "PredecessorReceive",
         .sql = u"DELETE FROM A02 WHERE A0000 IN (SELECT A0000 FROM A01_TMP WHERE A01_TMP.A0159 IN ('1', '2', '3', '4', '5') )"_s,
         .setup = {kA01Tmp}},
        {.area = "PredecessorReceive", .sql = u"INSERT INTO D30 SELECT * FROM D30_TMP WHERE   D3004A <> '' OR  D3004A IS NOT NULL "_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s, u"INSERT INTO D30_TMP SELECT * FROM D30"_s}},
        {.area = "PredecessorReceive", .sql = u"INSERT INTO A02 SELECT * FROM A02_TMP WHERE A0215 NOT LIKE 'H%' "_s,
         .setup = {u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s, u"INSERT INTO A02_TMP SELECT * FROM A02"_s}},
        {.area = "PredecessorReceive", .sql = u" update D05_TMP set Guid = sys_guid() "_s,
         .setup = {u"CREATE TABLE D05_TMP as select * from D05 where 1 = 2"_s, u"INSERT INTO D05_TMP SELECT * FROM D05"_s}},
        {.area = "PredecessorReceive", .sql = u" update A01_TMP set A0193A = 0 "_s, .setup = {kA01Tmp}},
        {.area = "PredecessorReceive", .sql = u" update A01_TMP set A0107 = A0107A ||'15'  where length(A0107A) = 6"_s,
         .setup = {kA01Tmp, u"INSERT INTO A01_TMP (A0000, A0101, A0107A) VALUES ('AG^0001', '郑一', '197003')"_s,
                   u" update A01_TMP set A0107 = A0107A  where length(A0107A) = 8"_s},
         .check = u"SELECT A0107 FROM A01_TMP WHERE A0000 = 'AG^0001'"_s, .checkValue = u"19700315"_s},
        {.area = "PredecessorReceive", .sql = u" DELETE FROM A02_TMP WHERE A0215 IS NULL OR A0215='' "_s,
         .setup = {u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" UPDATE A02_TMP SET A0203=NULL  WHERE A0215 NOT LIKE 'H%' "_s,
         .setup = {u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u"UPDATE A02_TMP SET A0201A = A0201  WHERE A0201A ='' or A0201A is null"_s,
         .setup = {u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u"UPDATE C09_TMP SET C0942 = C0904 || '000000' WHERE C0904 <>'' OR C0904 IS not NULL"_s,
         .setup = {u"CREATE TABLE C09_TMP as select * from C09 where 1 = 2"_s, u"INSERT INTO C09_TMP SELECT * FROM C09"_s},
         .check = u"SELECT C0942 FROM C09_TMP"_s, .checkValue = u"20120305000000"_s},
        {.area = "PredecessorReceive", .sql = u" delete from  A14_TMP where A1404 is null or A1404='' "_s,
         .setup = {u"CREATE TABLE A14_TMP as select * from A14 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" delete from  D05_TMP where D0501 is null or D0501='' "_s,
         .setup = {u"CREATE TABLE D05_TMP as select * from D05 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" update   D01_TMP set  USEFUL ='0' "_s,
         .setup = {u"CREATE TABLE D01_TMP as select * from D01 where 1 = 2"_s}},
        {.area = "PredecessorReceive",
         .sql = u"INSERT INTO D03(D0107,D0301,D0304,D0334,D0371,D0394,D0397,GUID) SELECT D0107,1,ISNULL(D0171,''),D0174,D0177,D0178,D0179,sys_guid() FROM D01_TMP WHERE D0107 LIKE '001.002%' "_s,
         .setup = {u"CREATE TABLE D01_TMP as select * from D01 where 1 = 2"_s, u"INSERT INTO D01_TMP SELECT * FROM D01"_s},
         .check = QStringLiteral("SELECT COUNT(*) FROM D03 WHERE D0301 = 1 AND D0107 LIKE '001.002%'"),
         .checkValue = QStringLiteral("3")},
        {.area = "PredecessorReceive",
         .sql = u"insert into C03_TMP(C0300,C0300A,C0317,C0321,C0327,C0327A,C0323,C0323A,A0000) VALUES (sys_guid(),0,'20120301','1','2012-01','中共青石县委组织部','001.001.001','城关镇机关党支部','QS^0008')"_s,
         .setup = {u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PredecessorReceive",
         .sql = u"select A01_TMP.a0159,C03_TMP.* from A01_TMP left join C03_TMP on A01_TMP.a0000 = C03_TMP.a0000 where a0159 ='6'  and (C03_TMP.C0317 is null or C03_TMP.c0317 ='') and c0304  not like '2011%'"_s,
         .setup = {kA01Tmp, u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" UPDATE C03_TMP SET C0300A = 1  WHERE C0300A <> 0 or C0300A is null"_s,
         .setup = {u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" UPDATE C03_TMP SET C0317='',C0321='',C0327='',C0327A=''  WHERE  C0300A =1 "_s,
         .setup = {u"CREATE TABLE C03_TMP as select * from C03 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" delete from  A06_TMP where A0624 ='' "_s,
         .setup = {u"CREATE TABLE A06_TMP as select * from A06 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" delete from  C06_TMP where C0601 ='' and C0603 ='' "_s,
         .setup = {u"CREATE TABLE C06_TMP as select * from C06 where 1 = 2"_s}},
        {.area = "PredecessorReceive",
         .sql = u" delete from  D16_TMP where (D1601A ='' or D1601A is null) and  (D1631 ='' or D1631 is null) "_s,
         .setup = {u"CREATE TABLE D16_TMP as select * from D16 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u" update D30_TMP set D0301 = 1 "_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s}},
        {.area = "PredecessorReceive",
         .sql = u"DELETE FROM D30_TMP  WHERE (D0107,D3004A,D3007) IN (SELECT A0203,A0000,A0215 FROM A02_TMP WHERE  A0215 LIKE 'H%')"_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s, u"INSERT INTO D30_TMP SELECT * FROM D30"_s,
                   u"CREATE TABLE A02_TMP as select * from A02 where 1 = 2"_s, u"INSERT INTO A02_TMP SELECT * FROM A02"_s},
         .check = u"SELECT COUNT(*) FROM D30_TMP"_s, .checkValue = u"1"_s},
        {.area = "PredecessorReceive",
         .sql = u"delete  from c03 where a0000 in (select a0000 from c09 where  c0921 like '2%') and c0328 like '%000000'"_s},
        {.area = "PredecessorReceive", .sql = u"SELECT ISNULL( MAX(ID),0) FROM SYS_DATARECEIVE_INFO"_s, .first = u"0"_s},
        {.area = "PredecessorReceive", .sql = u"insert into SYS_DATARECEIVE_INFO(ID,RECEIVEDATE) VALUES (:ID,:RECEIVEDATE)"_s,
         .binds = {{u":ID"_s, 1}, {u":RECEIVEDATE"_s, u"2013.03.15"_s}}},
        {.area = "PredecessorReceive", .sql = u"delete from  Dv_Step where A0000 ='QS^0003'"_s},
        {.area = "PredecessorReceive", .sql = u"insert into Dv_Step (A0000,MaxStep,UpdateTime) values ('QS^0003',18,CURRENT_DATE )"_s},
        {.area = "PredecessorReceive",
         .sql = u"insert into c04 (A0000,C0401,C0404,D0107,C0432,D0101,C0421) values ( 'QS^0008', 0.0, 0.0, '001.002.001', '1', '青石县第一中学党支部', '201304')"_s},
        {.area = "PredecessorReceive", .sql = u"DELETE FROM D30_TMP WHERE D3004A <> '' OR  D3004A IS NOT NULL "_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s}},
        {.area = "PredecessorReceive", .sql = u"update D30 set D0107A = D0101 from D01 where D30.D0107 = D01.D0107"_s},

        {.area = "DistributionReceive", .sql = u"select count(*) as num from OS_TABLE WHERE NAME='KZ40' "_s, .first = u"1"_s},
        {.area = "DistributionReceive", .sql = codeTableLayout(QStringLiteral("KZ90")),
         .check = u"SELECT COUNT(*) FROM SYS_CATALOG.SYS_CLASS WHERE RELNAME = 'KZ90' AND RELKIND = 'r'"_s,
         .checkValue = u"1"_s},
        {.area = "DistributionReceive", .sql = u"delete from KZ40 "_s},
        {.area = "DistributionReceive", .sql = u"delete from OS_LOOKUP WHERE ((SOURCETABLE='A01') AND(SOURCEFIELD='A0104'))  "_s},

        {.area = "LeadershipMatching",
         .sql = u"select  distinct a.d0107,a.d3004,a.d3017,a.d3011,b.d0101,c.a0104,c.a0107,c.a0184,c.a0000,d.d0101 as d0101c from D30_TMP a,d01 b,a01 c,d01 d where a.D3004 = c.A0101 and a.d0107 = b.d0107 and c.a0160 = d.d0107  AND c.A0159 >='4'  order by d0107,d3004"_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s,
                   u"INSERT INTO D30_TMP (D0107, D3004, D3017, D3011) VALUES ('001.002.001', '吴丽娟', '20120910', '组织委员')"_s},
         .expect = Expect::Rows},
        {.area = "LeadershipMatching", .sql = u"UPDATE D30_TMP SET D3004A= :D3004A WHERE D3004 =:D3004 AND D0107 =:D0107"_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s,
                   u"INSERT INTO D30_TMP (D0107, D3004, D3017, D3011) VALUES ('001.002.001', '吴丽娟', '20120910', '组织委员')"_s},
         .binds = {{u":D3004A"_s, u"QS^0008"_s}, {u":D3004"_s, u"吴丽娟"_s}, {u":D0107"_s, u"001.002.001"_s}},
         .check = u"SELECT D3004A FROM D30_TMP"_s, .checkValue = u"QS^0008"_s},
        {.area = "LeadershipMatching", .sql = u"insert into D30 select * from D30_TMP where D3004A <> '' or D3004A is not null"_s,
         .setup = {u"CREATE TABLE D30_TMP as select * from D30 where 1 = 2"_s}},

        {.area = "IncrementalReceive", .sql = u"delete from D01 where D0107 = '001.002.002'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE from D30 WHERE D0107 = '001.002.002'"_s},
        {.area = "IncrementalReceive",
         .sql = u"DELETE FROM FACTMEMBERS where DLIFECODE in (select DLIFECODE from DLIFE WHERE DLIFE.D0107 = '001.002.001')"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM A01 WHERE A0000 = 'QS^0006' AND A0160 = '001.001.002'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM A01 WHERE A0160 = '001.002.002'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM C04 WHERE D0107 = '001.002.001' AND A0000 = 'QS^0007' AND C0421 = '201301'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM C20 WHERE D0107 = '001.001.002' AND A0000 = 'QS^0006' AND C2001 = '2012-0001'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM MFAMILY where a0000 = 'QS^0001'"_s},
        {.area = "IncrementalReceive",
         .sql = u"DELETE FROM C62 where a0000 in (select a0000 from A01 WHERE A01.A0160 = '001.001.002')"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM DLIFEACCESSORIES where DLIFECODE  ='DL-20130115-001'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM DLIFE  WHERE DLIFECODE ='DL-20130115-001'"_s},
        {.area = "IncrementalReceive", .sql = u"DELETE FROM C04 where D0107 ='001.002.001' and A0000 ='QS^0007' and C0421 ='201302'"_s},
        {.area = "IncrementalReceive", .sql = u" INSERT INTO C04( A0000,D0107,C0421,C0401,C0404 ) VALUES( :A0000,:D0107,:C0421,:C0401,:C0404)"_s,
         .binds = {{u":A0000"_s, u"QS^0007"_s}, {u":D0107"_s, u"001.002.001"_s}, {u":C0421"_s, u"201303"_s},
                   {u":C0401"_s, 52.5}, {u":C0404"_s, 52.5}},
         .check = u"SELECT CAST(C0401 AS varchar(20)) FROM C04 WHERE A0000 = 'QS^0007' AND C0421 = '201303'"_s, .checkValue = u"52.50"_s},
        {.area = "IncrementalReceive", .sql = u"update A01 set A0193 =:A0193 where A0000 =:A0000"_s,
         .binds = {{u":A0193"_s, 52.5}, {u":A0000"_s, u"QS^0007"_s}},
         .check = u"SELECT A0193 FROM A01 WHERE A0000 = 'QS^0007'"_s, .checkValue = u"52.5"_s},
        {.area = "IncrementalReceive", .sql = u"select * from DLIFE where dlifecode in ('DL-20130115-001')"_s, .expect = Expect::Rows},
        {.area = "IncrementalReceive",
         .sql = u" SELECT D0107, REPLACE(SUBSTR(D0107, 0, 100), '.', '\\') AS PA,  REPLACE(SUBSTR(D0107, LENGTH('001.002') + 2, 100), '.', '\\') AS PB  FROM D01 where D0107 in ('001.002.001','001.002.002')"_s,
         .expect = Expect::Rows},

        {.area = "CollectionReceive",
         .sql = u" SELECT cast(TABLE_NAME as varchar(200)) as TNAME FROM INFORMATION_SCHEMA.TABLES  WHERE TNAME = 'A01_CJTMP' "_s,
         .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s}, .expect = Expect::Rows,
         .first = u"A01_CJTMP"_s},
        {.area = "CollectionReceive", .sql = u" DROP TABLE A01_CJTMP"_s, .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s}},
        {.area = "CollectionReceive", .sql = u"select * from A01_CJTMP"_s,
         .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s}},
        {.area = "CollectionReceive",
         .sql = u"delete from A02_CJTMP where a0000 in (select a.A0000 from A01_CJTMP a,A01 b where a.a0101 = b.a0101 and a.a0107 = b.a0107 and a.a0104 = b.a0104)"_s,
         .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s, u" CREATE TABLE A02_CJTMP  as select * from A02 where 1 = 2 "_s,
                   u"INSERT INTO A01_CJTMP SELECT * FROM A01"_s, u"INSERT INTO A02_CJTMP SELECT * FROM A02"_s},
         .check = u"SELECT COUNT(*) FROM A02_CJTMP"_s, .checkValue = u"0"_s},
        {.area = "CollectionReceive", .sql = u"update A01_CJTMP  set A0160 = LEFT(A0160,LENGTH(A0160)-4)"_s,
         .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s,
                   u"INSERT INTO A01_CJTMP (A0000, A0101, A0160) VALUES ('CJ^0001', '钱一', '001.001.002.001')"_s,
                   u"update A01_CJTMP  set A0160A = A0160"_s},
         .check = u"SELECT A0160 || '|' || A0160A FROM A01_CJTMP"_s, .checkValue = u"001.001.002|001.001.002.001"_s},
        {.area = "CollectionReceive", .sql = u"update c02_CJTMP set c0257 = LEFT(c0257,LENGTH(c0257)-4) where c0257 <>'' and c0257 is not null"_s,
         .setup = {u" CREATE TABLE C02_CJTMP  as select * from C02 where 1 = 2 "_s}},
        {.area = "CollectionReceive",
         .sql = u"update c02_CJTMP set c0257a = d01.d0101 from d01 where c0257 =d01.d0107 and c0257 <>'' and c0257 is not null"_s,
         .setup = {u" CREATE TABLE C02_CJTMP  as select * from C02 where 1 = 2 "_s,
                   u"INSERT INTO C02_CJTMP (A0000, C0257) VALUES ('CJ^0001', '001.001.002')"_s},
         .check = u"SELECT C0257A FROM C02_CJTMP"_s, .checkValue = u"城关镇东街社区联合党支部"_s},
        {.area = "CollectionReceive", .sql = u"update c01_CJTMP set c0104 = LEFT(c0104,LENGTH(c0104)-4) where c0104 <>'' and c0104 is not null"_s,
         .setup = {u" CREATE TABLE C01_CJTMP  as select * from C01 where 1 = 2 "_s}},
        {.area = "CollectionReceive",
         .sql = u"update c03_CJTMP set c0301a = d01.d0101 from d01 where c0301 =d01.d0107 and c0301 <>'' and c0301 is not null"_s,
         .setup = {u" CREATE TABLE C03_CJTMP  as select * from C03 where 1 = 2 "_s,
                   u"update c03_CJTMP set c0301 = LEFT(c0301,LENGTH(c0301)-4) where c0301 <>'' and c0301 is not null"_s}},
        {.area = "CollectionReceive", .sql = u"select * from A01 where A0160 ='001.002.001'  and sortid is not null order by sortid desc"_s,
         .expect = Expect::Rows, .first = u"QS^0010"_s},
        {.area = "CollectionReceive", .sql = u"update A01_CJTMP  set sortid = sortid +4"_s,
         .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s,
                   u"INSERT INTO A01_CJTMP (A0000, A0101, A0160, SORTID) VALUES ('CJ^0001', '钱一', '001.002.001', 1)"_s},
         .check = u"SELECT SORTID FROM A01_CJTMP"_s, .checkValue = u"5"_s},
        {.area = "CollectionReceive", .sql = u"insert into A01 select * from A01_CJTMP"_s,
         .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s,
                   u"INSERT INTO A01_CJTMP (A0000, A0101, A0160, SORTID) VALUES ('CJ^0001', '钱一', '001.002.001', 5)"_s}},
        {.area = "CollectionReceive", .sql = u" drop table  A01_CJTMP"_s, .setup = {u" CREATE TABLE A01_CJTMP  as select * from A01 where 1 = 2 "_s}},

        {.area = "Restore",
         .sql = u" SELECT cast(TABLE_NAME as varchar(200)) as TNAME FROM INFORMATION_SCHEMA.TABLES  WHERE TABLE_CATALOG = 'TARNBROOK' AND TNAME='VAC01TJ' "_s,
         .expect = Expect::Rows},
        {.area = "Restore", .sql = u"DROP VIEW VAC01TJ"_s},
        {.area = "Restore", .sql = u"select D0107,D0101 from D01 where (D0127 is null) or (D0127='') "_s,
         .expect = Expect::Rows, .first = u"001"_s},
        {.area = "Restore", .sql = u"delete from report_limit"_s},
        {.area = "Restore", .sql = u"SELECT MAX(MODIFYDATE) AS TT FROM VERSIONINFO"_s, .first = u"20130301"_s},
    };
}

// Statements of the structure model and manager, the information-set editor, and the code-set
// tree, picker and editor, including the creation of a new information set and a new code set.
std::vector<StatementCase> metadataAndCodeCases()
{
    // The new information set A50 with its key column only; the cases that add columns to A50 or
    // drop it run it in setup, because the case that creates it is rolled back.
    const QString newSet = QStringLiteral("CREATE TABLE A50 (A0000 CHARACTER VARYING(50) )");
    // The KZ91 OS_TABLE insert binds false for its flags, and its check accepts '0', 'false' or
    // 'f', whichever text the column holds. The KZ91 OS_FIELD copy must give as many items as
    // GB10301 has, and more than none. The CODE_FREQUENCE gap query is given positions 0, 1, 2 and
    // 5: rows 2 and 5 have no successor, so min(position + 1) is min(3, 6) = 3, the first free
    // position, never above 10.
    return {
        {.area = "StructureModel",
         .sql = u"SELECT BUSINESSTYPE, CAPTION, REMARKS, ORDERNUM, iscodegroup FROM OS_BUSINESS where notusedbyadmin=0 order by ordernum"_s,
         .expect = Expect::Rows},
        {.area = "StructureManager",
         .sql = u"SELECT BUSINESSTYPE,NAME,CAPTION,REMARKS,ISMAINTABLE,NOTUSEDBYADMIN,ORDERNUM,OWNERTYPE,ISSINGLERECORD FROM OS_TABLE order by ordernum"_s,
         .expect = Expect::Rows},
        {.area = "StructureManager",
         .sql = u"SELECT TABLENAME,FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,ISKEY,NOTUSEDBYADMIN,ISNULLABLE,ISSTATREQUIRED,ISSYSTEMMANAGED,OWNERTYPE,REMARKS, ORDERNUM,computesql FROM OS_FIELD  order by TABLENAME,ordernum"_s,
         .expect = Expect::Rows},
        {.area = "StructureManager", .sql = u"SELECT FROMTABLE,FROMFIELD,TOTABLE,TOFIELD,LINKTYPE,ORDERNUM,REMARKS FROM OS_TABLELINK"_s},
        {.area = "StructureManager", .sql = u"SELECT SOURCETABLE,SOURCEFIELD,FROMTABLE,FROMFIELD,DISPLAYFIELD,ParentFieldName,REMARKS FROM OS_LOOKUP"_s},
        {.area = "StructureManager", .sql = newSet},
        {.area = "StructureManager",
         .sql = u"insert into OS_Table(NAME,CAPTION,REMARKS,OWNERTYPE,ISMAINTABLE,BUSINESSTYPE,ORDERNUM ,isSingleRecord,NOTUSEDBYADMIN) values (:NAME,:CAPTION,:REMARKS,:OWNERTYPE,:ISMAINTABLE,:BUSINESSTYPE,:ORDERNUM,:isSingleRecord,:NOTUSEDBYADMIN)"_s,
         .binds = {{u":NAME"_s, u"A50"_s}, {u":CAPTION"_s, u"志愿服务信息"_s}, {u":REMARKS"_s, u""_s}, {u":OWNERTYPE"_s, u"otSelf"_s},
                   {u":ISMAINTABLE"_s, 0}, {u":BUSINESSTYPE"_s, u"A"_s}, {u":ORDERNUM"_s, 50},
                   {u":isSingleRecord"_s, 0}, {u":NOTUSEDBYADMIN"_s, 0}},
         .check = u"SELECT ISMAINTABLE || ISSINGLERECORD || NOTUSEDBYADMIN FROM OS_TABLE WHERE NAME = 'A50'"_s,
         .checkValue = u"000"_s},
        {.area = "StructureManager", .sql = u"Alter TABLE A50 Add A5001 CHARACTER VARYING(8) "_s, .setup = {newSet}},
        {.area = "StructureManager", .sql = u"Alter TABLE A50 Add A5002 NUMERIC(12,2)"_s, .setup = {newSet}},
        {.area = "StructureManager", .sql = u"Alter TABLE A50 Add A5003 CHARACTER VARYING(20) PRIMARY KEY "_s, .setup = {newSet}},
        {.area = "StructureManager",
         .sql = u"insert into OS_TableLink(fromTable,fromField,toTable,toField,linkType,orderNum) values (:fromTable,:fromField,:toTable,:toField,:linkType,:orderNum)"_s,
         .binds = {{u":fromTable"_s, u"A01"_s}, {u":fromField"_s, u"A0000"_s}, {u":toTable"_s, u"A50"_s}, {u":toField"_s, u"A0000"_s},
                   {u":linkType"_s, u"ltLeftJoin"_s}, {u":orderNum"_s, 0}}},
        {.area = "StructureManager",
         .sql = u"INSERT INTO OS_LOOKUP(SOURCETABLE,SOURCEFIELD,FROMTABLE,FROMFIELD,DISPLAYFIELD,REMARKS) values (:SOURCETABLE,:SOURCEFIELD,:FROMTABLE,:FROMFIELD,:DISPLAYFIELD,:REMARKS) "_s,
         .binds = {{u":SOURCETABLE"_s, u"A50"_s}, {u":SOURCEFIELD"_s, u"A5001"_s}, {u":FROMTABLE"_s, u"KZ27"_s},
                   {u":FROMFIELD"_s, u"CODE"_s}, {u":DISPLAYFIELD"_s, u"CODE_ABR2"_s}, {u":REMARKS"_s, u""_s}}},
        {.area = "StructureManager",
         .sql = u"update OS_TABLE set CAPTION=:CAPTION,REMARKS=:REMARKS,NOTUSEDBYADMIN=:NOTUSEDBYADMIN,OWNERTYPE=:OWNERTYPE,issinglerecord=:single where NAME=:NAME"_s,
         .binds = {{u":CAPTION"_s, u"党员基本信息"_s}, {u":REMARKS"_s, u""_s}, {u":NOTUSEDBYADMIN"_s, 1}, {u":OWNERTYPE"_s, u"otZZB"_s},
                   {u":single"_s, 1}, {u":NAME"_s, u"A01"_s}},
         .check = u"SELECT NOTUSEDBYADMIN FROM OS_TABLE WHERE NAME = 'A01'"_s, .checkValue = u"1"_s},
        {.area = "StructureManager",
         .sql = u"update OS_FIELD set ORDERNUM=:ORDERNUM,REMARKS=:REMARKS,CAPTION=:CAPTION,FIELDTYPE=:FIELDTYPE,FIELDSIZE=:FIELDSIZE,NOTUSEDBYADMIN=:NOTUSEDBYADMIN,isstatrequired=:required,isnullable=:nullable where (TABLENAME=:TABLENAME) and (FIELDNAME=:FIELDNAME)"_s,
         .binds = {{u":ORDERNUM"_s, 2}, {u":REMARKS"_s, u""_s}, {u":CAPTION"_s, u"姓名"_s}, {u":FIELDTYPE"_s, u"dbftString"_s},
                   {u":FIELDSIZE"_s, 50}, {u":NOTUSEDBYADMIN"_s, 0}, {u":required"_s, 1}, {u":nullable"_s, 0},
                   {u":TABLENAME"_s, u"A01"_s}, {u":FIELDNAME"_s, u"A0101"_s}}},
        {.area = "StructureManager", .sql = u"alter table A02 drop column A0221"_s},
        {.area = "StructureManager",
         .sql = u" INSERT INTO OS_TABLE (NAME,CAPTION,REMARKS,OWNERTYPE,ISMAINTABLE, NOTUSEDBYADMIN,BUSINESSTYPE,ORDERNUM ,isSingleRecord) values  (:NAME,:CAPTION,:REMARKS,:OWNERTYPE,:ISMAINTABLE,:NOTUSEDBYADMIN, :BUSINESSTYPE,:ORDERNUM,:isSingleRecord);"_s,
         .setup = {codeTableLayout(QStringLiteral("KZ91"))},
         .binds = {{u":NAME"_s, u"KZ91"_s}, {u":CAPTION"_s, u"志愿服务类别"_s}, {u":REMARKS"_s, u""_s}, {u":OWNERTYPE"_s, u"otSelf"_s},
                   {u":ISMAINTABLE"_s, false}, {u":NOTUSEDBYADMIN"_s, false}, {u":BUSINESSTYPE"_s, u"ZB"_s},
                   {u":ORDERNUM"_s, 1}, {u":isSingleRecord"_s, false}},
         .check = u"SELECT CASE WHEN lower(NOTUSEDBYADMIN) IN ('0', 'false', 'f') THEN 'flag' ELSE NOTUSEDBYADMIN END FROM OS_TABLE WHERE NAME = 'KZ91'"_s,
         .checkValue = u"flag"_s},
        {.area = "StructureManager",
         .sql = u"INSERT INTO OS_FIELD SELECT 'KZ91',FIELDNAME,CAPTION,FIELDSIZE,FIELDTYPE,ISKEY,NOTUSEDBYADMIN,ISNULLABLE,ISSTATREQUIRED,ISSYSTEMMANAGED,OWNERTYPE,REMARKS,ORDERNUM FROM OS_FIELD WHERE TABLENAME='GB10301'"_s,
         .check = u"SELECT CASE WHEN (SELECT COUNT(*) FROM OS_FIELD WHERE TABLENAME = 'KZ91') = (SELECT COUNT(*) FROM OS_FIELD WHERE TABLENAME = 'GB10301') AND (SELECT COUNT(*) FROM OS_FIELD WHERE TABLENAME = 'GB10301') > 0 THEN 'copied' ELSE 'differs' END"_s,
         .checkValue = u"copied"_s},
        {.area = "StructureManager", .sql = u"delete from KZ27 where code = 'H11'"_s},
        {.area = "StructureManager", .sql = u"delete from OS_CUSTOM_FIELD where TABLENAME=:tName AND BUSINESSTYPE=:btype and fieldName=:fname"_s,
         .binds = {{u":tName"_s, u"A01"_s}, {u":btype"_s, u"A"_s}, {u":fname"_s, u"A0101"_s}}},
        {.area = "StructureManager",
         .sql = u"insert into OS_CUSTOM_FIELD(BUSINESSTYPE,TABLENAME,FIELDNAME,ORDERNUM) VALUES(:BUSINESSTYPE,:TABLENAME,:FIELDNAME,:ORDERNUM)"_s,
         .binds = {{u":BUSINESSTYPE"_s, u"A"_s}, {u":TABLENAME"_s, u"A50"_s}, {u":FIELDNAME"_s, u"A5001"_s}, {u":ORDERNUM"_s, 1}}},
        {.area = "StructureManager", .sql = u"insert into os_custom_table values(:businesstype,:tablename,:ordernum)"_s,
         .binds = {{u":businesstype"_s, u"A"_s}, {u":tablename"_s, u"A50"_s}, {u":ordernum"_s, 9}},
         .check = u"SELECT ORDERNUM FROM OS_CUSTOM_TABLE WHERE TABLENAME = 'A50'"_s, .checkValue = u"9"_s},
        {.area = "StructureManager", .sql = u"drop table A50"_s, .setup = {newSet}},

        {.area = "InformationSetEditor", .sql = u"SELECT ENUMTYPE,ENUM,TEXT FROM PUBLIC.SYS_ENUM_MAPPING  ORDER BY ENUMTYPE,ORDERNUM "_s,
         .expect = Expect::Rows},
        {.area = "InformationSetEditor", .sql = u"select * from OS_FIELD where TABLENAME ='A01'  and issystemmanaged=0 order by ordernum"_s},
        {.area = "InformationSetEditor", .sql = u"SELECT (CASE CODE WHEN 0 THEN 1 ELSE 0 END) AS CODE , CODE_NAME FROM KZ40"_s,
         .expect = Expect::Rows},

        {.area = "CodeSetTree",
         .sql = u" SELECT CODE, SUP_CODE, CODE_ABR2, CODE_SPELLING, CODE_LEAF  FROM KZ27 WHERE INVALID = 1  ORDER BY ININO "_s,
         .expect = Expect::Rows},
        {.area = "CodeSetTree",
         .sql = u" SELECT D01.D0107 AS CODE, D01.D0127 AS SUP_CODE, D01.D0101 AS CODE_ABR2,  '' AS CODE_SPELLING, D01.D0121 AS CODE_LEAF FROM D01  LEFT JOIN( SELECT SON.D0107 FROM D01 SON  LEFT JOIN D01 PAR ON SON.D0127 = PAR.D0107  WHERE PAR.D0107 IS NULL AND ISNULL(SON.D0127, '') <> ''  ) E ON D01.D0107 LIKE E.D0107 || '%'  WHERE E.D0107 IS NULL AND USEFUL ='0' AND D01.D0107 LIKE  '001.002%' ORDER BY D01.D0107 "_s,
         .expect = Expect::Rows, .first = u"001.002"_s},
        {.area = "CodeSetTree",
         .sql = u" SELECT A.CODE, A.CODENAME FROM CODE_FREQUENCE A, KZ27 B  WHERE A.CODE = B.CODE AND A.TABLENAME = 'KZ27' AND A.DEMANDS = '' ORDER BY A.IPOSITION "_s},
        {.area = "CodeSetTree",
         .sql = u" SELECT A.CODE, A.CODENAME FROM CODE_FREQUENCE A, D01 B  WHERE A.CODE = B.D0107 AND A.TABLENAME = 'D01' AND A.DEMANDS = 'admin' ORDER BY A.IPOSITION "_s},
        {.area = "CodePicker",
         .sql = u" UPDATE CODE_FREQUENCE SET USEDTIME = '20130315101010123' WHERE TABLENAME = 'D01' AND DEMANDS = 'admin' AND CODE = '001.002'"_s},
        {.area = "CodePicker", .sql = u" SELECT * FROM CODE_FREQUENCE WHERE IPOSITION = 0 and TableName = 'D01' and demands = 'admin'"_s},
        {.area = "CodePicker",
         .sql = u" INSERT INTO CODE_FREQUENCE(TABLENAME, DEMANDS, CODE, CODENAME, USEDTIME, IPOSITION)  VALUES('D01', 'admin', '001.002', '中共青石县教育局总支部委员会', '20130315101010123', 0 )"_s},
        {.area = "CodePicker",
         .sql = u" SELECT min(a.iposition + 1) as mm FROM  (select * from CODE_FREQUENCE where tablename = 'D01' and demands = 'admin') A left join  (select * from CODE_FREQUENCE WHERE TABLENAME = 'D01' and demands = 'admin') B  on A.IPOSITION = B.IPOSITION - 1   where b.iposition is null AND A.IPOSITION <= 9"_s,
         .setup = {u"INSERT INTO CODE_FREQUENCE(TABLENAME, DEMANDS, CODE, CODENAME, USEDTIME, IPOSITION) VALUES ('D01', 'admin', '001', '', '1', 0), ('D01', 'admin', '001.001', '', '2', 1), ('D01', 'admin', '001.002', '', '3', 2), ('D01', 'admin', '001.002.001', '', '4', 5)"_s},
         .expect = Expect::Rows, .first = u"3"_s},
        {.area = "CodeSetEditor",
         .sql = u"select CODE,CODE_NAME,CODE_ABR1,CODE_ABR2,case when CODE_LEAF='1' then '是' when CODE_LEAF='0' then  '否' end as CODE_LEAF,CODE_LEVEL,SUP_CODE,ININO, INVALID from KZ27 order by ININO"_s,
         .expect = Expect::Rows},
        {.area = "CodeSetEditor", .sql = u"select * from kz02 where 1=2"_s},
        {.area = "CodeSetEditor", .sql = u"SELECT COUNT(*) AS NUM FROM OS_TABLE WHERE NAME='KZ1' "_s, .first = u"0"_s},
        {.area = "CodeSetEditor", .sql = u"SELECT COUNT(CAPTION) AS NUM FROM OS_TABLE WHERE CAPTION='志愿服务类别' "_s, .first = u"0"_s},
        {.area = "CodeSetEditor", .sql = u"select CODE,CODE_NAME from KZ27 order by ININO"_s, .expect = Expect::Rows},
        {.area = "CodeSetEditor",
         .sql = u" select CODE,CODE_NAME,CODE_ABR1,CODE_ABR2,CODE_ANAME,SUP_CODE, ININO,CODE_LEVEL,INVALID,CODE_LEAF from KZ27 where  CODE='H01' "_s,
         .expect = Expect::Rows},
        {.area = "CodeSetEditor", .sql = u"select count(CODE) as NUM from KZ27 where  CODE='H01' "_s, .first = u"1"_s},
        {.area = "CodeSetEditor",
         .sql = u" insert into KZ27(CODE, CODE_NAME,CODE_ABR1,CODE_ABR2,SUP_CODE, ININO,CODE_LEAF,INVALID,CODE_SPELLING) values(:CODE,:CODE_NAME, :CODE_ABR1,:CODE_ABR2,:SUP_CODE, :ININO,:CODE_LEAF,:INVALID,:CODE_SPELLING)"_s,
         .binds = {{u":CODE"_s, u"H21"_s}, {u":CODE_NAME"_s, u"党小组副组长"_s}, {u":CODE_ABR1"_s, u"党小组副组长"_s},
                   {u":CODE_ABR2"_s, u"党小组副组长"_s}, {u":SUP_CODE"_s, u"H"_s}, {u":ININO"_s, u"17"_s}, {u":CODE_LEAF"_s, u"1"_s},
                   {u":INVALID"_s, u"1"_s}, {u":CODE_SPELLING"_s, u"DXZFZZ"_s}},
         .check = u"SELECT ININO FROM KZ27 WHERE CODE = 'H21'"_s, .checkValue = u"17"_s},
        {.area = "CodeSetEditor",
         .sql = u"update KZ27 set CODE_NAME=:CODE_NAME,CODE_ABR1=:CODE_ABR1,CODE_ABR2=:CODE_ABR2,SUP_CODE=:SUP_CODE,ININO=:ININO,CODE_LEAF=:CODE_LEAF,INVALID=:INVALID,CODE_SPELLING=:CODE_SPELLING where CODE=:CODE"_s,
         .binds = {{u":CODE_NAME"_s, u"书记"_s}, {u":CODE_ABR1"_s, u"书记"_s}, {u":CODE_ABR2"_s, u"书记"_s}, {u":SUP_CODE"_s, u"H"_s},
                   {u":ININO"_s, u"8"_s}, {u":CODE_LEAF"_s, u"1"_s}, {u":INVALID"_s, u"1"_s}, {u":CODE_SPELLING"_s, u"SJ"_s},
                   {u":CODE"_s, u"H01"_s}},
         .check = u"SELECT ININO FROM KZ27 WHERE CODE = 'H01'"_s, .checkValue = u"8"_s},
    };
}

// Statements of the tidy-up, fee and report usage, launcher login and modules, and the fix kit; x
// is built once and spliced into both translate calls.
std::vector<StatementCase> upkeepCases()
{
    // Expands to the || chain of chr calls; it goes where translate's second argument stands, with
    // '' as the third.
    const QString x = asciiExceptDigitsAndSlash();
    // D16 renumbering: setup sets the organisation's rows to 7 and adds a second row with 9, so
    // none there has sortid 1, and each row gets the count of rows whose D1601A is not greater, 1
    // and 2 in name order. The C03 insert check expects a 36-character NEWID() and C0300A 1. The
    // PRO_CLEARINFO check 0/0/6/1 reads D01 and A01 emptied while 6 users and A01's OS_TABLE row
    // remain.
    return {
        {.area = "Tidy",
         .sql = u"SELECT NAME FROM OS_TABLE, SYS_CATALOG.SYS_CLASS WHERE trim(BUSINESSTYPE) IN ('A', 'C', 'D') AND NAME = RELNAME AND RELKIND = 'r' ORDER BY BUSINESSTYPE,NAME"_s,
         .expect = Expect::Rows},
        {.area = "Tidy", .sql = u"Analyze"_s},
        {.area = "Tidy",
         .sql = u"delete  from c03 where a0000 in (select a0000 from A01 where  (A0159A = '1' or A0159A = '2' or A0159A = '3' ) and A0159 <>'4' and A0159 <>'5') and a0000 not in( select a0000 from a01 where a0159a in ('4','5')) "_s},
        {.area = "Tidy",
         .sql = u"INSERT INTO C03 SELECT A0000,'','','','','','','','','',NEWID(),'',1,'',null,''  FROM A01 WHERE A0000 NOT IN (SELECT A0000 FROM C03) AND (A0159 ='4' OR A0159 ='5')  "_s,
         .setup = {u"DELETE FROM C03 WHERE A0000 = 'QS^0009'"_s},
         .check = u"SELECT concat_ws('/', LENGTH(C0300), C0300A) FROM C03 WHERE A0000 = 'QS^0009'"_s, .checkValue = u"36/1"_s},
        {.area = "Tidy", .sql = u"update c02 set c0218='15' where c0231='221' "_s},
        {.area = "Tidy", .sql = u"update c02 set c0218='2' where c0231='222' "_s},
        {.area = "Tidy",
         .sql = u" update d16 set SORTID =W.CC FROM ( SELECT A.d1601a,a.sortid, COUNT(B.sortid) AS CC,A.D0107 FROM D16 A, D16 B WHERE A.d1601a >= B.d1601a and A.D0107 =b.D0107  GROUP BY A.D0107, a.d1601a,A.sortid  ) W  WHERE W.d1601a = D16.d1601a and w.D0107 = D16.D0107 and (d16.d0107 in (    select d0107 from d16 WHERE SORTID ='1' group by   d0107,sortid having(count(D0107)>1) )  or   D16.D0107 not in (select d0107 from d16 where sortid ='1'))"_s,
         .setup = {u"UPDATE D16 SET SORTID = 7 WHERE D0107 = '001.002.001'"_s,
                   u"INSERT INTO D16 (GUID, D0107, D1601A, SORTID) VALUES (NEWID(), '001.002.001', '青石县第一中学分校', 9)"_s},
         .check = u"SELECT string_agg(SORTID::text, ',' ORDER BY D1601A) FROM D16 WHERE D0107 = '001.002.001'"_s,
         .checkValue = u"1,2"_s},
        {.area = "Tidy", .sql = u"UPDATE A01 SET A0160A = A0160 FROM D01 WHERE D01.D0107 =A01.A0160 AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE A01 SET A0160 = LEFT(A0160,LENGTH(A0160)-4) FROM D01 WHERE D01.D0107 =A01.A0160 AND D01.D0121 ='711'"_s,
         .setup = {u"UPDATE A01 SET A0160 = '001.001.002.001' WHERE A0000 = 'QS^0006'"_s,
                   u"UPDATE A01 SET A0160A = A0160 FROM D01 WHERE D01.D0107 =A01.A0160 AND D01.D0121 ='711'"_s},
         .check = u"SELECT A0160 || '|' || A0160A FROM A01 WHERE A0000 = 'QS^0006'"_s,
         .checkValue = u"001.001.002|001.001.002.001"_s},
        {.area = "Tidy", .sql = u"UPDATE C03 SET C0323 = LEFT(C0323,LENGTH(C0323)-4) FROM D01 WHERE D01.D0107 =C03.C0323 AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE C03 SET C0323A = D0101 FROM D01 WHERE D01.D0107 =C03.C0323 "_s},
        {.area = "Tidy", .sql = u"UPDATE C03 SET C0301 = LEFT(C0301,LENGTH(C0301)-4) FROM D01 WHERE D01.D0107 =C03.C0301 AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE C03 SET C0301A = D0101 FROM D01 WHERE D01.D0107 =C03.C0301 "_s},
        {.area = "Tidy", .sql = u"UPDATE C09 SET C0903A = LEFT(C0903A,LENGTH(C0903A)-4) FROM D01 WHERE D01.D0107 =C09.C0903A AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE C09 SET C0903 = D0101 FROM D01 WHERE D01.D0107 =C09.C0903A "_s},
        {.area = "Tidy", .sql = u"UPDATE C09 SET C0903C = LEFT(C0903C,LENGTH(C0903C)-4) FROM D01 WHERE D01.D0107 =C09.C0903C AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE C09 SET C0903B = D0101 FROM D01 WHERE D01.D0107 =C09.C0903C "_s},
        {.area = "Tidy", .sql = u"UPDATE C01 SET C0104 = LEFT(C0104,LENGTH(C0104)-4) FROM D01 WHERE D01.D0107 =C01.C0104 AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE C02 SET C0257 = LEFT(C0257,LENGTH(C0257)-4) FROM D01 WHERE D01.D0107 =C02.C0257 AND D01.D0121 ='711'"_s},
        {.area = "Tidy", .sql = u"UPDATE C02 SET C0257A = D0101 FROM D01 WHERE D01.D0107 =C02.C0257 "_s},
        {.area = "Tidy",
         .sql = u"SELECT D01.D0107 FROM D01, ( SELECT D0107  FROM  d01 where d0127 not in (select d0107 from d01) AND D0127 <>'' ORDER BY D0107 ) B  WHERE D01.D0107 LIKE B.D0107 ||'%'"_s,
         .setup = {u"INSERT INTO D01 (D0107, D0101, D0121, D0127, USEFUL) VALUES ('002.001', '孤立支部', '631', '002', '0'), ('002.001.001', '孤立支部下级', '711', '002.001', '0')"_s},
         .expect = Expect::Rows},
        {.area = "Tidy", .sql = u"SELECT A0000,A0101,A0160 FROM A01 WHERE A0160 ='001.003'"_s},
        {.area = "Tidy", .sql = u"DELETE FROM A01 WHERE A0000 = 'QS^0012' and A0160= '001.002.002'"_s},
        {.area = "Tidy",
         .sql = u" SELECT NAME FROM OS_TABLE, SYS_CATALOG.SYS_CLASS WHERE trim(BUSINESSTYPE) IN ('D') AND NAME = RELNAME AND RELKIND = 'r' ORDER BY BUSINESSTYPE, NAME"_s,
         .expect = Expect::Rows},
        {.area = "Tidy", .sql = u"DELETE FROM D30 WHERE D0107 = '001.003'"_s},
        {.area = "Tidy", .sql = u"select d0107 from d01 where substr(d0107,length(d0107),1)='' "_s},
        {.area = "Tidy", .sql = u"SELECT A01.A0000,A01.A0101,A01.A0160 FROM A01 LEFT JOIN D01 ON D01.D0107=A01.A0160 WHERE D01.D0107 IS NULL"_s},
        {.area = "Tidy",
         .sql = u"delete from A02 where A0000 in (SELECT A02.A0000 FROM A02 LEFT JOIN A01 ON A02.A0000 = A01.A0000 WHERE  A01.A0000 ISNULL)"_s,
         .setup = {u"INSERT INTO A02 (GUID, A0000, A0215) VALUES (NEWID(), 'GONE^0001', '104')"_s},
         .check = u"SELECT COUNT(*) FROM A02 WHERE A0000 = 'GONE^0001'"_s, .checkValue = u"0"_s},
        {.area = "Tidy",
         .sql = u"UPDATE D01 SET D0127 = substr(D0107,1,length(D0107)-4) WHERE (substr(D0107,1,length(D0107)-4) <> D0127) AND D0127 <>'' AND D0127 IS NOT NULL and useful=1"_s},
        {.area = "Tidy",
         .sql = QStringLiteral("update rptreportdata set val = translate(val,") + x
             + QStringLiteral(", '') where reportid in (select reportid from rptreport where temid like '1200%' and temid like '%00')"),
         .check = u"SELECT string_agg(VAL, ',' ORDER BY ROWNO, COLNO) FROM RPTREPORTDATA WHERE REPORTID = 'R2012-120100-001'"_s,
         .checkValue = u"12,9人,2012/12"_s},
        {.area = "Tidy",
         .sql = QStringLiteral("update D01  set d0101 = translate(d0101,") + x
             + QStringLiteral(", '') where D0107 in (select d0107 from D01 )"),
         .setup = {u"UPDATE D01 SET D0101 = '农机厂 (Old) 党支部/1' WHERE D0107 = '001.003'"_s},
         .check = u"SELECT D0101 FROM D01 WHERE D0107 = '001.003'"_s, .checkValue = u"农机厂党支部/1"_s},
        {.area = "Tidy",
         .sql = u"update D01 set D0171 = D0304,D0174=D0334,D0177=D0371,D0178=D0394,D0179=D0397 from  (select D03.* from D03,(SELECT D0107,max(D0301) as D0301 FROM D03  group by d0107 ORDER BY D0107) b   where D03.D0107 = b.D0107 and D03.D0301 = b.D0301 order by D03.d0107) w where D01.D0107 = w.D0107"_s,
         .check = u"SELECT D0171 FROM D01 WHERE D0107 = '001.001.001'"_s, .checkValue = u"20120312"_s},
        {.area = "Tidy",
         .sql = u"UPDATE C03 C SET C0301=(SELECT A0160 FROM A01 A WHERE A.A0000=C.A0000 AND A.A0159 IN ('4','5','8'))  WHERE (C.C0304 IS NULL OR C.C0304 = '') AND C.C0304 IS NOT NULL AND C.C0304 <> ''"_s},
        {.area = "Tidy", .sql = u"UPDATE A01 SET A0159 = A0159A  WHERE A0159 ='' OR A0159 IS NULL"_s},
        {.area = "Tidy", .sql = u"UPDATE A01 SET A0159 = '5'  WHERE A0159 ='' OR A0159 IS NULL"_s},
        {.area = "Tidy", .sql = u"UPDATE C03 SET C0300A = '1'  WHERE C0304 <> ''"_s},
        {.area = "Tidy", .sql = u"SELECT * FROM D30 ORDER BY D0107,SORTID "_s, .expect = Expect::Rows},
        {.area = "Tidy", .sql = u"update D30 set sortid =1 where D0107 ='001.002.001' and D3004A ='QS^0008'"_s},
        {.area = "Tidy",
         .sql = u"SELECT  C03.C0300,C03.A0000,C03.C0328 FROM C03,A01 WHERE C0321 IN ('003','004','005') and C03.A0000=A01.A0000 AND A01.A0159 LIKE '6%' "_s},
        {.area = "Tidy", .sql = u"SELECT C0328 as A FROM C03 WHERE  c0300A=1  and A0000 = 'QS^0008'  ORDER BY A DESC LIMIT 1"_s,
         .expect = Expect::Rows, .first = u"20090820000000"_s},
        {.area = "Tidy", .sql = u"update C03 set C0328 ='20130315101010' where C0300 ='C3A1B2C3-D4E5-4F60-8172-839405A6B001'"_s},
        {.area = "Tidy", .sql = u"SELECT PRO_CLEARINFO()"_s,
         .check = u"SELECT concat_ws('/', (SELECT COUNT(*) FROM D01), (SELECT COUNT(*) FROM A01), (SELECT COUNT(*) FROM PLATUSER), (SELECT COUNT(*) FROM OS_TABLE WHERE NAME = 'A01'))"_s,
         .checkValue = QStringLiteral("0/0/6/1"), .privateCopy = true},
        {.area = "Tidy", .sql = u"{call PRO_CLEARINFO}"_s,
         .check = u"SELECT COUNT(*) FROM C03"_s, .checkValue = u"0"_s, .privateCopy = true},
        {.area = "Tidy",
         .sql = u"insert into t_rpt_duration (orgid,durname,label,begintime,endtime,connection)  values ('','2011年度','2011年度','20110101','20111231','当前数据库')"_s},
        {.area = "Tidy",
         .sql = u"\tupdate  t_dict_user_parameter set defaultval ='20110101' where lower(paraname) ='rptdurationbegin';\tupdate  t_dict_user_parameter set defaultval ='20111231' where lower(paraname) ='rptdurationend'"_s,
         .check = u"SELECT string_agg(DEFAULTVAL, ',' ORDER BY PARANAME) FROM T_DICT_USER_PARAMETER"_s,
         .checkValue = u"20110101,20111231"_s},

        {.area = "FeeAndReportUsage", .sql = u"select * from feeconfig where D0107 ='001.002'"_s, .expect = Expect::Rows},
        {.area = "FeeAndReportUsage", .sql = u"delete from feeconfig where D0107 LIKE '001.002%'"_s},
        {.area = "FeeAndReportUsage", .sql = u"INSERT INTO feeconfig SELECT '20130401',D0107 FROM D01 WHERE D0107 LIKE '001.002%'"_s,
         .setup = {u"delete from feeconfig where D0107 LIKE '001.002%'"_s},
         .check = u"SELECT COUNT(*) FROM feeconfig WHERE BEGINDATE = '20130401'"_s, .checkValue = u"3"_s},
        {.area = "FeeAndReportUsage", .sql = u"select * from REPORT_LIMIT"_s},
        {.area = "FeeAndReportUsage", .sql = u"delete from REPORT_LIMIT where userid ='admin'"_s},

        {.area = "LauncherLogin", .sql = u" select d0107, d0101 from d01 where d0107 = '001.002'"_s, .expect = Expect::Rows},
        {.area = "LauncherLogin", .sql = u" select d0107, d0101 from d01 where d0127 = '' "_s, .expect = Expect::Rows, .first = u"001"_s},
        {.area = "LauncherModules",
         .sql = u"SELECT * FROM PLATUSER WHERE LOWER(USERID) = LOWER(:USERID) AND USERPWD = :USERPWD AND USEFUL=0 "_s,
         .binds = {{u":USERID"_s, u"zhangsan"_s}, {u":USERPWD"_s, kZhangsanDigest}}, .expect = Expect::Rows},

        {.area = "FixKit", .sql = u"update rptlistcheck set rptcol=7 where rptid='15101403' and rptcid='15001400' "_s,
         .check = u"SELECT RPTCOL FROM RPTLISTCHECK WHERE RPTID = '15101403'"_s, .checkValue = u"7"_s},
        {.area = "FixKit", .sql = u"update rptlistcheck set rptcol=7 where rptid='15101601' and rptcid='15001600' "_s},
        {.area = "FixKit", .sql = u"update rptlistcheck set rptcol=7 where rptid='15101701' and rptcid='15001700' "_s},
        {.area = "FixKit", .sql = u"update rptsql set startcolumn=8,endcolumn=8 where rptid='15002400' and startcolumn=7 and endcolumn=7 "_s,
         .check = u"SELECT STARTCOLUMN FROM RPTSQL WHERE RPTID = '15002400'"_s, .checkValue = u"8"_s},
        {.area = "FixKit", .sql = u"delete from rptsetreportcover where rptsetid='1500' "_s},
        {.area = "FixKit", .sql = u"delete from rptsetreportcover where rptsetid='1510' "_s},
    };
}

// Concatenates the five groups in a fixed order; a case's position here is its parameter index,
// which StatementCaseName maps back to a number within its area.
std::vector<StatementCase> allCases()
{
    std::vector<StatementCase> cases;
    // Each group function builds a fresh vector and the loop copies it into cases, so two calls of
    // allCases yield equal lists, which the naming depends on.
    for (auto group : {foundationCases(), exportCases(), receiveCases(), metadataAndCodeCases(), upkeepCases()})
        cases.insert(cases.end(), group.begin(), group.end());
    return cases;
}

// gtest prints a parameter through this overload, so a failing case shows its area and SQL instead
// of the struct's raw bytes.
void PrintTo(const StatementCase &c, std::ostream *os)
{
    *os << c.area << ": " << c.sql.toStdString();
}

// The area of the case and its number among the cases of that area, counted from 1: the first
// statement of the login is "Login_1".
std::string StatementCaseName(const ::testing::TestParamInfo<StatementCase> &caseInfo)
{
    // A second copy of the list, built on the first call; it lines up with the instantiated
    // parameters only because allCases returns the same cases in the same order each time.
    static const std::vector<StatementCase> cases = allCases();
    // Copied to std::string so the comparison below is by text, not by the address of the literal.
    const std::string area = caseInfo.param.area;
    int number = 0;
    // Counts every case of the same area up to and including this index, so the first gets 1. For
    // the login: Connection takes indexes 0 to 2, OperationLog 3, BusinessDatabase 4 to 6, so
    // index 7 is Login_1. The bound on cases.size() stops the loop should an index ever pass the
    // list.
    for (size_t i = 0; i <= caseInfo.index && i < cases.size(); ++i) {
        if (area == cases[i].area)
            ++number;
    }
    // CaseName shapes the area text; the number keeps the names apart within an area, as gtest
    // needs one distinct name per parameter.
    return CaseName(area) + "_" + std::to_string(number);
}

// Fixture with no state of its own; each case opens, uses and removes its own connection.
class SystemStatement : public ::testing::TestWithParam<StatementCase>
{
};

// Runs one case: choose the database, open a transaction, run the setup steps, run the statement,
// check its rows, first value and effect, then roll back.
TEST_P(SystemStatement, RunsUnchangedOnTheDemoDatabase)
{
    REQUIRE_TEST_DATABASE();
    const StatementCase &c = GetParam();
    // Every case reuses this connection name; removing it at the end lets the next case open it
    // afresh.
    const QString connection = QStringLiteral("system-statement");
    // Stays empty for shared cases; declared outside the inner block so a private copy outlives
    // the connection that uses it.
    std::unique_ptr<TestDatabase::Scratch> copy;
    if (c.privateCopy) {
        copy = std::make_unique<TestDatabase::Scratch>(QStringLiteral("statement"));
        // A private copy that did not come up ends the case before any connection is opened.
        ASSERT_TRUE(copy->ok());
    }
    {
        // Opens on the private copy's name when there is one, otherwise on the shared demo
        // database.
        QSqlDatabase db = TestDatabase::open(connection, copy ? copy->name() : TestDatabase::sharedName());
        ASSERT_TRUE(db.isOpen());
        // Everything after this runs inside one transaction; the rollback below is what keeps the
        // shared database as it was loaded.
        ASSERT_TRUE(db.transaction());
        for (const QString &step : c.setup) {
            // Setup steps get no binds and their results are not checked, only their success.
            const auto outcome = StatementRunner::run(db, step);
            // The message names the failing step, so a broken setup is told apart from a failing
            // statement.
            ASSERT_TRUE(outcome.ok) << "[" << c.area << "] preparing: " << text(step) << "\n"
                                    << text(outcome.error);
        }
        const auto outcome = StatementRunner::run(db, c.sql, c.binds);
        // EXPECT rather than ASSERT, so a failing statement still reaches the rollback below.
        EXPECT_TRUE(outcome.ok) << "[" << c.area << "] statement fails: " << text(c.sql) << "\n"
                                << text(outcome.error);
        // The checks of rows, first value and effect need a successful statement; without this
        // guard they would only repeat its failure.
        if (outcome.ok) {
            if (c.expect == Expect::Rows) {
                // outcome.rows is the count the runner reports for the statement; zero fails a
                // Rows case.
                EXPECT_GT(outcome.rows, 0) << "[" << c.area << "] statement finds nothing: " << text(c.sql);
            }
            // An empty expected value skips this check.
            if (!c.first.isEmpty()) {
                // Both sides become std::string, so gtest prints the two values readably on a
                // mismatch.
                EXPECT_EQ(text(outcome.firstValue), text(c.first)) << "[" << c.area << "] " << text(c.sql);
            }
            // Both the query and its value must be set; scalar runs on the same connection, before
            // the rollback, and sees the statement's effect.
            if (!c.check.isEmpty() && !c.checkValue.isEmpty()) {
                EXPECT_EQ(text(StatementRunner::scalar(db, c.check)), text(c.checkValue))
                    << "[" << c.area << "] statement had the wrong effect: " << text(c.sql);
            }
        }
        // Discards setup and statement alike, including the tables they created, so the next case
        // can create the same names.
        db.rollback();
    }
    // Called once the inner block has destroyed db, since Qt expects no QSqlDatabase handle to be
    // in use when a connection is removed.
    QSqlDatabase::removeDatabase(connection);
}

// Builds one test per case from allCases(), named by StatementCaseName, for example
// Operations/SystemStatement.RunsUnchangedOnTheDemoDatabase/Login_1.
INSTANTIATE_TEST_SUITE_P(Operations, SystemStatement, ::testing::ValuesIn(allCases()), StatementCaseName);

} // namespace
