#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <pugixml.hpp>

class QIODevice;

// The package files are exchanged with the Windows programs, whose XML library writes a fixed
// "readable" layout and whose files hold GBK bytes whatever their declaration says. The layout
// is therefore a file format: this writer produces it byte for byte, and the reader accepts it
// (and anything well-formed) by decoding the bytes as GBK before parsing.
//
// Documents live in memory as pugixml trees holding UTF-8 text.
namespace XmlLayout {

// A package file beyond this is damaged or hostile (an organisation of 100 000 members writes
// about 50 MB); it is refused unread.
constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

// Writes the document element of 'document' in the readable layout:
//   <?xml version="1.0" encoding="ENCODING"?>            (CR LF ends every line, the last too)
//   <root>
//     <text-only>value</text-only>                        (two blanks per level below the root)
//     <empty a="1"/>
//   </root>                                               (<root></root> when it is empty)
// Text and attribute values are GBK with &amp; &lt; &gt; &apos; &quot; for the five characters.
// On failure 'error' receives the device's message.
bool write(const pugi::xml_document &document, const QByteArray &encodingName, QIODevice &device,
           QString *error);

// The first line, without its line end: <?xml version="1.0" encoding="ENCODING"?>
QString declaration(const QByteArray &encodingName);

// Appends a text or attribute value with the five characters written as entities.
void appendEscaped(QString &out, QStringView value);

// The reverse of appendEscaped for text read from a file: the five entities and character
// references become their characters; anything else after '&' stays as written, as the
// index reader leaves it.
QString unescape(QStringView text);

// Writes the pieces one after the other through a temporary file that replaces 'path' only when
// complete.
bool saveBytes(const QList<QByteArray> &pieces, const QString &path, QString *error);

// Writes through a temporary file that replaces 'path' only when complete, so a failed save
// never leaves a half-written file behind.
bool saveFile(const pugi::xml_document &document, const QByteArray &encodingName,
              const QString &path, QString *error);

// Parses GBK bytes (the declaration's encoding is ignored). Line ends and blanks inside values
// are kept as written, so values read back exactly; indentation between elements is dropped.
// Hostile input cannot expand entities (document type declarations are skipped) and deep
// nesting does not recurse. On failure 'error' describes the problem and its offset.
bool parse(const QByteArray &bytes, pugi::xml_document &document, QString *error);

// Reads and parses a file; false when it cannot be read or parsed, or exceeds 512 MiB.
bool loadFile(const QString &path, pugi::xml_document &document, QString *error);

// Element names and the table-name attribute are compared without regard to (ASCII) case.
bool sameName(const char *a, const char *b);
bool sameName(const char *a, const QString &b);

// The first element child named 'name' (case-insensitive); a null node when there is none.
pugi::xml_node childElement(const pugi::xml_node &parent, const char *name);

// True for a node of element type named 'name' (case-insensitive).
bool isElement(const pugi::xml_node &node, const char *name);

// The text of an element (its first text or CDATA child) as a QString.
QString text(const pugi::xml_node &element);

// UTF-8 for the tree.
inline QByteArray utf8(const QString &text) { return text.toUtf8(); }

} // namespace XmlLayout
