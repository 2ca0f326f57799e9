#pragma once

#include "tests/codes/CodeScratch.h"

#include <memory>

// One private copy of the loaded database for all the window tests of a run: copying it is the
// slow part, and each test works on code tables of its own, so they do not meet.
inline std::unique_ptr<CodeScratch> &SharedCodeScratchSlot()
{
    static std::unique_ptr<CodeScratch> scratch;
    return scratch;
}

inline CodeScratch &SharedCodeScratch()
{
    std::unique_ptr<CodeScratch> &scratch = SharedCodeScratchSlot();
    if (!scratch)
        scratch = std::make_unique<CodeScratch>(QStringLiteral("codes_gui"));
    return *scratch;
}

// The copy goes while the application and the driver are still there, not among the statics
// that outlive them.
class SharedCodeScratchCleanup final : public ::testing::Environment
{
public:
    void TearDown() override { SharedCodeScratchSlot().reset(); }
};
inline ::testing::Environment *const kSharedCodeScratchCleanup =
    ::testing::AddGlobalTestEnvironment(new SharedCodeScratchCleanup);

// A two-level code set: two grouping codes with chosen codes below them.
// CODE|SUP_CODE|CODE_ABR2|CODE_LEAF|ININO|INVALID|CODE_SPELLING
inline const QStringList kMemberKindRows = {
    QStringLiteral("1||党员类别|0|1|1|DYLB"),
    QStringLiteral("11|1|正式党员|1|2|1|ZSDY"),
    QStringLiteral("12|1|预备党员|1|3|1|YBDY"),
    QStringLiteral("2||其他人员|0|4|1|QTRY"),
    QStringLiteral("21|2|入党申请人|1|5|1|RDSQR"),
    QStringLiteral("22|2|入党积极分子|1|6|1|RDJJFZ"),
};
