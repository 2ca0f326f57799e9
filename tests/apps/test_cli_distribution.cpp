/*
 * Checks that send-infosets packs one own information set from a private copy of the demo
 * database, and that receive-infosets installs it in another copy after a dry run that changes
 * nothing. DefineOwnSet must run on the sending copy before the program does. RunAsAdmin passes
 * the settings file, the admin login and its password to each run.
 */
#include "tests/apps/CliProcess.h"
#include "tests/metadata/ScratchConnection.h"
#include "tests/support/TestSettings.h"

#include "metadata/StructureDBManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// send-infosets from one private copy of the demo database holding an own set A79 in use, and
// receive-infosets of its package into another copy.

namespace {

// Creates the self-owned set A79 under business A with one nullable 20-character item Z_ONE
// through the structure manager. It then marks the set and its items A0000 and Z_ONE as in use by
// inserting the custom-table rows directly.
void DefineOwnSet(const ScratchConnection &scratch)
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
    item->SetTable(table);
    ASSERT_NE(manager.AddField(item), nullptr);
    scratch.exec(u"insert into OS_CUSTOM_TABLE values ('PartyMember', 'A79', 90)"_s);
    scratch.exec(u"insert into OS_CUSTOM_FIELD values ('PartyMember', 'A79', 'A0000', 1), "
                 "('PartyMember', 'A79', 'Z_ONE', 2)"_s);
}

CliOutcome RunAsAdmin(const QString &ini, const QStringList &arguments)
{
    QProcessEnvironment env = CliEnvironment();
    env.insert(u"MARROWFIELD_PASSWORD"_s, u"admin"_s);
    return RunCli(QStringList{u"--ini"_s, ini, u"--user"_s, u"admin"_s} + arguments, {}, env);
}

} // namespace

TEST(CliDistribution, SendThenCheckThenReceive)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection superior(u"clisend"_s);
    ScratchConnection subordinate(u"clirecv"_s);
    ASSERT_TRUE(superior.ok() && subordinate.ok());
    DefineOwnSet(superior);
    QTemporaryDir dir;
    TestSettings settings;
    settings.database = superior.name();
    const QString superiorIni = settings.writeTo(dir.filePath(u"superior.ini"_s));
    settings.database = subordinate.name();
    const QString subordinateIni = settings.writeTo(dir.filePath(u"subordinate.ini"_s));
    ASSERT_FALSE(superiorIni.isEmpty() || subordinateIni.isEmpty());

    const QString package = dir.filePath(u"sets"_s);
    // --all without --out, and --out without any --table, are both usage errors (exit 2).
    for (const QStringList &wrong : {QStringList{u"send-infosets"_s, u"--all"_s},
                                     QStringList{u"send-infosets"_s, u"--out"_s, package}}) {
        const CliOutcome usage = RunAsAdmin(superiorIni, wrong);
        EXPECT_EQ(usage.exitCode, 2) << Describe(wrong, usage);
    }
    const QStringList unknown{u"send-infosets"_s, u"--out"_s, package, u"--table"_s, u"A01"_s};
    // A01 is not an own set, so the command fails with exit 1 rather than a usage error.
    EXPECT_EQ(RunAsAdmin(superiorIni, unknown).exitCode, 1);

    // The lower-case name still finds A79.
    const QStringList send{u"send-infosets"_s, u"--out"_s, package, u"--table"_s, u"a79"_s};
    const CliOutcome sent = RunAsAdmin(superiorIni, send);
    ASSERT_EQ(sent.exitCode, 0) << Describe(send, sent);
    EXPECT_TRUE(sent.out.contains(u"OS_CUSTOM_TABLE+OS_CUSTOM_FIELD+OS_LOOKUP+OS_TABLE+OS_FIELD"_s)) << sent.out.toStdString();
    // The package name is given without an extension and is written with .rar appended.
    ASSERT_TRUE(QFileInfo::exists(package + u".rar"_s));

    const QStringList check{u"receive-infosets"_s, package + u".rar"_s, u"--check-only"_s};
    const CliOutcome checked = RunAsAdmin(subordinateIni, check);
    ASSERT_EQ(checked.exitCode, 0) << Describe(check, checked);
    EXPECT_TRUE(checked.out.contains(u"created: A79"_s)) << checked.out.toStdString();
    // --check-only reports what it would create but writes neither the set nor a receive record.
    EXPECT_EQ(subordinate.count(u"select count(*) from OS_TABLE where NAME='A79'"_s), 0);
    EXPECT_EQ(subordinate.count(u"select count(*) from SYS_DATARECEIVE_INFO"_s), 0);

    const QStringList receive{u"receive-infosets"_s, package + u".rar"_s};
    const CliOutcome received = RunAsAdmin(subordinateIni, receive);
    ASSERT_EQ(received.exitCode, 0) << Describe(receive, received);
    // Two item rows for A79, matching the two items the sending copy marked in use.
    EXPECT_EQ(subordinate.count(u"select count(*) from OS_FIELD where TABLENAME='A79'"_s), 2);
    // Reads both columns, so the received set exists as a table in the receiving copy, not only as
    // metadata.
    subordinate.exec(u"select A0000, Z_ONE from A79"_s);
}
