/*
 * Runs the administrator-only editor commands of the command-line program one after another
 * against a single private copy of the demo database, so later steps depend on codes and settings
 * made by earlier ones. The test first creates A79 with Z_ONE marked not in use and writes a
 * settings file. Each step then runs with its own login and password in the environment and is
 * checked by exit code, a whole line of standard output and a piece of standard error. Last, the
 * test reads the tables directly to see what the commands left.
 */
#include "tests/apps/CliProcess.h"
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/TestSettings.h"

#include "metadata/StructureDBManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The editor commands of ledgerhall-cli, run one after another against a private copy of the
// demo database that holds one own information set A79 with an item Z_ONE not in use.

TEST(CliEditors, CommandsEditSetsCodesAndDatesBehindTheAdministratorGate)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"clieditors"_s);
    ASSERT_TRUE(scratch.ok());
    {
        TStructureDBManager manager(scratch.db());
        const auto model = manager.LoadStructure();
        auto set = std::make_unique<TDBTable>();
        set->Name = u"A79"_s;
        set->Caption = u"本级信息"_s;
        set->OwnerType = otSelf;
        set->SetBusiness(model->FindBusiness(u"A"_s));
        TDBTable *table = manager.CreateTable(set);
        ASSERT_NE(table, nullptr);
        auto item = std::make_unique<TDBField>();
        item->FieldName = u"Z_ONE"_s;
        item->Caption = u"项"_s;
        item->FieldSize = 20;
        item->IsNullable = true;
        item->OwnerType = otSelf;
        // Starts not in use, so the later --in-use yes edit is what puts Z_ONE among the set's
        // used items.
        item->NotUsedByAdmin = true;
        item->SetTable(table);
        ASSERT_NE(manager.AddField(item), nullptr);
    }
    QTemporaryDir dir;
    TestSettings settings;
    settings.database = scratch.name();
    const QString ini = settings.write(dir);
    ASSERT_FALSE(ini.isEmpty());

    // Names with apostrophes check quoting in the stored texts, and the padded ' 01 ' and ' 城镇 '
    // come back trimmed. Deleting 01 fails while 0101 hangs under it, and deleting 0101 succeeds
    // because it is a leaf. Bad option values (--nullable maybe, a dashed date) exit 2. Values the
    // program checks against its own rules (order 2a, codes not starting with KZ) exit 1. The last
    // step, run as zhangsan, is refused at the gate.
    const struct
    {
        const char *user;
        const char *password;
        QStringList arguments;
        int exitCode;
        const char *out; // a line standard output must hold; null: nothing to check
        const char *err; // a text standard error must hold; null: nothing to check
    } steps[] = {
        {"admin", "admin", Args({"codeset-create", "KZ1", "干部's 类别", "--remarks", "O'Hara"}), 0, "KZ1",
         "提示: 新代码集：干部's 类别 添加成功！"},
        {"admin", "admin", Args({"codeset-create", "kz01", "x"}), 1, nullptr, "提示: 代码集编号必须以 KZ 开头!"},
        {"admin", "admin", Args({"codeset-create", "KZ", "x"}), 1, nullptr, "提示: 代码集编号不能仅是 KZ !"},
        {"admin", "admin", Args({"codeset-list"}), 0, "KZ\tKZ1\t干部's 类别", nullptr},
        {"admin", "admin", Args({"code-add", "KZ1", " 01 ", " 城镇 "}), 0, nullptr, "提示: 新代码项:城镇 保存成功！"},
        {"admin", "admin", Args({"code-add", "kz1", "0101", "O'Brien", "--parent", "01", "--order", "2"}), 0, nullptr, nullptr},
        {"admin", "admin", Args({"code-add", "KZ1", "02", "x", "--order", "2a"}), 1, nullptr, "代码项序号内容为数字，请输入数字！"},
        {"admin", "admin", Args({"code-delete", "KZ1", "01"}), 1, nullptr, "提示: 只能删除叶结点！"},
        {"admin", "admin", Args({"code-edit", "KZ1", "0101", "城镇"}), 1, nullptr,
         "提示: 代码项名称为：城镇 已经存在！不能重复！请检查！"},
        {"admin", "admin", Args({"code-edit", "KZ1", "0101", "O'Brien "}), 0, nullptr, "提示: 代码项:O'Brien 修改保存成功！"},
        {"admin", "admin", Args({"code-list", "KZ1"}), 0, "0101\tO'Brien\t01\t2\t是\t1", nullptr},
        {"admin", "admin", Args({"code-delete", "KZ1", "0101"}), 0, nullptr, "提示: 删除成功"},
        {"admin", "admin", Args({"code-add", "GB10301", "99", "x"}), 1, nullptr, "no code set GB10301"},
        {"admin", "admin", Args({"infoset-list", "--own"}), 0, "A\tA79\t本级信息\totSelf", nullptr},
        {"admin", "admin", Args({"infoset-edit", "A01", "--caption", "x"}), 1, nullptr, "not an information set of this organisation"},
        {"admin", "admin", Args({"infoset-edit", "A79", "--order", "x"}), 1, nullptr, "提示: 信息集序号必须是数字！"},
        {"admin", "admin", Args({"infoset-edit", "A79", "--caption", "It's 本级"}), 0, nullptr, nullptr},
        {"admin", "admin", Args({"infoitem-edit", "A79", "Z_ONE", "--nullable", "maybe"}), 2, nullptr, "--nullable is yes or no"},
        {"admin", "admin", Args({"infoitem-edit", "A79", "Z_ONE", "--in-use", "yes", "--code-table", "GB10301"}), 0, nullptr, nullptr},
        {"admin", "admin", Args({"infoset-show", "A79"}), 0, "Z_ONE\t项\t字符型\t20\tyes\tyes\tno\tno\tGB10301", nullptr},
        {"admin", "admin", Args({"fee-start-date", "001.002", "20240101"}), 0, nullptr, "提示: 设置完成"},
        {"admin", "admin", Args({"fee-start-date", "001.002"}), 0, "20240101", nullptr},
        {"admin", "admin", Args({"fee-start-date", "001.002", "2024-01-01"}), 2, nullptr, "YYYYMMDD must be a date"},
        {"admin", "admin", Args({"report-usage", "--delete", "nobody"}), 0, nullptr, "0 entries removed"},
        {"zhangsan", "123456", Args({"codeset-list"}), 1, nullptr, "提示: 当前模块只有管理员可以进行维护"},
    };
    for (const auto &step : steps) {
        const QStringList arguments = QStringList{u"--ini"_s, ini, u"--user"_s, QString::fromLatin1(step.user)}
            + step.arguments;
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcessEnvironment env = CliEnvironment();
        env.insert(u"MARROWFIELD_PASSWORD"_s, QString::fromLatin1(step.password));
        const CliOutcome outcome = RunCli(arguments, {}, env);
        EXPECT_EQ(outcome.exitCode, step.exitCode) << Describe(arguments, outcome);
        // Compares whole lines: the output is split at line ends, so the expected text must match
        // one line exactly, while standard error below is matched as a substring.
        if (step.out) {
            EXPECT_TRUE(outcome.out.split(QLatin1Char('\n')).contains(QString::fromUtf8(step.out)))
                << Describe(arguments, outcome);
        }
        if (step.err) {
            EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(step.err))) << Describe(arguments, outcome);
        }
    }
    // What the commands left, seen from the database.
    EXPECT_EQ(scratch.rows(u"select CAPTION||'|'||REMARKS from OS_TABLE where NAME='KZ1'"_s),
              QStringList{u"干部's 类别|O'Hara"_s});
    // Only 01 is left: 0101 was added under it and then deleted, and the empty SUP_CODE shows that
    // 01 has no parent.
    EXPECT_EQ(scratch.rows(u"select CODE||'|'||CODE_NAME||'|'||SUP_CODE from KZ1"_s), QStringList{u"01|城镇|"_s});
    EXPECT_EQ(scratch.rows(u"select CAPTION from OS_TABLE where NAME='A79'"_s), QStringList{u"It's 本级"_s});
    // The setup inserted no custom-field rows, so both rows came from the commands.
    EXPECT_EQ(scratch.rows(u"select FIELDNAME from OS_CUSTOM_FIELD where TABLENAME='A79' order by FIELDNAME"_s),
              (QStringList{u"A0000"_s, u"Z_ONE"_s}));
    // As many rows carry the new date as there are D01 rows at or below 001.002. The pattern with
    // the dot takes children such as 001.002.001 but not a sibling such as 001.0021.
    EXPECT_EQ(scratch.count(u"select count(*) from feeconfig where begindate='20240101'"_s),
              scratch.count(u"select count(*) from D01 where D0107='001.002' or D0107 like '001.002.%'"_s));
}
