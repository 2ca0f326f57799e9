/*
 * Implements the add and extract commands of an archiver on libarchive, writing each output file
 * through a locked temporary file that is renamed into place only once complete. AddToArchive
 * matches the files, then streams the existing archive's surviving entries and the new files into
 * a fresh ZIP held in a PendingFile beside the archive. ExtractFromArchive reads ZIP or RAR
 * entries one at a time, strips their stored paths and writes each file through its own
 * PendingFile. Both first sweep the target folder of unlocked leftovers, and QzvReporter passes
 * every message through QzvPrintable.
 */
#include "tools/qzv/QzvArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/file.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Names in messages come from archives and folders made by others: a control character in one
// would move the cursor, clear the screen or start a fake line. They are shown as \xNN (UTF-8's
// C1 controls, 0xC2 0x80 to 0x9F, too), and "\" as "\\" so that the form stays readable.
std::string QzvPrintable(const std::string &text)
{
    // "\" is doubled before anything else is escaped. A name holding the literal text \x0a is then
    // shown as \\x0a, which stays distinct from a real newline, shown as \x0a.
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto hex = [&out](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // next is 0 at the end of the text, so a trailing lone 0xC2 is copied unchanged.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            hex(c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            hex(c);
            hex(next);
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

void QzvReporter::error(const std::string &text) const
{
    // In quiet mode every message is dropped; only the exit code tells the outcome.
    if (!m_quiet)
        std::cerr << "qzv: " << QzvPrintable(text) << '\n';
}

namespace {

// 64 KiB serves as both libarchive's read block and the copy buffer. copyEntries, addFile and
// ExtractFromArchive each hold a stack array of this size.
constexpr size_t kBlock = 65536;

// The deleters let the many early returns free libarchive objects without explicit clean-up.
struct ReadDeleter
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteDeleter
{
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryDeleter
{
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};
using Reader = std::unique_ptr<archive, ReadDeleter>;
using Writer = std::unique_ptr<archive, WriteDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

// Leftovers are recognised by this prefix followed by exactly the six characters that mkostemp
// puts in place of XXXXXX.
constexpr char kPendingPrefix[] = ".qzv-";

// A temporary file beside the final one, renamed over it once complete; removed otherwise. It
// is locked (flock) while its run lives, so an unlocked one is what a killed run left behind
// (RemoveLeftovers).
class PendingFile
{
public:
    explicit PendingFile(const fs::path &final)
        : m_final(final)
    {
        // Another run's clean-up may remove the file between its making and its locking; then
        // it has no name left, and another is made.
        for (int attempt = 0; attempt < 3 && m_fd < 0; ++attempt) {
            std::string pattern = (final.parent_path() / (std::string(kPendingPrefix) + "XXXXXX")).string();
            const int fd = mkostemp(pattern.data(), O_CLOEXEC);
            // When mkostemp fails, for example in a folder that cannot be written, ok() stays
            // false and no retry is made.
            if (fd < 0)
                return;
            struct stat info {};
            // A sweep by another run can unlink the file between mkostemp and flock. A link count
            // of 0 after locking means the name is gone, so this descriptor is dropped and a new
            // name is tried.
            if (flock(fd, LOCK_EX) == 0 && fstat(fd, &info) == 0 && info.st_nlink > 0) {
                m_fd = fd;
                m_temp = pattern;
            } else {
                ::close(fd);
            }
        }
    }
    // Unless commit succeeded, the temporary file is removed here. Any early return from
    // AddToArchive or ExtractFromArchive therefore discards the partial output and leaves the
    // final name untouched.
    ~PendingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temp.empty()) {
            std::error_code ignored;
            fs::remove(m_temp, ignored);
        }
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    int fd() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

    // Ordinary permissions (mkstemp makes the file private) and, when known, the time.
    bool commit(time_t modified = 0)
    {
        // The umask can only be read by setting it, so it is restored at once. With umask 022 the
        // file gets 0644.
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(m_fd, 0666 & ~mask) != 0)
            return false;
        // A time of 0 means unknown, and the file keeps its current time. UTIME_OMIT leaves the
        // access time alone while the modification time is set.
        if (modified > 0) {
            const timespec times[2] = {{0, UTIME_OMIT}, {modified, 0}};
            futimens(m_fd, times);
        }
        // The descriptor is closed before the rename and m_fd becomes -1 either way, so the
        // destructor never closes it twice. m_temp is still set, so a failure here still removes
        // the temporary file.
        if (::close(m_fd) != 0) {
            m_fd = -1;
            return false;
        }
        m_fd = -1;
        std::error_code ec;
        fs::rename(m_temp, m_final, ec);
        if (ec)
            return false;
        // Cleared so the destructor no longer touches the temporary name, which another run's
        // mkostemp could reuse.
        m_temp.clear();
        return true;
    }

private:
    fs::path m_final;
    fs::path m_temp;
    int m_fd = -1;
};

// Removes the temporary files of killed runs from a folder: those no live run holds locked.
void removeLeftovers(const fs::path &folder)
{
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Only regular files whose names have the exact pending shape are considered; symbolic
        // links are passed over.
        if (name.rfind(kPendingPrefix, 0) != 0 || name.size() != sizeof kPendingPrefix - 1 + 6
            || !entry.is_regular_file(ec) || entry.is_symlink(ec))
            continue;
        // O_NOFOLLOW keeps the lock attempt on the entry itself, never on what a link points to.
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The non-blocking lock succeeds only when no live PendingFile still holds its exclusive
        // lock, because a live one keeps it until close. Only such files are unlinked.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(entry.path().c_str());
        ::close(fd);
    }
}

// The classification rests on substrings of libarchive's error text, so the wording of that
// message decides between kBadPassword and kDamaged.
bool isPasswordError(archive *a)
{
    const char *text = archive_error_string(a);
    return text != nullptr
        && (std::string(text).find("assphrase") != std::string::npos
            || std::string(text).find("ncrypt") != std::string::npos);
}

std::string errorText(archive *a)
{
    const char *text = archive_error_string(a);
    return text != nullptr ? text : "unknown error";
}

// Returns null when the file cannot be opened as a ZIP or RAR archive. The passphrase is
// registered only when a password was given.
Reader openReader(const std::string &path, const std::optional<std::string> &password)
{
    Reader reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    if (password)
        archive_read_add_passphrase(reader.get(), password->c_str());
    if (archive_read_open_filename(reader.get(), path.c_str(), kBlock) != ARCHIVE_OK)
        return nullptr;
    return reader;
}

// The files a pattern selects: one named file, or the files of one folder whose names match
// the mask ("*" and "?", without regard to case as on Windows; "*.*" also takes names without
// a dot). Links and special files are not taken.
std::vector<fs::path> matchFiles(const std::string &pattern, const fs::path &archivePath)
{
    const fs::path path(pattern);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string mask = path.filename().string();
    std::vector<fs::path> found;
    std::error_code ec;
    const auto isArchive = [&](const fs::path &p) {
        std::error_code ignored;
        // equivalent compares the files themselves, so the archive being written is never added
        // into itself, even when the pattern names it by another path.
        return fs::exists(archivePath, ignored) && fs::equivalent(p, archivePath, ignored);
    };
    // Without wildcards the single named file is checked with symlink_status, so a link named
    // directly is not taken.
    if (mask.find_first_of("*?") == std::string::npos) {
        if (fs::is_regular_file(fs::symlink_status(path, ec)) && !isArchive(path))
            found.push_back(path);
        return found;
    }
    // "*" alone lets "*.*" match names without a dot, such as "README".
    if (mask == "*.*")
        mask = "*";
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec))
            continue;
        const std::string name = entry.path().filename().string();
        // FNM_PERIOD keeps "*" from matching a leading dot. Hidden files, including this program's
        // own .qzv- temporaries, are therefore never added.
        if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0
            && !isArchive(entry.path()))
            found.push_back(entry.path());
    }
    // The sort makes the order of entries in the archive independent of directory order.
    std::sort(found.begin(), found.end());
    return found;
}

// The name stored for an added file: its name alone (-ep), else its path as given without
// anything that would climb out of or above the folder it is extracted into.
std::string storedName(const fs::path &file, bool namesWithoutPaths)
{
    if (namesWithoutPaths)
        return file.filename().string();
    std::string name;
    // relative_path drops any root, and "." and ".." parts are skipped: "/etc/x" is stored as
    // "etc/x" and "../a/./b.txt" as "a/b.txt".
    for (const fs::path &part : file.relative_path()) {
        const std::string text = part.string();
        if (text.empty() || text == "." || text == "..")
            continue;
        name += (name.empty() ? "" : "/") + text;
    }
    return name;
}

// A C1 control character in UTF-8: 0xC2 followed by 0x80 to 0x9F.
bool hasC1Control(const std::string &name)
{
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const auto next = static_cast<unsigned char>(name[i + 1]);
        if (lead == 0xC2 && next >= 0x80 && next <= 0x9F)
            return true;
    }
    return false;
}

// Copies every entry not in replaced, headers and data, from the old archive to the new one. It
// returns kSuccess at the end of the archive and otherwise the first error's exit code.
int copyEntries(archive *from, archive *to, const std::set<std::string> &replaced,
                const QzvReporter &reporter)
{
    archive_entry *entry = nullptr;
    std::array<char, kBlock> block{};
    for (;;) {
        const int rc = archive_read_next_header(from, &entry);
        if (rc == ARCHIVE_EOF)
            return QzvExit::kSuccess;
        // Warnings are accepted; only results below ARCHIVE_WARN stop the copy.
        if (rc < ARCHIVE_WARN) {
            reporter.error("cannot read the existing archive: " + errorText(from));
            return isPasswordError(from) ? QzvExit::kBadPassword : QzvExit::kDamaged;
        }
        const char *name = archive_entry_pathname_utf8(entry);
        // Old entries bearing a name that is about to be added are dropped here, so each name
        // appears once, carrying the new data.
        if (name != nullptr && replaced.count(name) != 0)
            continue;
        if (archive_write_header(to, entry) != ARCHIVE_OK) {
            reporter.error("cannot write the archive: " + errorText(to));
            return QzvExit::kCreateError;
        }
        for (;;) {
            const la_ssize_t got = archive_read_data(from, block.data(), block.size());
            if (got == 0)
                break;
            if (got < 0) {
                reporter.error("cannot read the existing archive: " + errorText(from));
                return isPasswordError(from) ? QzvExit::kBadPassword : QzvExit::kDamaged;
            }
            if (archive_write_data(to, block.data(), size_t(got)) != got) {
                reporter.error("cannot write the archive: " + errorText(to));
                return QzvExit::kCreateError;
            }
        }
    }
}

// The size written into the header comes from fstat, and exactly that many bytes are read. Data a
// file gains afterwards is left out; a file that shrinks meanwhile ends in kOpenError.
int addFile(archive *to, const fs::path &file, const std::string &name, const QzvReporter &reporter)
{
    FILE *in = std::fopen(file.c_str(), "rb");
    struct stat info {};
    if (in == nullptr || fstat(fileno(in), &info) != 0) {
        if (in != nullptr)
            std::fclose(in);
        reporter.error("cannot open " + file.string());
        return QzvExit::kOpenError;
    }
    std::unique_ptr<FILE, int (*)(FILE *)> closer(in, &std::fclose);
    Entry entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    // Every added file is stored with 0644, whatever its permissions on disk.
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), info.st_size);
    archive_entry_set_mtime(entry.get(), info.st_mtime, 0);
    if (archive_write_header(to, entry.get()) != ARCHIVE_OK) {
        reporter.error("cannot write the archive: " + errorText(to));
        return QzvExit::kCreateError;
    }
    std::array<char, kBlock> block{};
    la_int64_t left = info.st_size;
    while (left > 0) {
        const size_t got = std::fread(block.data(), 1, std::min<size_t>(block.size(), size_t(left)), in);
        if (got == 0) {
            reporter.error("cannot read " + file.string());
            return QzvExit::kOpenError;
        }
        if (archive_write_data(to, block.data(), got) != la_ssize_t(got)) {
            reporter.error("cannot write the archive: " + errorText(to));
            return QzvExit::kCreateError;
        }
        left -= la_int64_t(got);
    }
    return QzvExit::kSuccess;
}

} // namespace

int AddToArchive(const QzvOptions &options, const QzvReporter &reporter)
{
    const fs::path archivePath(options.archive);
    // Files are matched before anything is written, so a pattern matching nothing leaves the
    // folder untouched.
    const std::vector<fs::path> files = matchFiles(options.target, archivePath);
    if (files.empty()) {
        reporter.error("no files to add: " + options.target);
        return QzvExit::kNoFiles;
    }
    // This set of stored names is what copyEntries uses to drop the old entries being replaced.
    std::set<std::string> names;
    for (const fs::path &file : files)
        names.insert(storedName(file, options.namesWithoutPaths));

    const fs::path folder = archivePath.has_parent_path() ? archivePath.parent_path() : ".";
    removeLeftovers(folder);
    // The temporary file sits in the archive's own folder, so the final rename stays on one
    // filesystem.
    PendingFile pending(folder / archivePath.filename());
    if (!pending.ok()) {
        reporter.error("cannot create " + options.archive);
        return QzvExit::kCreateError;
    }
    Writer writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    archive_write_set_format_option(writer.get(), "zip", "hdrcharset", "UTF-8");
    if (options.password) {
        if (archive_write_set_format_option(writer.get(), "zip", "encryption", "aes256") != ARCHIVE_OK
            || archive_write_set_passphrase(writer.get(), options.password->c_str()) != ARCHIVE_OK) {
            reporter.error("encryption is not available: " + errorText(writer.get()));
            return QzvExit::kFatal;
        }
    }
    // libarchive writes into the pending descriptor, and PendingFile closes it in commit.
    if (archive_write_open_fd(writer.get(), pending.fd()) != ARCHIVE_OK) {
        reporter.error("cannot create " + options.archive + ": " + errorText(writer.get()));
        return QzvExit::kCreateError;
    }

    std::error_code ec;
    // An existing archive is read with the same password. If it cannot be opened, the add stops
    // with kFatal and the pending file is discarded, so the old archive is left as it was.
    if (fs::exists(archivePath, ec)) {
        Reader existing = openReader(options.archive, options.password);
        if (!existing) {
            reporter.error("not an archive: " + options.archive);
            return QzvExit::kFatal;
        }
        if (const int rc = copyEntries(existing.get(), writer.get(), names, reporter); rc != 0)
            return rc;
    }
    for (const fs::path &file : files) {
        if (const int rc = addFile(writer.get(), file, storedName(file, options.namesWithoutPaths),
                                   reporter);
            rc != 0)
            return rc;
    }
    // archive_write_close must come first because it writes the rest of the ZIP to the descriptor;
    // committing before it would rename an incomplete archive into place.
    if (archive_write_close(writer.get()) != ARCHIVE_OK || !pending.commit()) {
        reporter.error("cannot write " + options.archive);
        return QzvExit::kCreateError;
    }

    int result = QzvExit::kSuccess;
    // Sources are deleted only after a successful commit, so a failed add never loses them. A file
    // that cannot be deleted lowers the result to kWarning.
    if (options.deleteAdded) {
        for (const fs::path &file : files) {
            if (!fs::remove(file, ec)) {
                reporter.error("cannot delete " + file.string());
                result = QzvExit::kWarning;
            }
        }
    }
    return result;
}

int ExtractFromArchive(const QzvOptions &options, const QzvReporter &reporter)
{
    std::error_code ec;
    // Checking the file first separates a missing archive (kOpenError) from an unreadable format
    // (kFatal).
    if (!fs::is_regular_file(options.archive, ec)) {
        reporter.error("cannot open " + options.archive);
        return QzvExit::kOpenError;
    }
    Reader reader = openReader(options.archive, options.password);
    if (!reader) {
        reporter.error("not an archive: " + options.archive);
        return QzvExit::kFatal;
    }
    const fs::path folder(options.target);
    // The error from create_directories is ignored; whether the folder exists afterwards decides.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        reporter.error("cannot create the folder " + options.target);
        return QzvExit::kCreateError;
    }
    removeLeftovers(folder);

    int result = QzvExit::kSuccess;
    int extracted = 0;
    int seen = 0;
    archive_entry *entry = nullptr;
    std::array<char, kBlock> block{};
    for (;;) {
        const int rc = archive_read_next_header(reader.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            reporter.error("damaged archive: " + errorText(reader.get()));
            return isPasswordError(reader.get()) ? QzvExit::kBadPassword : QzvExit::kDamaged;
        }
        // Directory entries are skipped and not counted in seen.
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        ++seen;
        const char *stored = archive_entry_pathname_utf8(entry);
        if (stored == nullptr)
            stored = archive_entry_pathname(entry);
        // The raw name is used when there is no UTF-8 form. Backslashes become slashes and only
        // the last part is kept: "..\\dir\\a.txt" yields "a.txt", while "dir/" yields "" and is
        // refused.
        std::string name = stored != nullptr ? stored : "";
        std::replace(name.begin(), name.end(), '\\', '/');
        name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
        // A name with control characters is no file name: it would clear a terminal or hide a
        // line break in a listing.
        const bool control = std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
        // A refused entry sets kFatal but extraction goes on with the next entry.
        if (name.empty() || name == "." || name == ".." || control || hasC1Control(name)) {
            reporter.error(std::string("refused entry '") + (stored ? stored : "") + "'");
            result = QzvExit::kFatal;
            continue;
        }
        // Links, devices and hard-link entries are skipped. std::max keeps an earlier kFatal (2)
        // from being lowered to kWarning (1).
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
            reporter.error("skipped " + name + ": not a plain file");
            result = std::max(result, QzvExit::kWarning);
            continue;
        }
        const fs::path target = folder / name;
        // symlink_status counts an existing link at the target as existing, without following it.
        // Without -o+ an existing name is skipped silently; with it, the rename replaces the link
        // itself, not the file it points to.
        if (fs::exists(fs::symlink_status(target, ec)) && !options.overwrite)
            continue;
        PendingFile pending(target);
        if (!pending.ok()) {
            reporter.error("cannot create " + target.string());
            return QzvExit::kCreateError;
        }
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), block.data(), block.size());
            if (got == 0)
                break;
            if (got < 0) {
                const bool password = isPasswordError(reader.get());
                reporter.error((password ? "wrong password for " : "damaged data in ") + name);
                return password ? QzvExit::kBadPassword : QzvExit::kDamaged;
            }
            // A short write counts as a failure, just as an error does.
            if (::write(pending.fd(), block.data(), size_t(got)) != got) {
                reporter.error("cannot write " + target.string());
                return QzvExit::kCreateError;
            }
        }
        // The stored time is applied only when the entry has one; 0 leaves the file's time as
        // written.
        if (!pending.commit(archive_entry_mtime_is_set(entry) ? archive_entry_mtime(entry) : 0)) {
            reporter.error("cannot write " + target.string());
            return QzvExit::kCreateError;
        }
        ++extracted;
    }
    // seen counts every non-directory entry, refused and skipped ones included. Only an archive
    // holding none of these gives kNoFiles.
    if (seen == 0) {
        reporter.error("no files to extract");
        return QzvExit::kNoFiles;
    }
    return result;
}
