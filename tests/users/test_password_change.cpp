/*
 * Tests TPasswordChange against scratch copies of the user table. Each case calls Change and
 * checks the returned TPasswordChangeResult, the one message the prompter got, and the stored
 * digest. Users that differ only in case, that have an empty password, or that have blanks at the
 * edges of their password are added first. This exercises both the exact-login lookup and the
 * comparison of the old password as typed. A second test makes the database update fail and
 * expects Failed together with the database's error text.
 */
#include "tests/users/UsersFixture.h"

#include "users/PasswordChange.h"
#include "users/PasswordRules.h"

#include "tests/support/doubles/RecordingPrompter.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// This returns the USERPWD of the user whose USERID matches exactly; it is compared with
// TMd5Digest::DigestText of a password.
QString StoredDigest(const ScratchConnection &scratch, const QString &login)
{
    return scratch.scalar(u"select USERPWD from PLATUSER where USERID = :id"_s, {{u"id"_s, login}}).toString();
}

} // namespace

TEST_F(UsersTest, PasswordChangeTouchesOnlyTheRightUserAndKeepsDigestsTypable)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"password-change"_s);
    ASSERT_TRUE(scratch.ok());
    AddUser(scratch, u"Bob"_s, u"same"_s, u"001.002"_s);
    AddUser(scratch, u"bob"_s, u"same"_s, u"001.002"_s);
    AddUser(scratch, u"blank"_s, u""_s, u"001.002"_s);
    AddUser(scratch, u"edgy"_s, u" old "_s, u"001.002"_s);

    using R = TPasswordChangeResult;
    struct Case
    {
        const char *label;
        QString user;
        QString oldPassword;
        QString newPassword;
        QString confirmation;
        R result;
        QString said;
    };
    // All cases share one database and run in order, so a Changed case alters what later cases
    // find; edgy and blank are each changed only after their refusals.
    const Case cases[] = {
        {"empty new", u"Bob"_s, u"same"_s, u"  "_s, u"  "_s, R::EmptyPassword, TPasswordChange::kEmptyMessage},
        {"blank at the end", u"Bob"_s, u"same"_s, u"new "_s, u"new "_s, R::BlankEdge, PasswordRules::kBlankEdgeMessage},
        {"blank at the start", u"Bob"_s, u"same"_s, u" new"_s, u" new"_s, R::BlankEdge, PasswordRules::kBlankEdgeMessage},
        {"confirmation differs", u"Bob"_s, u"same"_s, u"new"_s, u"new "_s, R::Mismatch, TPasswordChange::kMismatchMessage},
        {"old password trimmed is wrong", u"edgy"_s, u"old"_s, u"new"_s, u"new"_s, R::WrongOldPassword,
         TPasswordChange::kWrongOldMessage},
        {"old password as typed", u"edgy"_s, u" old "_s, u"new"_s, u"new"_s, R::Changed, TPasswordChange::kChangedMessage},
        {"empty old password when stored so", u"blank"_s, u""_s, u"new"_s, u"new"_s, R::Changed,
         TPasswordChange::kChangedMessage},
        {"capital letters in the stored name", u"Bob"_s, u"same"_s, u"bobs new"_s, u"bobs new"_s, R::Changed,
         TPasswordChange::kChangedMessage},
        {"a name in other case is someone else", u"BOB"_s, u"same"_s, u"x"_s, u"x"_s, R::WrongOldPassword,
         TPasswordChange::kWrongOldMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        RecordingPrompter prompter;
        const QString before = StoredDigest(scratch, c.user);
        EXPECT_EQ(TPasswordChange(scratch.db(), c.user, prompter).Change(c.oldPassword, c.newPassword, c.confirmation),
                  c.result);
        EXPECT_EQ(prompter.texts(), QStringList{c.said});
        // A refused change must leave the digest as it was; the check is skipped when the lookup
        // found nothing, as for BOB, who has no row.
        if (c.result == R::Changed) {
            EXPECT_EQ(StoredDigest(scratch, c.user), TMd5Digest::DigestText(c.newPassword));
        } else if (!before.isEmpty()) {
            EXPECT_EQ(StoredDigest(scratch, c.user), before);
        }
    }
    // bob differs from Bob only in case and had the same password, so Bob's change must not reach
    // him.
    EXPECT_EQ(StoredDigest(scratch, u"bob"_s), TMd5Digest::DigestText(u"same"_s)) << "bob keeps his password";
}

TEST_F(UsersTest, PasswordChangeReportsADatabaseErrorAsSuch)
{
    REQUIRE_TEST_DATABASE();
    ScratchConnection scratch(u"password-error"_s);
    ASSERT_TRUE(scratch.ok());
    // This trigger raises on every update of PLATUSER, so the store fails after all the input
    // checks have passed.
    scratch.exec(u"CREATE FUNCTION refuse_pwd() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "RAISE EXCEPTION 'password store refused'; END $$"_s);
    scratch.exec(u"CREATE TRIGGER refuse_pwd BEFORE UPDATE ON PLATUSER FOR EACH ROW EXECUTE FUNCTION refuse_pwd()"_s);
    RecordingPrompter prompter;
    EXPECT_EQ(TPasswordChange(scratch.db(), u"zhangsan"_s, prompter).Change(u"123456"_s, u"abc"_s, u"abc"_s),
              TPasswordChangeResult::Failed);
    ASSERT_EQ(prompter.texts().size(), 1);
    // The message starts with kFailedPrefix and carries the database's own error text.
    EXPECT_TRUE(prompter.last().text.startsWith(TPasswordChange::kFailedPrefix)) << prompter.last().text.toStdString();
    EXPECT_TRUE(prompter.last().text.contains(u"password store refused"_s));
}
