/*
 * Keeps two lists, field-list index and non-character flag, that Add grows together, so one
 * position addresses both; positions outside the range read as -1 or false.
 */
#include "packages/format/datafile/SqlParPosition.h"

int TSqlParPosition::Add(int index, bool notText)
{
    m_indexes.append(index);
    m_notText.append(notText);
    return Count() - 1;
}

int TSqlParPosition::Index(int position) const
{
    return position >= 0 && position < Count() ? m_indexes.at(position) : -1;
}

bool TSqlParPosition::NotText(int position) const
{
    return position >= 0 && position < Count() && m_notText.at(position);
}
