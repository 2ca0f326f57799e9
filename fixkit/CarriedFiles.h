#pragma once

#include <QString>

// The files the fix-up tool carries inside itself (Qt resources below ":/fixkit/carried",
// linked into the program) or, for tests, in a folder standing in for them. Names are
// compared without regard to case.
class TCarriedFiles
{
public:
    static inline const QString kResourceRoot = QStringLiteral(":/fixkit/carried");

    explicit TCarriedFiles(QString root = kResourceRoot);

    // The path to open the carried file at; empty when it is not carried.
    QString path(const QString &name) const;

private:
    QString m_root;
};

// Puts the bytes of the file at source in place of target: written to a new temporary file in
// the target's folder, flushed to disk and renamed over the target, so that a write that fails
// half-way (a full disk, a killed process) leaves the old file as it was and no truncated one.
// The new file keeps the old one's mode; a new file gets newMode. A target that already holds
// exactly these bytes is left alone. On failure answers false with the reason in *error.
bool ReplaceFileWith(const QString &source, const QString &target, int newMode, QString *error);
