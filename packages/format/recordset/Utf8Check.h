#pragma once

#include <QByteArrayView>

// Whether the bytes are valid UTF-8, exactly as QByteArrayView::isValidUtf8() decides it (no
// overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short), at the speed
// a record-set file needs: ASCII is passed sixteen bytes at a time and the common two- and
// three-byte sequences (Chinese text) without a call per character.
bool isValidUtf8Text(QByteArrayView text);
