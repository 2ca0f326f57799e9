#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// A window's control found by its object name, as a user finds it by what it is; windows keep
// their controls private. A missing control fails the test at once (the exception ends it) rather
// than crashing it on a null pointer.
template <typename Control>
Control &FindControl(const QObject &window, const char *name)
{
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    if (!control) {
        const std::string what = "no control named " + std::string(name) + " of the expected type in "
                                 + window.objectName().toStdString();
        ADD_FAILURE() << what;
        throw std::logic_error(what);
    }
    return *control;
}
