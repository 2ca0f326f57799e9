/*
 * Parses and rebuilds the selection conditions that pick rows of the information-architecture
 * metadata tables. Tokens splits a condition into brackets, names, equals signs, quoted literals
 * and AND/OR. Parser accepts only OR-joined conjunctions of bracketed equalities.
 * TArchitectCondition::Parse also requires every term to name exactly the columns ConditionColumns
 * lists for that table. The parsed terms are then turned back into parameterised SQL by WhereSql
 * and Values, or tested against a record by Covers. ArchitectConditionText writes conditions in
 * the same shape, so its output parses back.
 */
#include "packages/distribution/ArchitectConditions.h"

#include "common/SqlNames.h"
#include "packages/format/recordset/RecordSet.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace ArchitectTables {

bool IsMetadataTable(const QString &name)
{
    const QString upper = name.toUpper();
    return upper == CustomTable || upper == CustomField || upper == Lookup || upper == Table
        || upper == Field;
}

bool IsCodeTable(const QString &name)
{
    // A name counts as a code table only when it starts with KZ, in either case, and is a plain
    // identifier.
    return name.startsWith(u"KZ"_s, Qt::CaseInsensitive) && Sql::IsPlainIdentifier(name);
}

// The columns every condition term on this table must test. An empty list marks a table that takes
// no condition.
QStringList ConditionColumns(const QString &metadataTable)
{
    const QString upper = metadataTable.toUpper();
    if (upper == CustomTable || upper == CustomField)
        return {u"BUSINESSTYPE"_s, u"TABLENAME"_s};
    if (upper == Lookup)
        return {u"SOURCETABLE"_s, u"SOURCEFIELD"_s};
    if (upper == Table)
        return {u"NAME"_s};
    if (upper == Field)
        return {u"TABLENAME"_s};
    return {};
}

} // namespace ArchitectTables

namespace {

struct Token
{
    enum Kind { Open, Close, Name, Equals, Literal, And, Or, End, Bad } kind;
    QString text;
};

// Splits the condition into the few tokens its shapes use; any other character is Bad.
class Tokens
{
public:
    explicit Tokens(const QString &text) : m_text(text) {}

    Token next()
    {
        // Only spaces and tabs are skipped. A line break reads as a Bad token.
        while (m_at < m_text.size() && (m_text.at(m_at) == u' ' || m_text.at(m_at) == u'\t'))
            ++m_at;
        if (m_at >= m_text.size())
            return {Token::End, {}};
        const QChar c = m_text.at(m_at);
        if (c == u'(') { ++m_at; return {Token::Open, {}}; }
        if (c == u')') { ++m_at; return {Token::Close, {}}; }
        if (c == u'=') { ++m_at; return {Token::Equals, {}}; }
        // Inside a literal, two quotes stand for one, matching Quoted below. Example: 'O''Brien'
        // yields O'Brien.
        if (c == u'\'') {
            QString value;
            for (++m_at; m_at < m_text.size(); ++m_at) {
                if (m_text.at(m_at) != u'\'') {
                    value += m_text.at(m_at);
                } else if (m_at + 1 < m_text.size() && m_text.at(m_at + 1) == u'\'') {
                    value += u'\'';
                    ++m_at;
                } else {
                    ++m_at;
                    return {Token::Literal, value};
                }
            }
            return {Token::Bad, u"未结束的字符串"_s};
        }
        if (c.isLetter() || c == u'_') {
            const qsizetype start = m_at;
            while (m_at < m_text.size() && (m_text.at(m_at).isLetterOrNumber() || m_text.at(m_at) == u'_'))
                ++m_at;
            // Words are upper-cased, so "and" reads as AND and column names compare in upper case.
            const QString word = m_text.mid(start, m_at - start).toUpper();
            if (word == u"AND"_s)
                return {Token::And, word};
            if (word == u"OR"_s)
                return {Token::Or, word};
            return {Token::Name, word};
        }
        return {Token::Bad, QString(c)};
    }

private:
    QString m_text;
    qsizetype m_at = 0;
};

// condition := term (OR term)*; term := "(" conj ")" | conj; conj := eq (AND eq)*;
// eq := "(" NAME "=" 'literal' ")"
class Parser
{
public:
    // Reads the first token at once, so m_token always holds the token not yet consumed.
    explicit Parser(const QString &text) : m_tokens(text) { advance(); }

    bool parse(QList<ConditionTerm> &terms)
    {
        do {
            ConditionTerm term;
            if (!parseTerm(term))
                return false;
            terms.append(term);
        } while (accept(Token::Or));
        // A valid prefix followed by extra text fails here.
        return m_token.kind == Token::End;
    }

private:
    void advance() { m_token = m_tokens.next(); }
    bool accept(Token::Kind kind)
    {
        if (m_token.kind != kind)
            return false;
        advance();
        return true;
    }

    bool parseEquality(ConditionTerm &term)
    {
        // Only NAME = 'literal' inside one pair of brackets is accepted; the column must come
        // first.
        if (!accept(Token::Open) || m_token.kind != Token::Name)
            return false;
        const QString column = m_token.text;
        advance();
        if (!accept(Token::Equals) || m_token.kind != Token::Literal)
            return false;
        term.append({column, m_token.text});
        advance();
        return accept(Token::Close);
    }

    bool parseConjunction(ConditionTerm &term)
    {
        if (!parseEquality(term))
            return false;
        while (accept(Token::And)) {
            if (!parseEquality(term))
                return false;
        }
        return true;
    }

    bool parseTerm(ConditionTerm &term)
    {
        // "((" opens a bracketed conjunction; "(NAME" opens a bare equality.
        if (m_token.kind != Token::Open)
            return false;
        // Tokens is copied to peek one token past the current one without consuming it. Example:
        // "((A='x') AND (B='y'))" takes the bracketed branch, while "(A='x') AND (B='y')" takes
        // the bare one.
        Tokens lookahead = m_tokens;
        if (lookahead.next().kind == Token::Open) {
            advance();
            return parseConjunction(term) && accept(Token::Close);
        }
        return parseConjunction(term);
    }

    Tokens m_tokens;
    Token m_token{Token::End, {}};
};

} // namespace

std::optional<TArchitectCondition> TArchitectCondition::Parse(const QString &metadataTable,
                                                              const QString &text, QString *error)
{
    const auto refuse = [&](const QString &why) -> std::optional<TArchitectCondition> {
        if (error)
            *error = u"%1 的选择条件不被接受（%2）：%3"_s.arg(metadataTable, why, text.left(200));
        return std::nullopt;
    };
    const QStringList columns = ArchitectTables::ConditionColumns(metadataTable);
    if (columns.isEmpty())
        return refuse(u"不是信息体系结构的元数据表"_s);
    TArchitectCondition condition;
    condition.m_table = metadataTable.toUpper();
    if (!Parser(text).parse(condition.m_terms))
        return refuse(u"格式不符"_s);
    const QSet<QString> wanted(columns.cbegin(), columns.cend());
    for (const ConditionTerm &term : condition.m_terms) {
        QSet<QString> named;
        for (const auto &[column, value] : term)
            named.insert(column);
        // Comparing both the set and the count rejects a column named twice. Example: for a table
        // needing only TABLENAME, "(TABLENAME='a') AND (TABLENAME='b')" gives the set {TABLENAME}
        // but two entries.
        if (named != wanted || term.size() != columns.size())
            return refuse(u"条件列不符"_s);
    }
    return condition;
}

QString TArchitectCondition::DeleteSql() const
{
    return u"DELETE FROM "_s + m_table + u" WHERE "_s + WhereSql();
}

QString TArchitectCondition::WhereSql() const
{
    QStringList terms;
    // Parameters are numbered :P0, :P1 and so on across all terms. Values walks the terms in the
    // same order, so the names match. Example: two terms of two columns use :P0 to :P3.
    int parameter = 0;
    for (const ConditionTerm &term : m_terms) {
        QStringList equalities;
        for (const auto &[column, value] : term)
            equalities.append(column + u" = :P"_s + QString::number(parameter++));
        terms.append(u'(' + equalities.join(u" AND "_s) + u')');
    }
    return terms.join(u" OR "_s);
}

Sql::Params TArchitectCondition::Values() const
{
    Sql::Params values;
    int parameter = 0;
    for (const ConditionTerm &term : m_terms) {
        for (const auto &[column, value] : term)
            values.append({u"P"_s + QString::number(parameter++), value});
    }
    return values;
}

bool TArchitectCondition::Covers(const RecordSet &rows) const
{
    for (const ConditionTerm &term : m_terms) {
        bool all = true;
        for (const auto &[column, value] : term) {
            const QVariant rowValue = rows.value(column);
            // A null value never matches, not even an empty literal. The record is covered when
            // every column of at least one term equals its literal as text.
            if (rowValue.isNull() || rowValue.toString() != value) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

namespace ArchitectConditionText {

QString Quoted(const QString &value)
{
    QString doubled = value;
    doubled.replace(u'\'', u"''"_s);
    return u'\'' + doubled + u'\'';
}

// Writes the bracketed-conjunction shape, one term per business and table pair, which Parse
// accepts for the tables needing BUSINESSTYPE and TABLENAME.
QString SetCondition(const QList<QPair<QString, QString>> &businessAndTable)
{
    QStringList terms;
    for (const auto &[business, table] : businessAndTable)
        terms.append(u"((BUSINESSTYPE = "_s + Quoted(business) + u") AND (TABLENAME = "_s
                     + Quoted(table) + u"))"_s);
    return terms.join(u" OR "_s);
}

namespace {
QString OrList(const QString &column, const QStringList &values)
{
    QString text;
    for (const QString &value : values)
        text += u'(' + column + u'=' + Quoted(value) + u") OR"_s;
    // Drops the trailing "OR" and leaves a space the tokenizer skips. Example: ["a","b"] gives
    // "(NAME='a') OR(NAME='b') ".
    text.chop(2);
    return text;
}
} // namespace

QString NameCondition(const QStringList &tables)
{
    return OrList(u"NAME"_s, tables);
}

QString TableNameCondition(const QStringList &tables)
{
    return OrList(u"TABLENAME"_s, tables);
}

QString LookupCondition(const QList<QPair<QString, QString>> &tableAndField)
{
    // With no pairs, the result is a single term matching empty SOURCETABLE and SOURCEFIELD, so
    // the text still parses.
    if (tableAndField.isEmpty())
        return u"((SOURCETABLE='') AND(SOURCEFIELD=''))"_s;
    QString text;
    for (const auto &[table, field] : tableAndField)
        text += u"((SOURCETABLE="_s + Quoted(table) + u") AND"_s + u"(SOURCEFIELD="_s
            + Quoted(field) + u")) OR"_s;
    text.chop(2);
    return text;
}

} // namespace ArchitectConditionText
