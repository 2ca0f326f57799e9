#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>

class QTemporaryFile;

namespace OdbcBulk {
class BlockReader;
}

// Writes one organisation's data file as its tables arrive: markup and values go straight into
// a GBK byte buffer, which is written a block at a time into a temporary file beside the final
// one, which replaces the final file in one rename when the organisation is saved. Memory stays
// at one block whatever the size of the organisation; a table whose rows cannot all be read is
// cut off the file again, so it adds nothing. In memory mode the whole file stays in the buffer
// and is taken as bytes (for a caller that packs it without a file on the disk).
class DataFileWriter
{
public:
    DataFileWriter();
    ~DataFileWriter();
    DataFileWriter(const DataFileWriter &) = delete;
    DataFileWriter &operator=(const DataFileWriter &) = delete;

    // Drops everything written so far (a new organisation begins).
    void reset();
    // Whether save() waits until the file is on the disk before it takes the final name (the
    // default). Files of a working folder that is packed and then removed need not wait.
    void setDurable(bool durable) { m_durable = durable; }
    // Whether the file is kept in memory (taken with takeBytes()) instead of being written to
    // the disk; takes effect from the next organisation on.
    void setInMemory(bool inMemory) { m_inMemory = inMemory; }
    // The folder the file will be saved in, when known: the temporary file is made there so that
    // saving is a rename. Without one it is made in the system's temporary folder.
    bool beginTable(const QString &table, const QString &folder, QString *error);
    void addRow(const QVariantList &values);
    // A row straight from a block reader's buffers, its columns from 'firstColumn' on: the same
    // text addRow() writes for the values the reader would give, without a QVariant or a
    // QString per value.
    void addRow(const OdbcBulk::BlockReader &reader, int row, int firstColumn);
    // Ends the table; with 'complete' false the table is removed from the file again.
    bool endTable(bool complete, QString *error);
    // Writes the file as 'path' (whose folder exists), replacing it only when complete.
    bool save(const QString &path, QString *error);
    // In memory mode: the whole file's bytes; the writer is then empty for the next one.
    QByteArray takeBytes();

private:
    bool flush();
    bool fail(const QString &text, QString *error);
    void startFile();
    void appendValue(QStringView value);
    void appendAsciiValue(const char *text, qsizetype size);

    std::unique_ptr<QTemporaryFile> m_file;
    QString m_folder;
    QByteArray m_bytes;  // GBK, not yet written (in memory mode: the whole file)
    QString m_escaped;   // a value with markup characters, escaped before it is encoded
    QByteArray m_tableHead;
    qint64 m_tableStart = 0;
    bool m_started = false;
    bool m_tableHasRows = false;
    bool m_failed = false;
    bool m_durable = true;
    bool m_inMemory = false;
    bool m_memoryFile = false; // this organisation's file is in memory
};
