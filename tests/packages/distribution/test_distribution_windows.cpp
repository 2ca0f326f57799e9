// The two distribution windows on hand-made selections and packages (no database needed), and
// their pictures for the documentation on demand.

#include "tests/metadata/ModelBuilder.h"
#include "tests/support/FindControl.h"
#include "tests/support/Screenshots.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include "common/gui/TFastTreeView.h"
#include "metadata/CustomStructure.h"
#include "packages/distribution/SendArchitect.h"
#include "packages/gui/TfrmImportArchitect.h"
#include "packages/gui/TfrmSendArchitect.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Own sets A79 (members) and D79 (organisations), a standard set A01, all in use.
std::shared_ptr<TCustomStructure> Selection()
{
    // Each own set is added to the demo model's data kind with order 90 and marked otSelf.
    auto model = ModelBuilder::Demo();
    const auto own = [&](const QString &business, const QString &name, const QString &caption) {
        TDBTable *table = ModelBuilder::Table(*model->FindBusiness(business), name, 90);
        table->OwnerType = otSelf;
        table->Caption = caption;
        return table;
    };
    TDBTable *a79 = own(u"A"_s, u"A79"_s, u"党员自定义信息"_s);
    TDBTable *d79 = own(u"D"_s, u"D79"_s, u"组织自定义信息"_s);
    // Three data kinds are added. Applicants get no tables, members get A01 and A79, and
    // organisations get D79.
    auto selection = std::make_shared<TCustomStructure>(model);
    auto members = std::make_shared<TCustomBusiness>(DataKind::PartyMember, u"党员信息"_s);
    auto applicants = std::make_shared<TCustomBusiness>(DataKind::ApplyPartyMember, u"申请入党人信息"_s);
    auto orgs = std::make_shared<TCustomBusiness>(DataKind::PartyOrg, u"党组织信息"_s);
    selection->AddBusiness(members);
    selection->AddBusiness(applicants);
    selection->AddBusiness(orgs);
    members->AddTable(std::make_shared<TCustomDBTable>(*model->FindTable(u"A01"_s)));
    members->AddTable(std::make_shared<TCustomDBTable>(*a79));
    orgs->AddTable(std::make_shared<TCustomDBTable>(*d79));
    return selection;
}

TEST(DistributionWindows, SendTreeListsOwnSetsOrganisationsFirstAndProposesTheName)
{
    const auto selection = Selection();
    // SendableSets drops the applicants, who have no own set, and lists organisations before
    // members. It leaves A01 out because A01 is a standard set.
    const QList<TSendableSet> sets = SendableSets(*selection);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets.at(0).businessType, DataKind::PartyOrg);
    EXPECT_EQ(sets.at(1).businessType, DataKind::PartyMember);
    ASSERT_EQ(sets.at(1).tables.size(), 1); // A01 is the standard's, not the organisation's
    EXPECT_EQ(sets.at(1).tables.at(0).name, u"A79"_s);
    // From the code 001.002, only the last segment 002 enters the name. The date is written as
    // yyyy.MM.dd.
    EXPECT_EQ(ProposedArchitectName(u"X"_s, u"001.002"_s, QDate(2013, 3, 1)), u"X_002_信息体系结构_2013.03.01"_s);

    RecordingPrompter prompter;
    TfrmSendArchitect window(nullptr, selection, u"001.002"_s, u"X"_s, &prompter);
    EXPECT_EQ(window.windowTitle(), u"信息集下发"_s);
    auto *tree = (&FindControl<TFastTreeView>(window, "tvwTables"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"党组织信息"_s);
    // The window proposes that name for today's date with .rar added.
    EXPECT_EQ((&FindControl<QLineEdit>(window, "edtfilename"))->text(),
              u"X_002_信息体系结构_%1.rar"_s.arg(QDate::currentDate().toString(u"yyyy.MM.dd"_s)));

    // Ticking a data kind ticks its sets; nothing ticked is refused before any work.
    window.btnExportArchitectClick();
    EXPECT_EQ(prompter.texts().last(), u"请先选择要下放信息集！"_s);
    // Ticking a data kind ticks its child sets. A79 is the first child of the second top-level
    // node, which holds the members.
    EXPECT_TRUE(window.TickTable(DataKind::PartyMember));
    QTreeWidgetItem *a79 = tree->topLevelItem(1)->child(0);
    EXPECT_TRUE(tree->IsChecked(a79));
    // A click on the node's text toggles its tick.
    Q_EMIT tree->itemPressed(a79, 0);
    Q_EMIT tree->itemClicked(a79, 0);
    EXPECT_FALSE(tree->IsChecked(a79));
}

TEST(DistributionWindows, ReceiveListsOnlyDistributions)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(u"data"_s);
    QDir().mkpath(data);
    QFile file(data + u"/OS_TABLE.xml"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<xml/>");
    file.close();
    TManifestArchiver archiver;
    archiver.program = QStringLiteral(QZV_PROGRAM);
    archiver.password = u"p"_s;
    TPackageInfo info;
    info.SetOrgName(u"上级党委"_s);
    info.SetOrgCode(u"001"_s);
    // The first package carries a different data type, so the window must refuse it. The second
    // package uses ArchitectDataType.
    info.SetDataType(u"信息返还"_s);
    info.SetSendDate(u"2013.03.01"_s);
    info.SetTables({u"OS_TABLE"_s});
    const QString other = dir.filePath(u"other.rar"_s);
    ASSERT_TRUE(WriteManifestPackage(other, info, data, archiver, nullptr, nullptr));
    file.open(QIODevice::WriteOnly);
    file.write("<xml/>");
    file.close();
    info.SetDataType(ArchitectDataType());
    const QString sets = dir.filePath(u"sets.rar"_s);
    ASSERT_TRUE(WriteManifestPackage(sets, info, data, archiver, nullptr, nullptr));

    RecordingPrompter prompter;
    TfrmImportArchitect window(nullptr, &prompter);
    EXPECT_EQ(window.windowTitle(), u"信息集接收"_s);
    auto *list = (&FindControl<QTreeWidget>(window, "lstShowPackageInfo"));
    auto *ok = (&FindControl<QPushButton>(window, "btnOK"));
    ASSERT_TRUE(list && ok);
    // A refused package prompts, leaves the list empty and keeps OK disabled. A missing file is
    // refused as well.
    EXPECT_FALSE(window.ChooseFile(other));
    EXPECT_EQ(prompter.texts().last(), u"选择的不是信息体系结构信息包，请重新选择"_s);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(window.ChooseFile(dir.filePath(u"missing.rar"_s)));
    EXPECT_TRUE(window.ChooseFile(sets));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // Column 0 shows the organisation name and column 3 the send date.
    EXPECT_EQ(list->topLevelItem(0)->text(0), u"上级党委"_s);
    EXPECT_EQ(list->topLevelItem(0)->text(3), u"2013.03.01"_s);
    EXPECT_TRUE(ok->isEnabled());

    // Pictures are taken only when a screenshot folder is set.
    if (!Screenshots::Folder().isEmpty())
        Screenshots::Take(window, u"TfrmImportArchitect"_s);
}

TEST(DistributionWindows, Screenshots)
{
    REQUIRE_SCREENSHOT_FOLDER();
    RecordingPrompter prompter;
    TfrmSendArchitect window(nullptr, Selection(), u"001.002"_s, u"青石县委组织部"_s, &prompter);
    // TickTable also accepts a set's name, here A79, instead of a data kind.
    window.TickTable(u"A79"_s);
    Screenshots::Take(window, u"TfrmSendArchitect"_s);
}

} // namespace
