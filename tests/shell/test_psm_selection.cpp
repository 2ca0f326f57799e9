/*
 * Tests TPSMSelection, which tracks the selected module and tells a face which pictures to load
 * and which button row to show. Each ModuleClick takes a module and the user's login, and returns
 * whether the selection changed. A refusal goes to the prompter and leaves the face untouched.
 * RecordingFace and RecordingPrompter capture those effects, and the tests compare them after each
 * click. The last test checks how picture paths are formed below the program folder.
 */
#include "tests/shell/ShellRecorders.h"

#include "tests/support/doubles/RecordingPrompter.h"

#include <gtest/gtest.h>

namespace {

// The refusal text for administrator-only modules.
const QString kAdminOnly = QStringLiteral("当前模块只有管理员可以进行维护");

} // namespace

TEST(PSMSelection, NothingIsSelectedAtStart)
{
    RecordingFace face;
    RecordingPrompter prompter;
    const TPSMSelection selection(face, prompter);
    EXPECT_FALSE(selection.Selected().has_value());
}

TEST(PSMSelection, AdministratorModulesRefuseEveryOtherUserAndLeaveTheSelection)
{
    // The stored identifier decides, with case: "Admin" and "ADMIN" are ordinary users.
    const struct
    {
        const char *userLog;
        bool administrator;
    } users[] = {{"admin", true}, {"Admin", false}, {"ADMIN", false}, {"zhangsan", false}, {"", false},
                 {"admin ", false}};
    for (const auto &user : users) {
        for (const TPSMModule module : {TPSMModule::SystemMaintenance, TPSMModule::Database}) {
            SCOPED_TRACE(std::string(user.userLog) + " / " + PSMModuleInfo(module).imageName);
            RecordingFace face;
            RecordingPrompter prompter;
            TPSMSelection selection(face, prompter);
            // User management is open to every user, so this first click succeeds and gives a
            // selection for a refusal to keep.
            ASSERT_TRUE(selection.ModuleClick(TPSMModule::UserManagement, QString::fromUtf8(user.userLog)));
            // Clearing the face keeps only the effects of the second click.
            face.loads.clear();
            face.shownRows.clear();

            // The result is true only for the exact login "admin". Trailing spaces, other case and
            // an empty login are all refused.
            EXPECT_EQ(selection.ModuleClick(module, QString::fromUtf8(user.userLog)), user.administrator);
            if (user.administrator) {
                EXPECT_TRUE(prompter.isEmpty());
                EXPECT_TRUE(selection.IsSelected(module));
                EXPECT_EQ(face.shownRows, QList<TPSMModule>{module});
            } else {
                ASSERT_EQ(prompter.entries().size(), 1);
                EXPECT_EQ(prompter.last().text, kAdminOnly);
                EXPECT_EQ(prompter.last().caption, QStringLiteral("提示"));
                // The user-management buttons stay shown and its picture stays selected.
                EXPECT_TRUE(selection.IsSelected(TPSMModule::UserManagement));
                EXPECT_TRUE(face.loads.isEmpty());
                EXPECT_TRUE(face.shownRows.isEmpty());
            }
        }
    }
}

TEST(PSMSelection, PicturesLoadOnlyWhenTheSelectionChanges)
{
    RecordingFace face;
    RecordingPrompter prompter;
    TPSMSelection selection(face, prompter);
    const QString admin = QStringLiteral("admin");

    EXPECT_TRUE(selection.ModuleClick(TPSMModule::DataPackages, admin));
    // Nothing was selected before, so only the new module's selected picture is loaded.
    EXPECT_EQ(face.loads, QStringList{QStringLiteral("Image14=Picture\\23.jpg")}); // none to restore

    // Clicking the selected module returns false and neither loads pictures nor shows its row
    // again.
    EXPECT_FALSE(selection.ModuleClick(TPSMModule::DataPackages, admin));
    EXPECT_EQ(face.loads.size(), 1) << "the selected module was loaded again";
    EXPECT_EQ(face.shownRows.size(), 1);

    EXPECT_TRUE(selection.ModuleClick(TPSMModule::Database, admin));
    // Order is the new module's selected picture first, then the old module's normal picture.
    EXPECT_EQ(face.loads, (QStringList{QStringLiteral("Image14=Picture\\23.jpg"), QStringLiteral("img4=Picture\\26.jpg"),
                                       QStringLiteral("Image14=Picture\\13.jpg")}));
    EXPECT_TRUE(selection.IsSelected(TPSMModule::Database));
    EXPECT_FALSE(selection.IsSelected(TPSMModule::DataPackages));
    EXPECT_EQ(face.shownRows, (QList<TPSMModule>{TPSMModule::DataPackages, TPSMModule::Database}));
    EXPECT_TRUE(prompter.isEmpty());
}

TEST(PSMModules, PicturePathsLieBelowTheProgramFolder)
{
    // The picture path is "Picture/" plus the file name, placed under the program folder.
    EXPECT_EQ(PSMPicturePath(QStringLiteral("/opt/m/"), PSMModuleInfo(TPSMModule::SystemMaintenance).selectedPicture),
              QStringLiteral("/opt/m/Picture/24.jpg"));
    // A folder given without a trailing slash still gets exactly one slash before Picture.
    EXPECT_EQ(PSMPicturePath(QStringLiteral("/opt/m"), kPSMBackgroundPicture),
              QStringLiteral("/opt/m/Picture/PSMMain.jpg"));
}
