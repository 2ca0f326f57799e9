/*
 * Provides a test fixture that writes a statistics.ini for the test server and starts a TDMComPty
 * data module from it. The module gets the fixture's recording prompter and a progress sink that
 * forwards into a recorder the test can read. Tests may call start again with another ini to make
 * a fresh module.
 */
#pragma once

#include "tests/support/TestSettings.h"
#include "tests/support/doubles/RecordingProgressSink.h"
#include "tests/support/doubles/RecordingPrompter.h"
#include "tests/support/TestDatabase.h"
#include "common/uDMMain.h"
#include "common/uSystemInfo.h"

#include <QTemporaryDir>

#include <memory>

// Hands the data module a progress window that reports into a recorder the test keeps.
class ForwardingSink final : public IProgressSink
{
public:
    // Holds only a reference, so the recorder must outlive the sink; in the fixture it is the
    // m_progress member.
    explicit ForwardingSink(RecordingProgressSink &target) : m_target(target) {}
    void setText(const QString &text) override { m_target.setText(text); }
    void setRange(int minimum, int maximum) override { m_target.setRange(minimum, maximum); }
    void setValue(int value) override { m_target.setValue(value); }
    void processEvents() override { m_target.processEvents(); }

private:
    RecordingProgressSink &m_target;
};

// A data module connected through a statistics.ini written for the test server.
class DataModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a test database no module is made and m_dataModule stays null, so tests must
        // check REQUIRE_TEST_DATABASE before touching it.
        if (!TestDatabase::available())
            return;
        const QString ini = TestSettings().write(m_dir);
        ASSERT_FALSE(ini.isEmpty()) << "the test server's password cannot be stored in statistics.ini";
        m_dataModule = start(ini);
        ASSERT_TRUE(m_dataModule->connected()) << m_dataModule->ConnectError().toStdString();
    }

    // The profile is taken by value, so setting its ini path changes only this module's copy.
    std::unique_ptr<TDMComPty> start(const QString &iniPath,
                                     TDMComPty::Profile profile = TDMComPty::SystemToolsProfile())
    {
        profile.iniPath = iniPath;
        // The data module calls this factory whenever it needs a progress window, and each call
        // returns a new sink that forwards into the same m_progress.
        return std::make_unique<TDMComPty>(
            m_prompter, [this] { return std::make_unique<ForwardingSink>(m_progress); }, profile);
    }

    QTemporaryDir m_dir;
    RecordingPrompter m_prompter;
    RecordingProgressSink m_progress;
    TSystemInfo m_systemInfo;
    // Declared last, so it is destroyed first, before the prompter and the recorder it refers to.
    std::unique_ptr<TDMComPty> m_dataModule;
};
