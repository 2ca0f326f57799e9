#pragma once

#include <QByteArray>

// Position-dependent byte shift that keeps the database password and the deployment kind out
// of plain sight in statistics.ini. It is not encryption: the file is also kept owner-only.
// Works on bytes (GBK text); the output has the input's length and may hold any byte value.

// Shift constants shared by every statistics.ini this installation writes or reads.
inline constexpr int kScrambleOffset = 7;   // A: added to the length for the starting offset
inline constexpr int kScrambleModulus = 131; // M: the running offset stays below this

QByteArray ScrambleText(const QByteArray &plain);
QByteArray UnscrambleText(const QByteArray &stored);
