#pragma once

#include <QString>

// The system's SQL is written for the KingbaseES dialect; the server emulates most of it
// (db/kingbase_compat.sql). What the server cannot emulate is rewritten here, in one place,
// just before a statement goes to the driver:
//
//   INFORMATION_SCHEMA.TABLES (any letter case, blanks around the dot allowed)
//       -> the stand-in view kInformationTablesView, which lists table names in upper case
//          with the catalog, as the KingbaseES view does.
//
// Quoted literals ('...') and quoted identifiers ("...") are left as they are.
namespace DialectAdapter {

inline constexpr char kInformationTablesView[] = "SYS_CATALOG.INFORMATION_TABLES";

QString adapt(const QString &sql);

} // namespace DialectAdapter
