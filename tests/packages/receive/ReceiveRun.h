/*
 * Runs the ordinary package receive for tests the way the receive window does. ChooseArchive opens
 * an archive with the password read from the test ini file. ReceiveArchive hands the chosen
 * package to TPackageReceive. Request fills in the request that run needs.
 */
#pragma once

#include "packages/format/archive/FileCompress.h"
#include "packages/receive/ChosenPackage.h"
#include "packages/receive/PackageChecks.h"
#include "packages/receive/PackageReceive.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"

#include <memory>

// Unpacks and reads a test archive as the receive window does.
inline std::unique_ptr<TChosenPackage> ChooseArchive(const QString &archive, IPrompter &prompter)
{
    return TChosenPackage::Open(archive, ArchivePassword(TestDatabase::iniPath()), TestDatabase::iniPath(),
                                prompter, nullptr);
}

// Chooses and receives an archive; the outcome, with what was said in 'prompter'.
inline TReceiveOutcome ReceiveArchive(const QString &archive, const QSqlDatabase &db, const TReceiveRequest &request,
                                      RecordingPrompter &prompter, IProgressSink &progress,
                                      TReceiveReport *report = nullptr)
{
    const auto package = ChooseArchive(archive, prompter);
    // An archive that cannot be chosen gives Failed, and no receive is run.
    if (!package)
        return TReceiveOutcome::Failed;
    TPackageReceive receive(prompter, progress);
    return receive.Run(*package, db, request, report);
}

// The user is always admin; the photo root is empty and check-only is off unless the caller passes
// them.
inline TReceiveRequest Request(const QString &loginOrg, const QString &photoRoot = QString(), bool checkOnly = false)
{
    TReceiveRequest request;
    request.LoginUserId = QStringLiteral("admin");
    request.LoginOrgCode = loginOrg;
    request.PhotoRoot = photoRoot;
    request.CheckOnly = checkOnly;
    return request;
}
