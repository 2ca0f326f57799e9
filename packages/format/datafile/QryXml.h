#pragma once

#include "packages/format/datafile/SqlParPosition.h"
#include "packages/format/datafile/StrDictionary.h"
#include "packages/format/datafile/XmlField.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class DataFileWriter;
class QSqlQuery;
class QSqlRecord;
class TAdoQuery;

// Writes and reads the XML files of a data package:
//
//   package/info.xml         the index: <info> (package properties), <record> (one <org orgcode
//                            orgname/> per organisation carried) and <stru> (one <t n="TABLE">
//                            per table with one <f>COLUMN</f> per column)
//   package/C0/.../data.xml  per organisation: <t n="TABLE"> with one <r> per row and one <f>
//                            per column, in the column order of <stru>
//
// A writer is filled from SQL queries, one organisation at a time (only that organisation's
// rows are in memory); a reader walks organisations, tables, rows and fields. The mode is fixed
// at construction; an operation of the other mode is refused with a message in ErrorText() and
// changes nothing. Paths use "/" and every folder the object keeps ends in one.
class TQryXml
{
public:
    explicit TQryXml(bool writeMode);
    ~TQryXml();
    TQryXml(const TQryXml &) = delete;
    TQryXml &operator=(const TQryXml &) = delete;

    bool WriteMode() const;
    // The message of the last refused or failed operation.
    QString ErrorText() const;

    // Package properties: the children of <info>; names compare without regard to case.
    void SetInfo(const QString &name, const QString &value);
    QString GetInfo(const QString &name) const; // empty when absent
    QString PackageOrgCode() const;             // GetInfo("orgcode")

    // The organisations of <record>, in the order written.
    int OrgCount() const;
    int OrgIndex() const;
    void SetOrgIndex(int index);
    QString OrgCode() const; // first attribute of the current <org>
    QString OrgName() const; // second attribute
    // Folder of the current organisation's data file (see OrgPaths::orgFolder); empty when
    // the package organisation's code cannot name a folder inside the package.
    QString OrgFolder() const;

    QString PackageFolder() const;
    QString PhotoFolder() const;

    // --- writing, in this order ---------------------------------------------------------
    // Package folder = packageFile when it ends in "/", else its folder part.
    void SetPath(const QString &packageFile, const QString &photoFolder);
    // Whether each saved data file is on the disk before it takes its name (the default). A
    // package folder that is packed and then removed does not need it, and waiting for the disk
    // once per organisation costs more than writing the rows.
    void SetDurable(bool durable);
    // Starts the next organisation: a new <org> entry and an empty data document.
    void AddOrg(const QString &code, const QString &name);
    // Column list of a table, once per package, from the query's fields.
    bool AddStructure(const QString &table, const QSqlQuery &query);
    bool AddStructure(const QString &table, const TAdoQuery &query);
    bool AddStructure(const QString &table, const QSqlRecord &fields);
    // All rows of the open query, from its first row, as the table's rows of this organisation.
    bool AddTable(const QString &table, QSqlQuery &query);
    bool AddTable(const QString &table, TAdoQuery &query);
    // Rows that come from elsewhere (a cursor read in blocks): 'walk' calls its argument once
    // per row, with the values in the column order of the table's structure, and answers false
    // with 'readError' set when the rows could not all be read (the table then adds nothing).
    using RowWalk = std::function<bool(const std::function<void(const QVariantList &)> &addRow,
                                       QString *readError)>;
    bool AddTable(const QString &table, const RowWalk &walk);
    // The same, where 'walk' hands its rows to the data file's writer itself (from a block
    // reader's buffers, DataFileWriter::addRow).
    using WriterWalk = std::function<bool(DataFileWriter &rows, QString *readError)>;
    bool AddTableRows(const QString &table, const WriterWalk &walk);
    // Where the data files go instead of the disk: SaveOrg hands each organisation's file to
    // 'sink' as bytes with its place inside the package folder (the folders below it, then the
    // file's name); the sink answers false with 'error' set when it cannot take it. Photos are
    // still copied into the organisation's folder. Set before the first AddOrg.
    using OrgSink = std::function<bool(const QStringList &relative, QByteArray bytes, QString *error)>;
    void SetOrgSink(OrgSink sink);
    // Saves the data document as OrgFolder() + fileName (creating the folders) and, when a
    // photo folder is set and "outphoto" is not "0", copies the organisation's photos.
    bool SaveOrg(const QString &fileName);
    // Saves the index as PackageFolder() + "info.xml".
    bool SaveInfo();
    // The writer operations answer false on a refusal or failure, with ErrorText() set; a
    // failed save leaves no half-written file.

    // --- reading -------------------------------------------------------------------------
    // Loads packageFolder + "info.xml". Errors: "文件读取失败！" (missing, unreadable or not
    // XML), "数据文件格式不正确！" (no <info>, <record> or <stru> below the root).
    bool Open(const QString &packageFolder);
    // Loads OrgFolder() + fileName as the data document; false without a message when it is
    // missing or unreadable.
    bool OpenOrg(const QString &fileName);
    // The same for reading one table of many files: the file is walked only as far as where
    // 'table' begins (all of it when it lacks the table), and no table is current afterwards.
    // The rest of the file is not checked: false only when it is missing or malformed before
    // that point. Opening another table of it walks it whole first, as OpenOrg does.
    bool OpenOrgAt(const QString &fileName, const QString &table);
    // Leaves no table current: the next OpenOrg then loads no rows before a table is opened.
    void CloseTable();
    int TableCount() const;
    QString TableName(int index) const;
    // Makes a table of <stru> current and builds its field list; a table the data file lacks
    // opens with no rows. A table <stru> lacks gives false and leaves no table current, so no
    // rows of the previous table can be mistaken for its rows.
    bool OpenTable(const QString &table);
    void First();
    bool Eof() const;
    void Next();
    int FieldCount() const;
    // The fields belong to the open table: they are freed by the next OpenTable, AddOrg or Open.
    TXmlField *Fields(int index) const;            // nullptr outside the range
    TXmlField *FieldByName(const QString &name) const; // nullptr when absent
    // The current row's value at a field's position without a copy (what Fields(index)->AsString()
    // gives), valid until the next OpenTable, OpenOrg or Open; for walking many rows.
    QStringView Value(int fieldIndex) const;

private:
    friend class TXmlField;
    QString valueAt(int fieldIndex) const;
    bool refuseInReadMode(const QString &message);
    bool refuseInWriteMode(const QString &message);

    struct Impl;
    std::unique_ptr<Impl> d;
};
