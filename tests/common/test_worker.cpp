// Long work on a worker thread: its progress and questions reach the thread that started it,
// a cancel reaches the job, an error is reported, and the job's database work runs on a
// connection and in a transaction of its own.

#include "common/DatabaseError.h"
#include "common/Worker.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Records on which thread every message and question arrived.
class ThreadNotingPrompter final : public IPrompter
{
public:
    using IPrompter::AskConfirm;
    using IPrompter::ShowInfo;
    // Each override records the calling thread before passing the call to recorder, so a test can
    // check that questions asked on the job's thread are answered on the starting thread.
    void ShowInfo(const QString &text, const QString &caption) override
    {
        threads << QThread::currentThread();
        recorder.ShowInfo(text, caption);
    }
    bool AskConfirm(const QString &text, bool yesNo, const QString &caption) override
    {
        threads << QThread::currentThread();
        // onQuestion runs before the answer is given, while the job is still waiting, which lets
        // the database test look at the shared connection mid-transaction.
        if (onQuestion)
            onQuestion();
        return recorder.AskConfirm(text, yesNo, caption);
    }
    void ShowText(const QString &text) override
    {
        threads << QThread::currentThread();
        recorder.ShowText(text);
    }

    // Holds the queued answers and the texts shown; the test reads both once the job is over.
    RecordingPrompter recorder;
    // One entry per message or question, in arrival order.
    QList<QThread *> threads;
    // Empty unless a test sets it; it is called on every AskConfirm.
    std::function<void()> onQuestion;
};

TEST(TWorker, RunsTheJobOnItsOwnThreadAndBringsEverythingItSaysBack)
{
    ThreadNotingPrompter prompter;
    // Answers are queued in order: the first question gets true, the second false.
    prompter.recorder.setNextAnswer(true);
    prompter.recorder.setNextAnswer(false);
    TWorker worker(prompter);

    QList<int> values;
    QStringList texts;
    QList<QThread *> progressThreads;
    // With worker as the context object, the lambda runs on worker's thread, which is this test
    // thread, so progressThreads can show where each signal was delivered.
    QObject::connect(&worker.progress(), &TForwardingProgressSink::valueChanged, &worker,
                     [&](int value) {
                         values << value;
                         progressThreads << QThread::currentThread();
                     });
    QObject::connect(&worker.progress(), &TForwardingProgressSink::textChanged, &worker,
                     [&](const QString &text) { texts << text; });
    int finishedCount = 0;
    QObject::connect(&worker, &TWorker::finished, &worker, [&] { ++finishedCount; });

    QThread *jobThread = nullptr;
    QList<bool> answers;
    // start returns at once; the job runs on another thread, which jobThread records.
    ASSERT_TRUE(worker.start([&](TWorkContext &work) {
        jobThread = QThread::currentThread();
        work.progress().setText(QStringLiteral("正在导出数据..."));
        for (int value : {0, 1, 1, 2, 3}) // the repeated value is sent once
            work.progress().setValue(value);
        answers << work.prompter().AskConfirm(QStringLiteral("继续吗？"));
        answers << work.prompter().AskConfirm(QStringLiteral("还继续吗？"), false);
        work.prompter().ShowInfo(QStringLiteral("操作完成！"));
        return true;
    }));
    EXPECT_TRUE(worker.isRunning());
    // A second start while the first job runs is refused and the running job carries on.
    EXPECT_FALSE(worker.start([](TWorkContext &) { return true; })) << "one job at a time";
    // By the time wait returns, the queued progress values and prompts have been delivered on this
    // thread, as the checks below require.
    EXPECT_TRUE(worker.wait());

    EXPECT_FALSE(worker.isRunning());
    EXPECT_EQ(finishedCount, 1);
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(texts, QStringList{QStringLiteral("正在导出数据...")});
    // Four values, so one entry per value that was sent, each delivered on the test thread.
    EXPECT_EQ(progressThreads, QList<QThread *>(4, QThread::currentThread()));
    EXPECT_EQ(answers, (QList<bool>{true, false}));
    EXPECT_EQ(prompter.recorder.texts(),
              (QStringList{QStringLiteral("继续吗？"), QStringLiteral("还继续吗？"),
                           QStringLiteral("操作完成！")}));
    // Two questions and one message, all asked on the job's thread and all arriving on this one.
    EXPECT_EQ(prompter.threads, QList<QThread *>(3, QThread::currentThread()));
    EXPECT_TRUE(worker.errorText().isEmpty());
}

TEST(TWorker, ACancelFromTheStartingThreadReachesTheJob)
{
    RecordingPrompter prompter;
    TWorker worker(prompter);
    // The user cancels once the work is seen to run.
    QObject::connect(&worker.progress(), &TForwardingProgressSink::valueChanged, &worker,
                     [&](int value) {
                         // The cancel is called from this thread, while the job polls for it on
                         // its own thread.
                         if (value == 1)
                             worker.cancel();
                     });
    int steps = 0;
    // run blocks until the job ends and gives back the job's result.
    const bool done = worker.run([&](TWorkContext &work) {
        // Gives up long after any cancel could have arrived, so a lost cancel fails the test
        // instead of hanging it.
        for (steps = 1; steps < 100000; ++steps) {
            if (work.cancelled())
                return false;
            work.progress().setValue(steps);
            QThread::msleep(1);
        }
        return true;
    });
    // The job returned false because it saw the cancel.
    EXPECT_FALSE(done);
    EXPECT_TRUE(worker.wasCancelled());
    EXPECT_LT(steps, 100000);
    EXPECT_TRUE(prompter.isEmpty()) << "a cancel is no error";

    // The next job starts afresh.
    EXPECT_TRUE(worker.run([](TWorkContext &work) { return !work.cancelled(); }));
    // The new run clears the earlier cancel.
    EXPECT_FALSE(worker.wasCancelled());
}

TEST(TWorker, AnErrorThatEndsTheJobIsToldAndFailsIt)
{
    const struct
    {
        const char *label;
        TWorkJob job;
        QString text;
    } cases[] = {
        {"database error",
         [](TWorkContext &) -> bool { throw DatabaseError(QStringLiteral("relation \"x\" does not exist")); },
         QStringLiteral("relation \"x\" does not exist")},
        {"other exception", [](TWorkContext &) -> bool { throw std::runtime_error("disk full"); },
         QStringLiteral("disk full")},
        {"no connection to copy",
         [](TWorkContext &work) { return work.database().isOpen(); },
         QStringLiteral("no database connection to copy for this work: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        RecordingPrompter prompter;
        TWorker worker(prompter);
        // The failure makes run return false, keeps the text in errorText, and shows it exactly
        // once through the prompter.
        EXPECT_FALSE(worker.run(c.job));
        EXPECT_EQ(worker.errorText(), c.text);
        EXPECT_EQ(prompter.texts(), QStringList{c.text});
    }
}

TEST(TWorker, GoingAwayWhileTheJobAsksAnswersItInsteadOfHanging)
{
    // The prompter is built with true, and the question below is expected to come back true even
    // though no one waits for it.
    RecordingPrompter prompter(true);
    bool answer = false;
    bool cancelledAfterwards = false;
    {
        TWorker worker(prompter);
        ASSERT_TRUE(worker.start([&](TWorkContext &work) {
            answer = work.prompter().AskConfirm(QStringLiteral("继续吗？"));
            cancelledAfterwards = work.cancelled();
            return true;
        }));
    }
    EXPECT_TRUE(answer);
    EXPECT_TRUE(cancelledAfterwards);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("继续吗？")});
}

class TWorkerDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test of this fixture needs a test database.
        REQUIRE_TEST_DATABASE();
        // A scratch database of its own keeps the CREATE TABLE below away from other suites.
        m_scratch = std::make_unique<TestDatabase::Scratch>(QStringLiteral("worker"));
        ASSERT_TRUE(m_scratch->ok());
        // The shared connection under kShared is what the worker is told to copy.
        m_db = TestDatabase::open(kShared, m_scratch->name());
        ASSERT_TRUE(m_db.isOpen());
    }
    void TearDown() override
    {
        // The connection is closed and the handle released before removeDatabase, which in Qt
        // warns when a QSqlDatabase still refers to the connection; the scratch database goes
        // last, after nothing uses it.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(kShared);
        m_scratch.reset();
    }

    // The server process id of the connection's session, or an empty string when the query fails.
    QString backendPid(const QSqlDatabase &db) const
    {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next()
            ? query.value(0).toString()
            : QString();
    }
    // WORKER_PROBE only exists for m_db once a job's CREATE TABLE is committed; before that the
    // SELECT fails and this returns false.
    bool probeVisible() const
    {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM WORKER_PROBE")) && query.next();
    }

    const QString kShared = QStringLiteral("worker-shared");
    std::unique_ptr<TestDatabase::Scratch> m_scratch;
    QSqlDatabase m_db;
};

TEST_F(TWorkerDatabase, TheJobWorksOnAConnectionAndTransactionOfItsOwn)
{
    ThreadNotingPrompter prompter;
    // Every question gets true, so the answer never decides what a job does.
    prompter.recorder.setDefaultAnswer(true);
    // While the job waits for an answer, its transaction is open: nothing shows on the shared
    // connection yet.
    QList<bool> visibleWhileAsked;
    // Each question records whether the probe table is visible on the shared connection at that
    // moment.
    prompter.onQuestion = [&] { visibleWhileAsked << probeVisible(); };
    TWorker worker(prompter);
    // The worker copies the connection named kShared for each job.
    worker.setDatabase(kShared);

    QString jobPid;
    QString jobConnection;
    const auto job = [&](bool commit) {
        // commit is captured by value because the returned job outlives this call; the results are
        // written by reference into the test's variables.
        return [&, commit](TWorkContext &work) {
            QSqlDatabase db = work.database();
            jobConnection = db.connectionName();
            jobPid = backendPid(db);
            QSqlQuery query(db);
            // A failed BEGIN or CREATE throws DatabaseError, which the worker reports like the
            // error test shows.
            if (!db.transaction()
                || !query.exec(QStringLiteral("CREATE TABLE WORKER_PROBE (N INTEGER)")))
                throw DatabaseError(ErrorText(query.lastError()));
            work.prompter().AskConfirm(QStringLiteral("提交吗？"));
            return commit ? db.commit() : true; // without a commit the work is rolled back
        };
    };

    // The first run leaves its transaction open, so the work must be rolled back when the job's
    // connection goes.
    ASSERT_TRUE(worker.run(job(false))) << worker.errorText().toStdString();
    EXPECT_NE(jobConnection, kShared);
    EXPECT_FALSE(jobPid.isEmpty());
    EXPECT_NE(jobPid, backendPid(m_db)) << "a server session of its own";
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(jobConnection)) << "removed at the end";
    EXPECT_FALSE(probeVisible()) << "an unfinished transaction is rolled back";

    // Because the first run was rolled back, the same CREATE TABLE succeeds again and is committed
    // this time.
    ASSERT_TRUE(worker.run(job(true))) << worker.errorText().toStdString();
    EXPECT_TRUE(probeVisible());
    // One question per run, and neither saw the table on the shared connection.
    EXPECT_EQ(visibleWhileAsked, (QList<bool>{false, false}));
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(jobConnection));
}

} // namespace
