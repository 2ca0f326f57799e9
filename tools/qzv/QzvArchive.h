#pragma once

#include "tools/qzv/QzvOptions.h"

#include <string>

// Exit codes, as the RAR program uses them, so that a caller reading them finds familiar values.
namespace QzvExit {
inline constexpr int kSuccess = 0;
inline constexpr int kWarning = 1;     // done, but something was skipped or left behind
inline constexpr int kFatal = 2;       // not an archive, or an entry refused
inline constexpr int kDamaged = 3;     // data does not check out
inline constexpr int kOpenError = 6;   // the archive or a file cannot be opened
inline constexpr int kUserError = 7;   // a faulty command line
inline constexpr int kCreateError = 9; // the archive or a file cannot be written
inline constexpr int kNoFiles = 10;    // nothing matched, nothing to extract
inline constexpr int kBadPassword = 11;
} // namespace QzvExit

// The text with control characters shown as \xNN and "\" as "\\", fit for one line of a terminal.
std::string QzvPrintable(const std::string &text);

// Messages go to stderr unless the options ask for silence; names in them are made printable.
class QzvReporter
{
public:
    explicit QzvReporter(bool quiet) : m_quiet(quiet) {}
    void error(const std::string &text) const;

private:
    bool m_quiet;
};

// Adds the matched files to a ZIP archive (AES-256 under the password when there is one). An
// existing archive keeps its other entries; an entry of the same name is replaced. The archive
// is replaced in one rename, so a failure leaves the old one as it was. Both commands first
// remove the temporary files a killed run left in the folder they write to.
int AddToArchive(const QzvOptions &options, const QzvReporter &reporter);

// Extracts every file of the archive into the folder, without the stored paths. Entries that
// are not plain files, or whose name would leave the folder or holds control characters, are
// refused; each file appears
// under its name only when it was read completely.
int ExtractFromArchive(const QzvOptions &options, const QzvReporter &reporter);
