#pragma once

#include "common/CancelToken.h"
#include "common/ForwardingProgressSink.h"
#include "common/ForwardingPrompter.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class TWorker;

// The one way a long operation runs: on a worker thread of its own, so the window thread only
// shows it. The job reports through progress() and prompter(), polls cancelled() between its
// steps and does its database work on database(), a connection of its own (a Qt SQL connection
// belongs to the thread that opened it; the transaction of a receive or restore begins and ends
// there). Outside programs it starts are waited for with limits (common/CommandLine.h).
//
//     TWorker worker(prompter);
//     worker.setDatabase(QStringLiteral("ADOConParty"));
//     const bool ok = progressWindow.Run(worker, [&](TWorkContext &work) {
//         return UnpackArchive(path, folder, password, work.prompter(), &work.progress());
//     });
class TWorkContext
{
public:
    IProgressSink &progress();
    IPrompter &prompter();
    bool cancelled() const;

    // The job's own connection, made from the settings of the worker's database connection and
    // opened on the first call. It is closed and removed when the job ends; a transaction still
    // open then is rolled back by the server. Throws DatabaseError when it cannot be opened or
    // the worker was given no connection.
    QSqlDatabase database();

    TWorkContext(const TWorkContext &) = delete;
    TWorkContext &operator=(const TWorkContext &) = delete;

private:
    friend class TWorker;
    explicit TWorkContext(TWorker &worker);
    ~TWorkContext();

    TWorker &m_worker;
    QString m_connectionName;
};

// A job: true when its work was done. An exception that leaves it fails the job.
using TWorkJob = std::function<bool(TWorkContext &work)>;

// Runs one job at a time on a thread of its own. Lives on the window thread (or the main thread
// of the command-line companion), which must keep its events flowing while the job runs:
// through wait(), or its own event loop. Progress arrives as queued signals of progress();
// the job's messages and questions are shown by the given prompter on this thread.
class TWorker final : public QObject
{
    Q_OBJECT

public:
    explicit TWorker(IPrompter &prompter, QObject *parent = nullptr);
    // A job still running is cancelled and waited for.
    ~TWorker() override;

    // The connection whose settings the job's own connection copies (usually the shared one).
    void setDatabase(const QString &connectionName);

    // Starts the job; false, without starting it, while another job runs.
    bool start(TWorkJob job);
    // Waits for the job, keeping this thread's events flowing (progress, messages, a cancel
    // click), and answers its result. Immediately when no job runs.
    bool wait();
    // start, then wait.
    bool run(TWorkJob job);

    // Asks the running job to stop; it sees cancelled() at its next step.
    void cancel();
    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_cancel.cancelled(); }
    // The last job's result, and the text of the exception that ended it (empty when none).
    // That text has also been shown through the prompter.
    bool result() const { return m_result; }
    QString errorText() const { return m_errorText; }

    TForwardingProgressSink &progress() { return m_progress; }

Q_SIGNALS:
    // On this thread, once the job has ended and its connection is gone.
    void finished(bool ok);

private:
    friend class TWorkContext;
    void runJob();
    void jobEnded();

    IPrompter &m_prompter;
    TCancelToken m_cancel;
    TForwardingProgressSink m_progress;
    TForwardingPrompter m_jobPrompter;
    QString m_databaseSource;
    TWorkJob m_job;
    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
    bool m_result = false;
    QString m_errorText;
};
