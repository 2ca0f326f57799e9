#pragma once

#include <QRandomGenerator>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The seed of a test's random data. A fresh one each run, so runs explore different data; the
// environment variable MARROWFIELD_TEST_SEED fixes it, so a failing run can be replayed. The
// seed is printed, and recorded as the test's property "seed" in the XML report.
inline quint32 TestSeed()
{
    bool fixed = false;
    const quint32 given = qEnvironmentVariable("MARROWFIELD_TEST_SEED").toUInt(&fixed);
    const quint32 seed = fixed ? given : QRandomGenerator::system()->generate();
    std::printf("random data from seed %u (MARROWFIELD_TEST_SEED=%u repeats it)\n", seed, seed);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}
