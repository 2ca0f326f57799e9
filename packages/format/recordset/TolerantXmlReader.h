#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A small pull reader for the XML of record-set files. ADO writes raw control characters,
// tabs and line breaks into attribute values and reads them back unchanged, so this reader
// keeps attribute values exactly as written (no white-space normalisation, no end-of-line
// translation, characters XML 1.0 forbids accepted) and decodes only character references
// and the five predefined entities. It refuses what the format never holds and what could make
// a small file expensive: document type declarations (and with them entity definitions),
// nesting deeper than MaxDepth and elements with more than MaxAttributes attributes.
//
// The text is UTF-8 (the caller checks it is valid, or makes it so); names and values are views
// of its bytes, so that a file is read without a string per name or per value.
//
// Text content, comments, processing instructions and CDATA sections are skipped.
class TolerantXmlReader
{
public:
    static constexpr int MaxDepth = 64;
    static constexpr int MaxAttributes = 20000;

    // Views into the text, or for a value holding references into the reader's own copy
    // (in UTF-8, references decoded); valid until the next call of next().
    struct Attribute
    {
        QByteArrayView name; // qualified, as written ("rs:name")
        QByteArrayView value;
        int key = -1; // the name's number from the NameKeys in use, or -1
    };

    // Numbers the caller gives to names it knows (a record set's columns): distinct names get
    // distinct numbers below count(), other names -1. The reader then tells a repeated name by
    // its number, without hashing it, and hands the number on with the attribute. `hint` is
    // the number after the previous attribute's, where the next one is likely to be: that name
    // and the one after it are compared here, inline, before the caller's look-up is asked.
    class NameKeys
    {
    public:
        virtual ~NameKeys() = default;
        int count() const { return static_cast<int>(m_names.size()); }
        int keyOf(QByteArrayView name, int hint) const
        {
            for (int ahead = hint; ahead < hint + 2 && ahead < count(); ++ahead) {
                if (sameName(m_names[static_cast<size_t>(ahead)], name))
                    return ahead;
            }
            return lookUp(name);
        }

        QByteArrayView name(int key) const { return m_names[static_cast<size_t>(key)]; }

    protected:
        // The names by number; the views stay valid while the keys are in use.
        void setNames(std::vector<QByteArrayView> names) { m_names = std::move(names); }
        // The number of any name, or -1.
        virtual int lookUp(QByteArrayView name) const = 0;

    private:
        // Names are a few bytes: compared in place, not by a library call each.
        static bool sameName(QByteArrayView a, QByteArrayView b)
        {
            if (a.size() != b.size())
                return false;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (a.data()[i] != b.data()[i])
                    return false;
            }
            return true;
        }
        std::vector<QByteArrayView> m_names;
    };
    // Kept by pointer; nullptr for none. The caller keeps it alive while reading.
    void setNameKeys(const NameKeys *keys);

    enum class Token { StartElement, EndElement, EndOfDocument, Error };

    // The reader keeps a view of the text; the caller keeps the text alive.
    explicit TolerantXmlReader(QByteArrayView text);

    Token next();

    // The element just started or ended; its attributes for StartElement.
    QByteArrayView name() const { return m_name; }
    const std::vector<Attribute> &attributes() const { return m_attributes; }
    // Where the reader stands in the text.
    qsizetype position() const { return m_pos; }
    // Elements open around the current one (the root has depth 1 while open).
    int depth() const { return static_cast<int>(m_open.size()); }

    // "第 N 行：" and what is wrong, after Token::Error.
    QString errorString() const { return m_error; }

private:
    Token fail(const QString &message);
    Token fail(const QString &message, qsizetype position);
    bool skipPast(QByteArrayView terminator);
    QByteArrayView readName();
    bool readAttributeValue(qsizetype attribute);
    bool decodeReference();
    bool seenBefore(qsizetype attribute);
    void skipSpace();
    Token readStartElement();
    Token readEndElement();

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    QByteArrayView m_name;
    std::vector<Attribute> m_attributes; // reused from element to element
    qsizetype attributeCount() const { return static_cast<qsizetype>(m_attributes.size()); }
    // Values of the current element that held references, decoded one after another; their
    // attributes' views point here once the element is complete.
    std::string m_decoded; // appended to in small pieces: inline appends
    struct DecodedValue
    {
        qsizetype attribute;
        qsizetype start;
        qsizetype size;
    };
    std::vector<DecodedValue> m_decodedValues;
    // An open-addressed table of the current element's attribute names (indexes into
    // m_attributes + 1, stamped with the element's number), reused from element to element.
    std::vector<std::uint32_t> m_nameSlots;
    std::vector<std::uint32_t> m_nameStamps;
    std::uint32_t m_elementStamp = 0;
    const NameKeys *m_keys = nullptr;
    std::vector<std::uint32_t> m_keyStamps; // per key, the element that last gave it
    std::vector<bool> m_keyReadable;        // per key, readName() would read the whole name
    int keyedNameAt(int hint) const;
    QList<QByteArrayView> m_open;
    bool m_pendingEnd = false;
    bool m_rootClosed = false;
    bool m_failed = false;
    QString m_error;
};
