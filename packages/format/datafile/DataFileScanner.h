#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// A pull tokenizer for the package data files, working on their GBK bytes through a window of
// about a megabyte, so a file of any size is walked in bounded memory. Every character XML
// markup is made of ('<', '>', '&', '"', '\'', '/', '=', blanks, line ends) lies below 0x40,
// where GBK and GB18030 put no byte of a multi-byte character, so the markup is found on the
// bytes themselves and only values are ever decoded (by the caller, in bulk).
//
// Tokens are start tags, end tags and text (CDATA sections come as text with cdata() set; a
// long text may come in several pieces). The prolog's declaration, processing instructions,
// comments and a document type declaration are skipped: no entity is ever declared or
// expanded. The scanner checks that end tags match their start tags and that nesting stays
// within kMaxDepth levels; scanning the whole document also checks that there is one root and
// no text beside it.
class DataFileScanner
{
public:
    enum class Token { StartTag, EndTag, Text, End, Error };

    // Deeper nesting is refused: a data file is four levels deep, and a deep one is hostile.
    static constexpr int kMaxDepth = 256;

    // Reads 'device' from its current position. With 'wholeDocument' the scan must cover one
    // complete document; otherwise it starts at an element and may stop anywhere.
    DataFileScanner(QIODevice &device, bool wholeDocument);

    Token next();

    // Valid until the next call of next().
    QByteArrayView name() const { return m_name; }             // StartTag, EndTag
    QByteArrayView attributes() const { return m_attributes; } // StartTag: the raw text after the name
    bool selfClosing() const { return m_selfClosing; }           // StartTag
    QByteArrayView text() const { return m_text; }             // Text: raw bytes, entities unexpanded
    bool cdata() const { return m_cdata; }                       // Text
    // Depth of the element of a StartTag or EndTag (the first element scanned is 1); for Text,
    // the depth of the element that holds it.
    int depth() const { return m_depth; }
    // The byte offset in the device where the current token began.
    qint64 tokenOffset() const { return m_tokenOffset; }
    QString errorText() const { return m_error; }

    // The value of the attribute 'name' (compared without regard to ASCII case) in a start
    // tag's raw attribute text, entities unexpanded; a null view when absent or malformed.
    static QByteArrayView attribute(QByteArrayView attributes, QByteArrayView name);

private:
    bool fill();
    bool ensure(qsizetype count);
    qsizetype find(char c, qsizetype from);
    qsizetype find(QByteArrayView sequence, qsizetype from);
    qsizetype findTagEnd(qsizetype from);
    Token fail(const QString &message);
    Token markup();
    Token startTag();
    Token endTag();
    bool skipDoctype();

    QIODevice &m_device;
    const bool m_wholeDocument;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_base = 0; // device offset of m_buffer[0]
    bool m_eof = false;
    qsizetype m_readBytes = 0; // size of the last read

    QByteArray m_open;           // names of the open elements, each followed by a NUL
    int m_openCount = 0;
    bool m_rootSeen = false;
    bool m_failed = false;
    bool m_popPending = false;   // the previous token was a self-closing start tag

    QByteArrayView m_name;
    QByteArrayView m_attributes;
    QByteArrayView m_text;
    bool m_selfClosing = false;
    bool m_cdata = false;
    int m_depth = 0;
    qint64 m_tokenOffset = 0;
    QString m_error;
};
