/*
 * Runs one job at a time, on a thread made for that job. start() stores the job and resets the
 * cancel, progress and result state. runJob() runs the job on the new thread inside a
 * TWorkContext, and jobEnded(), queued back by QThread::finished, joins the thread, shows any
 * error and emits finished. The context lends the job the worker's progress sink, prompter and
 * cancel token, and opens a clone of the worker's database connection on the first request.
 */
#include "common/Worker.h"

#include "common/DatabaseError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <exception>

namespace {

// Each job's connection gets a name no other connection has.
QString newConnectionName()
{
    // Atomic because jobs of different workers may open connections on their own threads at once;
    // the first name ends in 1.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("MarrowfieldWorker-%1").arg(++counter);
}

} // namespace

TWorkContext::TWorkContext(TWorker &worker) : m_worker(worker) {}

TWorkContext::~TWorkContext()
{
    if (m_connectionName.isEmpty())
        return;
    // The job's queries are gone with the job; closing ends an open transaction unfinished,
    // which the server rolls back.
    QSqlDatabase::database(m_connectionName, false).close();
    // The temporary handle on the line above is already destroyed here, so removeDatabase finds no
    // copy of the connection still in use.
    QSqlDatabase::removeDatabase(m_connectionName);
}

IProgressSink &TWorkContext::progress()
{
    return m_worker.m_progress;
}

IPrompter &TWorkContext::prompter()
{
    return m_worker.m_jobPrompter;
}

bool TWorkContext::cancelled() const
{
    return m_worker.m_cancel.cancelled();
}

QSqlDatabase TWorkContext::database()
{
    // Later calls in the same job get the same connection back.
    if (!m_connectionName.isEmpty())
        return QSqlDatabase::database(m_connectionName, false);
    const QString source = m_worker.m_databaseSource;
    if (source.isEmpty() || !QSqlDatabase::contains(source))
        throw DatabaseError(QStringLiteral("no database connection to copy for this work: ")
                            + source);
    const QString name = newConnectionName();
    QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
    if (!db.open()) {
        const QString text = ErrorText(db.lastError());
        // The local handle is dropped before removal so that no copy of the failed connection is
        // still alive.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DatabaseError(text);
    }
    // The name is kept only after a successful open, so a failed attempt leaves the destructor
    // nothing to remove.
    m_connectionName = name;
    return db;
}

TWorker::TWorker(IPrompter &prompter, QObject *parent)
    : QObject(parent), m_prompter(prompter), m_progress(m_cancel), m_jobPrompter(prompter, *this)
{
}

TWorker::~TWorker()
{
    if (!m_thread)
        return;
    cancel();
    // Without this, the queued jobEnded could still reach a worker that is being destroyed.
    m_thread->disconnect(this);
    // The job may be waiting for an answer from this thread; answer it until it ends.
    while (!m_thread->wait(QDeadlineTimer(20)))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TWorker::setDatabase(const QString &connectionName)
{
    m_databaseSource = connectionName;
}

bool TWorker::start(TWorkJob job)
{
    // A second start while a job runs, or an empty function, is refused without touching any
    // state.
    if (m_running || !job)
        return false;
    m_job = std::move(job);
    m_cancel.reset();
    m_progress.restart();
    m_result = false;
    m_errorText.clear();
    m_running = true;
    m_thread.reset(QThread::create([this] { runJob(); }));
    // Queued, so jobEnded runs on the worker's own thread and not on the job thread that emits
    // finished.
    connect(m_thread.get(), &QThread::finished, this, &TWorker::jobEnded, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

bool TWorker::wait()
{
    if (!m_running)
        return m_result;
    QEventLoop loop;
    connect(this, &TWorker::finished, &loop, &QEventLoop::quit);
    // The nested loop ends only when jobEnded emits finished.
    loop.exec();
    return m_result;
}

bool TWorker::run(TWorkJob job)
{
    // && short-circuits: a refused start answers false without waiting on the job that is already
    // running.
    return start(std::move(job)) && wait();
}

void TWorker::cancel()
{
    m_cancel.cancel();
}

// On the worker thread.
void TWorker::runJob()
{
    bool result = false;
    QString error;
    {
        // The context is scoped so its connection is closed and removed before the result is
        // published.
        TWorkContext context(*this);
        try {
            result = m_job(context);
        } catch (const DatabaseError &e) {
            error = e.text();
        } catch (const std::exception &e) {
            // The exception's what() text is read in the local 8-bit encoding.
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("unknown error");
        }
    }
    m_result = result && error.isEmpty();
    m_errorText = error;
}

// Back on the worker's own thread.
void TWorker::jobEnded()
{
    // Joins the thread before it is destroyed; finished has already fired, so this returns almost
    // at once.
    m_thread->wait();
    m_thread.reset();
    m_job = nullptr;
    m_running = false;
    if (!m_errorText.isEmpty())
        m_prompter.ShowInfo(m_errorText);
    Q_EMIT finished(m_result);
}
