#pragma once

#include "metadata/OpenStructure.h"

#include <memory>

// Small hand-made models for the tests: businesses A (members), C (applicants), D
// (organisations) and the code-set business GB, with a few sets each.
namespace ModelBuilder {

inline TDBField *Field(TDBTable &table, const QString &name, int orderNum = 0)
{
    auto field = std::make_unique<TDBField>();
    field->FieldName = name;
    field->OrderNum = orderNum;
    return table.AddField(std::move(field));
}

inline TDBTable *Table(TBusiness &business, const QString &name, int orderNum = 0)
{
    auto table = std::make_unique<TDBTable>();
    table->Name = name;
    table->OrderNum = orderNum;
    return business.AddTable(std::move(table));
}

inline TBusiness *Business(TOpenStructure &structure, const QString &type, bool codeGroup = false)
{
    auto business = std::make_unique<TBusiness>();
    business->BusinessType = type;
    business->IsCodeGroup = codeGroup;
    return structure.AddBusiness(std::move(business));
}

// A: A01 (A0000, A0101), A02 (A0000, A0201); C: C01 (A0000); D: D01 (D0107, D0101);
// GB: GB10301 (CODE).
inline std::shared_ptr<TOpenStructure> Demo()
{
    auto structure = std::make_shared<TOpenStructure>();
    TBusiness *a = Business(*structure, QStringLiteral("A"));
    TDBTable *a01 = Table(*a, QStringLiteral("A01"), 1);
    Field(*a01, QStringLiteral("A0000"), 1);
    Field(*a01, QStringLiteral("A0101"), 2);
    TDBTable *a02 = Table(*a, QStringLiteral("A02"), 2);
    Field(*a02, QStringLiteral("A0000"), 1);
    Field(*a02, QStringLiteral("A0201"), 2);
    TBusiness *c = Business(*structure, QStringLiteral("C"));
    Field(*Table(*c, QStringLiteral("C01")), QStringLiteral("A0000"), 1);
    TBusiness *d = Business(*structure, QStringLiteral("D"));
    TDBTable *d01 = Table(*d, QStringLiteral("D01"), 1);
    Field(*d01, QStringLiteral("D0107"), 1);
    Field(*d01, QStringLiteral("D0101"), 2);
    TBusiness *gb = Business(*structure, QStringLiteral("GB"), true);
    Field(*Table(*gb, QStringLiteral("GB10301")), QStringLiteral("CODE"), 1);
    return structure;
}

} // namespace ModelBuilder
