#include "packages/format/archive/StagedTree.h"

#include "common/FolderFunctions.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

StagedTree::StepHook &stepHook()
{
    static StagedTree::StepHook hook;
    return hook;
}

// An open file descriptor, closed with its owner.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The names in a folder, without "." and "..".
std::vector<QByteArray> listNames(int dirFd)
{
    std::vector<QByteArray> names;
    const int copy = ::openat(dirFd, ".", kDirectoryFlags);
    if (copy < 0)
        return names;
    DIR *dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// A folder below root, each step opened without following a link: a folder swapped for a link
// fails here instead of leading elsewhere.
Fd openChain(int rootFd, const QList<QByteArray> &components)
{
    Fd current(::openat(rootFd, ".", kDirectoryFlags));
    for (const QByteArray &name : components) {
        if (!current.valid())
            break;
        current = Fd(::openat(current.get(), name.constData(), kDirectoryFlags));
    }
    return current;
}

// Removes a name below a folder, a folder with everything in it; links go as links.
void removeAt(int dirFd, const QByteArray &name)
{
    struct stat info {};
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(dirFd, name.constData(), 0);
        return;
    }
    const Fd sub(::openat(dirFd, name.constData(), kDirectoryFlags));
    if (sub.valid()) {
        for (const QByteArray &inner : listNames(sub.get()))
            removeAt(sub.get(), inner);
    }
    ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
}

// A new name beside the others in a folder, for a file or folder on its way in.
QByteArray temporaryName()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(".unpack-");
    for (int i = 0; i < 8; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

bool copyFileAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName)
{
    const Fd in(::openat(fromDir, fromName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid())
        return false;
    const Fd out(::openat(toDir, toName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid())
        return false;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), block, sizeof block);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), block + done, size_t(got - done));
            if (put <= 0)
                return false;
            done += put;
        }
    }
    // A full disk may only show when the data is flushed.
    return ::fsync(out.get()) == 0;
}

bool copyTreeAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName)
{
    struct stat info {};
    if (::fstatat(fromDir, fromName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISREG(info.st_mode))
        return copyFileAt(fromDir, fromName, toDir, toName);
    if (!S_ISDIR(info.st_mode) || ::mkdirat(toDir, toName.constData(), 0777) != 0)
        return false;
    const Fd from(::openat(fromDir, fromName.constData(), kDirectoryFlags));
    const Fd to(::openat(toDir, toName.constData(), kDirectoryFlags));
    if (!from.valid() || !to.valid())
        return false;
    for (const QByteArray &name : listNames(from.get())) {
        if (!copyTreeAt(from.get(), name, to.get(), name))
            return false;
    }
    return true;
}

// Folders "prefix*" in the folder that no live run holds: what killed runs left behind.
void removeLeftovers(const QString &folder, const QString &prefix)
{
    const QStringList names = QDir(folder).entryList(
        {prefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        const Fd fd(::open(encoded(path).constData(), kDirectoryFlags));
        if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            DeleteFolder(path);
    }
}

// One folder of the tree and what moves into it.
struct Step
{
    enum Kind { Exchange, Move };
    Kind kind;
    QByteArray name;       // in the destination folder
    QByteArray sourceName; // where it waits: in the private folder, or a temporary name beside
    bool sourceBeside;     //   its target when it was copied to another file system
};

struct Group
{
    QList<QByteArray> folder; // below the destination (and the private folder alike)
    std::vector<Step> steps;
};

QString describe(const QList<QByteArray> &folder, const QByteArray &name = {})
{
    QList<QByteArray> parts = folder;
    if (!name.isEmpty())
        parts.append(name);
    QStringList text;
    for (const QByteArray &part : parts)
        text.append(QFile::decodeName(part));
    return text.join(u'/');
}

class Move
{
public:
    Move(int stagingFd, int destFd) : m_staging(stagingFd), m_dest(destFd) {}

    ~Move()
    {
        // Temporary copies on other file systems: after a move they hold the old files, after
        // a failure the new ones; neither stays.
        for (const auto &[folder, name] : m_beside) {
            const Fd dir = openChain(m_dest, folder);
            if (dir.valid())
                removeAt(dir.get(), name);
        }
    }

    std::optional<QString> run()
    {
        if (auto failed = plan(m_staging, m_dest, {}))
            return failed;
        if (auto failed = commit()) {
            undo();
            return failed;
        }
        return std::nullopt;
    }

private:
    // Nothing in the destination changes here, apart from temporary names on other file
    // systems.
    std::optional<QString> plan(int stagingDir, int destDir, const QList<QByteArray> &folder)
    {
        struct stat stagingInfo {};
        struct stat destInfo {};
        if (::fstat(stagingDir, &stagingInfo) != 0 || ::fstat(destDir, &destInfo) != 0)
            return describe(folder);
        const bool otherFileSystem = stagingInfo.st_dev != destInfo.st_dev;
        Group group{folder, {}};
        std::vector<QByteArray> subFolders;
        for (const QByteArray &name : listNames(stagingDir)) {
            struct stat staged {};
            struct stat present {};
            if (::fstatat(stagingDir, name.constData(), &staged, AT_SYMLINK_NOFOLLOW) != 0)
                return describe(folder, name);
            const bool exists = ::fstatat(destDir, name.constData(), &present, AT_SYMLINK_NOFOLLOW) == 0;
            if (!exists && errno != ENOENT)
                return describe(folder, name);
            const bool stagedFolder = S_ISDIR(staged.st_mode);
            if (exists && S_ISDIR(present.st_mode) && stagedFolder) {
                subFolders.push_back(name);
                continue;
            }
            // A file or link where a folder goes, or a folder where a file goes.
            if (exists && (stagedFolder || S_ISDIR(present.st_mode)))
                return describe(folder, name);
            Step step{exists ? Step::Exchange : Step::Move, name, name, false};
            if (otherFileSystem) {
                step.sourceName = temporaryName();
                step.sourceBeside = true;
                m_beside.emplace_back(folder, step.sourceName);
                if (!copyTreeAt(stagingDir, name, destDir, step.sourceName))
                    return describe(folder, name);
            }
            group.steps.push_back(step);
        }
        if (!group.steps.empty()) {
            if (::faccessat(destDir, ".", W_OK | X_OK, AT_EACCESS) != 0)
                return describe(folder);
            m_groups.push_back(std::move(group));
        }
        for (const QByteArray &name : subFolders) {
            const Fd stagingSub(::openat(stagingDir, name.constData(), kDirectoryFlags));
            const Fd destSub(::openat(destDir, name.constData(), kDirectoryFlags));
            QList<QByteArray> sub = folder;
            sub.append(name);
            if (!stagingSub.valid() || !destSub.valid())
                return describe(sub);
            if (auto failed = plan(stagingSub.get(), destSub.get(), sub))
                return failed;
        }
        return std::nullopt;
    }

    struct Done
    {
        const Group *group;
        const Step *step;
        bool undoable;
    };

    std::optional<QString> commit()
    {
        int counter = 0;
        for (const Group &group : m_groups) {
            // Opened afresh, link by link: what was checked above may have changed since.
            const Fd stagingDir = openChain(m_staging, group.folder);
            const Fd destDir = openChain(m_dest, group.folder);
            if (!stagingDir.valid() || !destDir.valid())
                return describe(group.folder);
            for (const Step &step : group.steps) {
                const StagedTree::StepHook &hook = stepHook();
                if (hook && !hook(counter++))
                    return describe(group.folder, step.name);
                const int sourceDir = step.sourceBeside ? destDir.get() : stagingDir.get();
                const unsigned flags = step.kind == Step::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
                if (::renameat2(sourceDir, step.sourceName.constData(), destDir.get(),
                                step.name.constData(), flags)
                    == 0) {
                    m_done.push_back({&group, &step, true});
                    continue;
                }
                // A file system without exchange: the replacement is complete and takes the old
                // file's place in one rename, but cannot be taken back.
                if (errno != EINVAL || step.kind != Step::Exchange
                    || ::renameat(sourceDir, step.sourceName.constData(), destDir.get(),
                                  step.name.constData())
                        != 0)
                    return describe(group.folder, step.name);
                m_done.push_back({&group, &step, false});
            }
        }
        return std::nullopt;
    }

    void undo()
    {
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
            if (!it->undoable)
                continue;
            const Fd stagingDir = openChain(m_staging, it->group->folder);
            const Fd destDir = openChain(m_dest, it->group->folder);
            if (!stagingDir.valid() || !destDir.valid())
                continue;
            const Step &step = *it->step;
            const int sourceDir = step.sourceBeside ? destDir.get() : stagingDir.get();
            if (step.kind == Step::Exchange)
                ::renameat2(sourceDir, step.sourceName.constData(), destDir.get(),
                            step.name.constData(), RENAME_EXCHANGE);
            else
                ::renameat(destDir.get(), step.name.constData(), sourceDir,
                           step.sourceName.constData());
        }
    }

    int m_staging;
    int m_dest;
    std::vector<Group> m_groups;
    std::vector<Done> m_done;
    std::vector<std::pair<QList<QByteArray>, QByteArray>> m_beside;
};

} // namespace

void StagedTree::setStepHook(StepHook hook)
{
    stepHook() = std::move(hook);
}

StagedTree::StagedTree(QString destination, QString path, int lockFd)
    : m_destination(std::move(destination)), m_path(std::move(path)), m_lockFd(lockFd)
{
}

StagedTree::~StagedTree()
{
    if (!m_moved)
        DeleteFolder(m_path);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

std::unique_ptr<StagedTree> StagedTree::create(const QString &destination)
{
    const QFileInfo info(destination);
    const QString dest = info.absoluteFilePath();
    const QString parent = info.absolutePath();
    const QString besidePrefix = u'.' + info.fileName() + QStringLiteral(".unpack-");
    const QString insidePrefix = QStringLiteral(".unpack-");
    QDir().mkpath(parent);
    removeLeftovers(parent, besidePrefix);
    removeLeftovers(dest, insidePrefix);

    const auto makeLocked = [&](const QString &folder, const QString &prefix) -> std::unique_ptr<StagedTree> {
        // A cleaner of another run may take a folder in the moment between its making and its
        // locking; then it is gone (no links left) and another is made.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QByteArray pattern = encoded(folder + u'/' + prefix + QStringLiteral("XXXXXX"));
            if (::mkdtemp(pattern.data()) == nullptr)
                return nullptr;
            Fd fd(::open(pattern.constData(), kDirectoryFlags));
            struct stat state {};
            if (fd.valid() && ::flock(fd.get(), LOCK_EX) == 0 && ::fstat(fd.get(), &state) == 0
                && state.st_nlink > 0)
                return std::unique_ptr<StagedTree>(
                    new StagedTree(dest, QFile::decodeName(pattern), fd.release()));
        }
        return nullptr;
    };
    if (auto beside = makeLocked(parent, besidePrefix))
        return beside;
    QDir().mkpath(dest);
    return makeLocked(dest, insidePrefix);
}

std::optional<QString> StagedTree::moveInto()
{
    const QFileInfo destInfo(m_destination);
    const QByteArray dest = encoded(m_destination);
    struct stat state {};
    if (::lstat(dest.constData(), &state) != 0 && errno == ENOENT) {
        // Nothing there yet: the whole tree arrives in one rename, or not at all.
        const Fd parent(::open(encoded(destInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const StepHook &hook = stepHook();
        if (!parent.valid() || ::fchmod(m_lockFd, 0777 & ~mask) != 0 || (hook && !hook(0)))
            return QString();
        const QByteArray stagingName = encoded(QFileInfo(m_path).fileName());
        if (::renameat2(parent.get(), stagingName.constData(), parent.get(),
                        encoded(destInfo.fileName()).constData(), RENAME_NOREPLACE)
            == 0) {
            m_moved = true;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return QString();
        ::fchmod(m_lockFd, 0700);
    }
    // The destination itself may be a link to a folder: the caller chose it.
    const Fd destFd(::open(dest.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!destFd.valid())
        return QString();
    return Move(m_lockFd, destFd.get()).run();
}
