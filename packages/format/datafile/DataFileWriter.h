#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <memory>

class QTemporaryFile;

// Writes one organisation's data file as its tables arrive: rows go through a text buffer that
// is converted to GBK a block at a time into a temporary file beside the final one, which
// replaces the final file in one rename when the organisation is saved. Memory stays at one
// block whatever the size of the organisation; a table whose rows cannot all be read is cut
// off the file again, so it adds nothing.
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
    // The folder the file will be saved in, when known: the temporary file is made there so that
    // saving is a rename. Without one it is made in the system's temporary folder.
    bool beginTable(const QString &table, const QString &folder, QString *error);
    void addRow(const QVariantList &values);
    // Ends the table; with 'complete' false the table is removed from the file again.
    bool endTable(bool complete, QString *error);
    // Writes the file as 'path' (whose folder exists), replacing it only when complete.
    bool save(const QString &path, QString *error);

private:
    bool flush();
    bool fail(const QString &text, QString *error);

    std::unique_ptr<QTemporaryFile> m_file;
    QString m_folder;
    QString m_text;
    QByteArray m_bytes; // the GBK form of m_text, kept for the next block
    QString m_tableHead;
    qint64 m_tableStart = 0;
    bool m_tableHasRows = false;
    bool m_failed = false;
    bool m_durable = true;
};
