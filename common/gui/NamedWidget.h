#pragma once

#include <QLatin1String>

// Gives a freshly made control its object name inline, so a window's member initialisers can
// name each control where they create it (tests and style sheets find controls by that name).
template <typename T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
