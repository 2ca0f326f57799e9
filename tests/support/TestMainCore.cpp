/*
 * Runs the non-GUI test suites under a core Qt application, with the session emptied before every
 * test.
 */
#include "tests/support/TestSession.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallSessionReset();
    return RUN_ALL_TESTS();
}
