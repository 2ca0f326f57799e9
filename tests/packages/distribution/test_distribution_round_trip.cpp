// A distribution from a superior's own sets to a subordinate, through the real archiver and two
// private copies of the demo database.

#include "tests/metadata/ScratchConnection.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "metadata/StructureDBManager.h"
#include "packages/distribution/ImportArchitect.h"
#include "packages/distribution/SendArchitect.h"
#include "packages/format/datafile/PackageHelper.h"
#include "users/URightManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Organisation codes are dotted paths. The subordinate's code extends the superior's by one
// segment.
const QString kSuperior = u"001"_s;
const QString kSubordinate = u"001.002"_s;

// Sender and receiver must use the same program and password. One test passes a different password
// to get an archive the receiver cannot open.
TManifestArchiver Archiver(const QString &password = u"Kq4#Tz8!Mw2&Rb6%"_s)
{
    TManifestArchiver archiver;
    archiver.program = QStringLiteral(QZV_PROGRAM);
    archiver.password = password;
    return archiver;
}

// The superior's own set A79 with two items in use that both take their values from the code
// table KZ91, and a third item with no look-up.
void DefineOwnSet(const ScratchConnection &db)
{
    // The code table is created and registered in OS_TABLE as the superior's own. That way the
    // sender carries it together with the set whose items look it up.
    db.exec(CodeTableCreateSql(u"KZ91"_s));
    db.exec(u"insert into KZ91(CODE, CODE_NAME) values ('1', '甲'), ('2', '乙')"_s);
    db.exec(u"insert into OS_TABLE(NAME, BUSINESSTYPE, CAPTION, OWNERTYPE, ORDERNUM) "
            "values ('KZ91', 'KZ', '本级代码', 'otSelf', 91)"_s);
    TStructureDBManager manager(db.db());
    const std::shared_ptr<TOpenStructure> model = manager.LoadStructure();
    auto set = std::make_unique<TDBTable>();
    set->Name = u"A79"_s;
    set->Caption = u"本级自定义信息"_s;
    set->OwnerType = otSelf;
    set->OrderNum = 90;
    set->SetBusiness(model->FindBusiness(u"A"_s));
    // CreateTable answers the live table, or null with LastError set. The assert then stops the
    // helper before any item is added.
    TDBTable *table = manager.CreateTable(set);
    ASSERT_TRUE(table) << manager.LastError().toStdString();
    // Item order numbers start at 2 and rise by one per item, so Z_ONE, Z_TWO and Z_NOTE get 2, 3
    // and 4.
    int order = 2;
    for (const QString &name : {u"Z_ONE"_s, u"Z_TWO"_s, u"Z_NOTE"_s}) {
        auto item = std::make_unique<TDBField>();
        item->FieldName = name;
        item->Caption = name;
        item->FieldSize = 20;
        item->IsNullable = true;
        item->OwnerType = otSelf;
        item->OrderNum = order++;
        // Only Z_ONE and Z_TWO look up KZ91's CODE and show its CODE_NAME. Because Z_NOTE has
        // none, the receiver expects exactly two OS_LOOKUP rows for A79.
        if (name != u"Z_NOTE"_s) {
            item->Lookup = std::make_unique<TLookupInfo>();
            item->Lookup->FromTable = u"KZ91"_s;
            item->Lookup->FromField = u"CODE"_s;
            item->Lookup->DisplayField = u"CODE_NAME"_s;
        }
        item->SetTable(table);
        ASSERT_TRUE(manager.AddField(item));
    }
    // The selection ties A79 to the PartyMember data kind. Its four field rows are A0000 plus the
    // three items, and that count of four is checked after receiving.
    db.exec(u"insert into OS_CUSTOM_TABLE values ('PartyMember', 'A79', 90)"_s);
    for (const QString &name : {u"A0000"_s, u"Z_ONE"_s, u"Z_TWO"_s, u"Z_NOTE"_s})
        db.exec(u"insert into OS_CUSTOM_FIELD values ('PartyMember', 'A79', :F, 1)"_s, {{u"F"_s, name}});
}

std::shared_ptr<TCustomStructure> Selection(const ScratchConnection &db)
{
    TStructureDBManager manager(db.db());
    TRightDBManager rights;
    rights.SetConnection(db.db());
    return rights.LoadCustomStructure(u"1"_s, manager.LoadStructure());
}

// Everything a distribution may touch, as text, to tell "nothing changed".
QString Snapshot(const ScratchConnection &db)
{
    QStringList parts;
    // Each query is ordered, so equal contents always give equal text. The first five lines cover
    // the metadata tables and the sixth counts the receive records. The last lists the public
    // schema's tables, so a created or dropped table shows up.
    for (const QString &sql :
         {u"select NAME, OWNERTYPE from OS_TABLE order by NAME"_s,
          u"select TABLENAME, FIELDNAME, OWNERTYPE from OS_FIELD order by 1, 2"_s,
          u"select SOURCETABLE, SOURCEFIELD, FROMTABLE from OS_LOOKUP order by 1, 2"_s,
          u"select BUSINESSTYPE, TABLENAME from OS_CUSTOM_TABLE order by 1, 2"_s,
          u"select BUSINESSTYPE, TABLENAME, FIELDNAME from OS_CUSTOM_FIELD order by 1, 2, 3"_s,
          u"select count(*) from SYS_DATARECEIVE_INFO"_s,
          u"select relname from pg_class where relkind = 'r' and relnamespace = "
          "'public'::regnamespace order by 1"_s})
        parts.append(db.rows(sql).join(u';'));
    // Lines are joined with newlines, which lets a caller compare only some of them with section.
    return parts.join(u'\n');
}

// The package with one value of its manifest replaced, the archive part kept byte for byte.
QString WithManifestValue(const QString &package, int position, const QString &value,
                          const QString &target)
{
    TPackageInfo info;
    EXPECT_TRUE(TPackageHelper::ReadManifest(package, info));
    info.SetValue(position, value);
    const QString manifestPath = target + u".xml"_s;
    EXPECT_TRUE(info.SaveToFile(manifestPath));
    QFile source(package);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The package starts with a 4-byte little-endian manifest length, followed by the manifest
    // itself. For example, an old length of 300 means the archive starts at byte 304, and from
    // there on it is copied unchanged behind the new header and manifest.
    const quint32 oldLength = qFromLittleEndian<quint32>(bytes.constData());
    QFile manifest(manifestPath);
    EXPECT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QByteArray manifestBytes = manifest.readAll();
    uchar header[4];
    // The new header carries the rewritten manifest's own length, which can differ from the old
    // one.
    qToLittleEndian<quint32>(static_cast<quint32>(manifestBytes.size()), header);
    QFile out(target);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char *>(header), 4);
    out.write(manifestBytes);
    out.write(bytes.mid(4 + oldLength));
    return target;
}

class DistributionTest : public ::testing::Test
{
protected:
    // Every package and rewritten manifest goes into this temporary directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Sends A79 from the superior's copy and answers the package's path.
    QString SendOwnSet(const ScratchConnection &superior)
    {
        // DefineOwnSet yields exactly one sendable set, and AllSendable sends every table in it.
        const QList<TSendableSet> sets = SendableSets(*Selection(superior));
        EXPECT_EQ(sets.size(), 1);
        RecordingPrompter prompter;
        TSendArchitect sender(superior.db(), prompter);
        sender.SetArchiver(Archiver());
        const QString path = m_dir.filePath(ProposedArchitectName(u"上级党委"_s, kSuperior, QDate(2013, 3, 1)));
        EXPECT_TRUE(sender.Send(AllSendable(sets), kSuperior, u"上级党委"_s, path)) << sender.ErrorText().toStdString();
        // The sender's table list keeps the order in which the tables were written, and the first
        // test checks that order.
        m_sentTables = sender.Tables();
        // The path handed to Send becomes the package's actual file path through PackageFilePath.
        // The first test expects that path to end in .rar.
        return PackageFilePath(path);
    }

    // When no prompter is given, a local one answers. A failed Choose returns before ErrorText is
    // copied, so m_lastError then still holds the previous call's text.
    bool Receive(const ScratchConnection &db, const QString &package, const QString &loginOrg,
                 TOpenStructure *model = nullptr, const TManifestArchiver &archiver = Archiver(),
                 RecordingPrompter *prompter = nullptr)
    {
        RecordingPrompter own;
        TImportArchitect importer(db.db(), prompter ? *prompter : own);
        importer.SetArchiver(archiver);
        if (!importer.Choose(package))
            return false;
        // A model passed in here is updated along with the database, as the end of the first test
        // checks.
        const bool done = importer.Receive(loginOrg, model);
        m_lastError = importer.ErrorText();
        return done;
    }

    QTemporaryDir m_dir;
    QStringList m_sentTables;
    QString m_lastError;
};

TEST_F(DistributionTest, OwnSetsReachTheSubordinateAsTheSuperiors)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection superior(u"distsup"_s);
    ScratchConnection subordinate(u"distsub"_s);
    ASSERT_TRUE(superior.ok() && subordinate.ok());
    DefineOwnSet(superior);
    const QString package = SendOwnSet(superior);
    // The name joins the organisation name, the last segment of its code, a fixed label and the
    // date given in SendOwnSet, then adds .rar.
    EXPECT_TRUE(package.endsWith(u"上级党委_001_信息体系结构_2013.03.01.rar"_s));

    // The code table both items use travels once, between the look-ups and the sets.
    EXPECT_EQ(m_sentTables, (QStringList{u"OS_CUSTOM_TABLE"_s, u"OS_CUSTOM_FIELD"_s, u"OS_LOOKUP"_s,
                                         u"KZ91"_s, u"OS_TABLE"_s, u"OS_FIELD"_s}));

    ASSERT_TRUE(Receive(subordinate, package, kSubordinate)) << m_lastError.toStdString();
    // On the receiving side, both the set and its code table become the superior's.
    EXPECT_EQ(subordinate.scalar(u"select OWNERTYPE from OS_TABLE where NAME='A79'"_s).toString(), u"otSuper"_s);
    EXPECT_EQ(subordinate.scalar(u"select OWNERTYPE from OS_TABLE where NAME='KZ91'"_s).toString(), u"otSuper"_s);
    // The four fields are A0000 plus the three items.
    EXPECT_EQ(subordinate.count(u"select count(*) from OS_FIELD where TABLENAME='A79' and OWNERTYPE='otSuper'"_s), 4);
    EXPECT_EQ(subordinate.rows(u"select SOURCEFIELD, FROMTABLE from OS_LOOKUP where SOURCETABLE='A79' order by 1"_s),
              (QStringList{u"Z_ONE|KZ91"_s, u"Z_TWO|KZ91"_s}));
    EXPECT_EQ(subordinate.rows(u"select CODE, CODE_NAME from KZ91 order by 1"_s), (QStringList{u"1|甲"_s, u"2|乙"_s}));
    EXPECT_EQ(subordinate.count(u"select count(*) from OS_CUSTOM_FIELD where TABLENAME='A79'"_s), 4);
    // The set's table exists, with every item's column, so exports can select from it.
    subordinate.exec(u"select A0000, Z_ONE, Z_TWO, Z_NOTE from A79"_s);
    // One OS_TABLELINK row points at A79, and this first receive adds one SYS_DATARECEIVE_INFO
    // record.
    EXPECT_EQ(subordinate.count(u"select count(*) from OS_TABLELINK where TOTABLE='A79'"_s), 1);
    EXPECT_EQ(subordinate.count(u"select count(*) from SYS_DATARECEIVE_INFO"_s), 1);

    // Received again: one copy of every row, the code table emptied and filled again.
    const QString after = Snapshot(subordinate);
    ASSERT_TRUE(Receive(subordinate, package, kSubordinate)) << m_lastError.toStdString();
    // Only the five metadata lines are compared here. The sixth line, the receive count, goes from
    // 1 to 2, and the next checks test that directly.
    EXPECT_EQ(Snapshot(subordinate).section(u'\n', 0, 4), after.section(u'\n', 0, 4));
    EXPECT_EQ(subordinate.count(u"select count(*) from KZ91"_s), 2);
    EXPECT_EQ(subordinate.count(u"select count(*) from SYS_DATARECEIVE_INFO"_s), 2);

    // At the sender the same package keeps its own sets its own, and the model follows.
    const std::shared_ptr<TOpenStructure> model = TStructureDBManager(superior.db()).LoadStructure();
    // The in-memory model is set to otSuper first. That way the check below proves the receive put
    // it back to otSelf, rather than merely leaving it alone.
    model->FindTable(u"A79"_s)->OwnerType = otSuper;
    ASSERT_TRUE(Receive(superior, package, kSuperior, model.get())) << m_lastError.toStdString();
    EXPECT_EQ(superior.scalar(u"select OWNERTYPE from OS_TABLE where NAME='A79'"_s).toString(), u"otSelf"_s);
    EXPECT_EQ(model->FindTable(u"A79"_s)->OwnerType, otSelf);
}

TEST_F(DistributionTest, HostileConditionsAndBrokenPackagesChangeNothing)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection superior(u"disthsup"_s);
    ScratchConnection subordinate(u"disthsub"_s);
    ASSERT_TRUE(superior.ok() && subordinate.ok());
    DefineOwnSet(superior);
    const QString package = SendOwnSet(superior);
    TPackageInfo info;
    ASSERT_TRUE(TPackageHelper::ReadManifest(package, info));
    // The look-up string holds one condition per table, separated by '|'. The variable rest keeps
    // everything after the first condition, so each hostile case can swap or cut the list while
    // keeping the other conditions.
    const QString lookups = info.LookupString();
    const QString rest = lookups.section(u'|', 1);

    const std::shared_ptr<TOpenStructure> model = TStructureDBManager(subordinate.db()).LoadStructure();
    const QString before = Snapshot(subordinate);
    // The first case replaces the first condition with 1=1, and the second appends a statement to
    // it. The third keeps only the first three conditions and ends with a separator.
    const struct { const char *label; QString lookupString; } hostile[] = {
        {"1=1", u"1=1|"_s + rest},
        {"second statement", lookups.section(u'|', 0, 0) + u"; DROP TABLE A01|"_s + rest},
        {"too few conditions", lookups.section(u'|', 0, 2) + u'|'},
    };
    int n = 0;
    for (const auto &c : hostile) {
        // Using ++n gives each rewritten package its own file: hostile1.rar, hostile2.rar and
        // hostile3.rar.
        const QString changed = WithManifestValue(package, TPackageInfo::LookupStringItem, c.lookupString,
                                                  m_dir.filePath(u"hostile%1.rar"_s.arg(++n)));
        RecordingPrompter prompter;
        EXPECT_FALSE(Receive(subordinate, changed, kSubordinate, model.get(), Archiver(), &prompter)) << c.label;
        // The error must name an OS_ table, which ties the refusal to that table's condition.
        EXPECT_TRUE(m_lastError.contains(u"OS_"_s)) << c.label << ": " << m_lastError.toStdString();
        EXPECT_EQ(Snapshot(subordinate), before) << c.label;
    }
    // A table the distribution does not carry.
    const QString foreign = WithManifestValue(package, TPackageInfo::TableNamesItem,
                                              u"OS_CUSTOM_TABLE+PLATUSER"_s, m_dir.filePath(u"foreign.rar"_s));
    EXPECT_FALSE(Receive(subordinate, foreign, kSubordinate));
    EXPECT_EQ(Snapshot(subordinate), before);

    // A wrong password and a damaged archive.
    RecordingPrompter prompter;
    EXPECT_FALSE(Receive(subordinate, package, kSubordinate, model.get(), Archiver(u"wrong"_s), &prompter));
    EXPECT_EQ(Snapshot(subordinate), before);
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Every fifth byte from the middle up to 40 bytes before the end is XORed with 0x33. For a
    // 1000-byte file that is bytes 500, 505 and so on up to 955. The leading header and the last
    // 40 bytes stay as they were.
    for (qsizetype i = bytes.size() / 2; i < bytes.size() - 40; i += 5)
        bytes[i] = char(bytes[i] ^ 0x33);
    file.seek(0);
    file.write(bytes);
    file.close();
    EXPECT_FALSE(Receive(subordinate, package, kSubordinate, model.get()));
    EXPECT_EQ(Snapshot(subordinate), before);
    // The model passed to the failed receives gained no A79.
    EXPECT_EQ(model->FindTable(u"A79"_s), nullptr);
}

TEST_F(DistributionTest, NothingTickedOrNoPlaceIsRefusedBeforeAnyWork)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection superior(u"distnone"_s);
    ASSERT_TRUE(superior.ok());
    RecordingPrompter prompter;
    TSendArchitect sender(superior.db(), prompter);
    // An empty selection is refused first, then a selection with an empty path. Each sets its own
    // error text before any work starts.
    EXPECT_FALSE(sender.Send({}, kSuperior, u"x"_s, m_dir.filePath(u"x.rar"_s)));
    EXPECT_EQ(sender.ErrorText(), u"请先选择要下放信息集！"_s);
    EXPECT_FALSE(sender.Send({{u"PartyMember"_s, u"A79"_s}}, kSuperior, u"x"_s, QString()));
    EXPECT_EQ(sender.ErrorText(), u"请先选择保存位置！"_s);
}

} // namespace
