/*
 * Reads a filter text in three stages. tokenize cuts it into names, quoted texts, dates, numbers,
 * operators and parentheses. Parser builds an immutable tree of AND/OR nodes over comparison
 * leaves, giving each leaf a slot. evaluate walks the tree with short-circuiting and hands each
 * leaf to compare. DataSetFilter::matches looks each field up by name for every row, while bind
 * resolves every slot to a column once so that Bound::matches reads rows by position; the tree is
 * shared, so a Bound keeps working after its filter is gone.
 */
#include "common/DataSetFilter.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>

// Either an AND or OR over its terms, or a comparison leaf holding the field name, the operator,
// the literal and, for LIKE, the compiled pattern.
struct DataSetFilter::Node
{
    enum class Kind { And, Or, Compare };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };
    Kind kind = Kind::Compare;
    // The terms of an AND or OR, in order: a chain of a thousand terms is one node, so that
    // only parentheses nest (and they are limited).
    std::vector<std::shared_ptr<const Node>> terms;
    QString field;
    Op op = Op::Eq;
    QVariant literal; // null QVariant for NULL
    QRegularExpression pattern;
    int slot = -1; // of a comparison: its place among the filter's fields
};

namespace {

using Node = DataSetFilter::Node;
using NodePtr = std::shared_ptr<const Node>;

struct Token
{
    enum class Type { Word, Text, Number, Date, Op, Open, Close, End };
    Type type = Type::End;
    QString text;
};

// Nothing for a character no token starts with, an unclosed quote or bracket, or a lone '!', ">>"
// or "!>". The list always ends with an End token, which the parser's lookahead relies on.
std::optional<QList<Token>> tokenize(const QString &s)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')
            || c == QLatin1Char('$') || c == QLatin1Char('-') || c == QLatin1Char('+');
    };
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tokens.append({c == QLatin1Char('(') ? Token::Type::Open : Token::Type::Close, c});
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s.at(j) == c) {
                    // Inside '...' a doubled quote stands for one ('it''s' gives it's); a #...#
                    // date has no such escape and ends at the next '#'.
                    if (c == QLatin1Char('\'') && j + 1 < s.size() && s.at(j + 1) == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += s.at(j++);
            }
            if (!closed)
                return std::nullopt;
            tokens.append({c == QLatin1Char('#') ? Token::Type::Date : Token::Type::Text, text});
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name runs to the first ']', blanks included, and becomes a Word like any
            // bare name.
            const qsizetype close = s.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                return std::nullopt;
            tokens.append({Token::Type::Word, s.mid(i + 1, close - i - 1)});
            i = close + 1;
        } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')
                   || c == QLatin1Char('!')) {
            // Only '<', '>' and '!' take a following '=' or '>', giving "<=", "<>", ">=" and "!=";
            // nothing is joined after '=', so "==" becomes two '=' tokens and fails in the parser.
            QString op(c);
            if (i + 1 < s.size()
                && (s.at(i + 1) == QLatin1Char('=') || s.at(i + 1) == QLatin1Char('>'))
                && c != QLatin1Char('=')) {
                op += s.at(i + 1);
            }
            if (op == QLatin1String("!") || op == QLatin1String(">>") || op == QLatin1String("!>"))
                return std::nullopt;
            tokens.append({Token::Type::Op, op});
            i += op.size();
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < s.size() && isWordChar(s.at(j)))
                ++j;
            const QString word = s.mid(i, j - i);
            bool isNumber = false;
            word.toDouble(&isNumber);
            tokens.append({isNumber ? Token::Type::Number : Token::Type::Word, word});
            i = j;
        } else {
            return std::nullopt;
        }
    }
    tokens.append({Token::Type::End, QString()});
    return tokens;
}

// '%' and '*' become ".*" and every other character is escaped, so "%12%" gives the anchored,
// case-insensitive ".*12.*"; DotMatchesEverything lets a '%' span line breaks too.
QRegularExpression likePattern(const QString &pattern)
{
    QString regex;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%') || c == QLatin1Char('*'))
            regex += QStringLiteral(".*");
        else
            regex += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(regex),
                              QRegularExpression::CaseInsensitiveOption
                                  | QRegularExpression::DotMatchesEverythingOption);
}

class Parser
{
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    // The field of each comparison, in the order of their slots.
    QList<QString> takeFields() { return std::move(m_fields); }
    // Why parseAll gave nothing, when there is more to say than "not a filter".
    QString error() const { return m_error; }

    // Fails when a term cannot be parsed or tokens remain after the expression, as in "A = 1 B =
    // 2".
    NodePtr parseAll()
    {
        NodePtr root = parseOr();
        if (!root || peek().type != Token::Type::End)
            return nullptr;
        return root;
    }

private:
    const Token &peek() const { return m_tokens.at(m_pos); }
    Token take() { return m_tokens.at(m_pos++); }
    bool isKeyword(const char *word) const
    {
        return peek().type == Token::Type::Word
            && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Terms joined by one keyword: the single term itself, or one node holding them all.
    template <typename ParseTerm>
    NodePtr parseChain(Node::Kind kind, const char *keyword, ParseTerm parseTerm)
    {
        NodePtr first = parseTerm();
        if (!first || !isKeyword(keyword))
            return first;
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->terms.push_back(std::move(first));
        while (isKeyword(keyword)) {
            take();
            NodePtr next = parseTerm();
            if (!next)
                return nullptr;
            node->terms.push_back(std::move(next));
        }
        return node;
    }

    NodePtr parseOr()
    {
        // OR chains are built from AND chains, so AND binds tighter: "A = 1 OR B = 2 AND C = 3"
        // gives Or[A = 1, And[B = 2, C = 3]].
        return parseChain(Node::Kind::Or, "OR", [this] { return parseAnd(); });
    }

    NodePtr parseAnd()
    {
        return parseChain(Node::Kind::And, "AND", [this] { return parsePrimary(); });
    }

    NodePtr parsePrimary()
    {
        if (peek().type == Token::Type::Open) {
            // Each level of parentheses is a level of recursion here and in the evaluation.
            if (m_depth >= DataSetFilter::MaxParenthesesDepth) {
                m_error = QStringLiteral("括号嵌套超过 %1 层").arg(DataSetFilter::MaxParenthesesDepth);
                return nullptr;
            }
            take();
            ++m_depth;
            NodePtr inner = parseOr();
            --m_depth;
            if (!inner || peek().type != Token::Type::Close)
                return nullptr;
            take();
            return inner;
        }
        // A comparison must start with a field name; a keyword here, as in "A = 1 AND OR B = 2",
        // ends the parse.
        if (peek().type != Token::Type::Word || isKeyword("AND") || isKeyword("OR"))
            return nullptr;
        auto node = std::make_shared<Node>();
        node->field = take().text;
        // Slots number the comparisons in text order, one per comparison even when a field is
        // named twice, and bind resolves one column per slot.
        node->slot = static_cast<int>(m_fields.size());
        m_fields.append(node->field);
        if (isKeyword("LIKE")) {
            take();
            node->op = Node::Op::Like;
        } else if (peek().type == Token::Type::Op) {
            static const QList<std::pair<QString, Node::Op>> ops = {
                {QStringLiteral("="), Node::Op::Eq},  {QStringLiteral("<>"), Node::Op::Ne},
                {QStringLiteral("!="), Node::Op::Ne}, {QStringLiteral("<"), Node::Op::Lt},
                {QStringLiteral(">"), Node::Op::Gt},  {QStringLiteral("<="), Node::Op::Le},
                {QStringLiteral(">="), Node::Op::Ge},
            };
            const QString op = take().text;
            bool known = false;
            for (const auto &[text, value] : ops) {
                if (text == op) {
                    node->op = value;
                    known = true;
                }
            }
            if (!known)
                return nullptr;
        } else {
            return nullptr;
        }
        // The literal is a quoted text or a #date#, both kept as text, a number kept as a double,
        // or the word NULL; a bare name is refused, so a field cannot be compared with another
        // field.
        const Token value = take();
        switch (value.type) {
        case Token::Type::Text:
        case Token::Type::Date:
            node->literal = value.text;
            break;
        case Token::Type::Number:
            node->literal = value.text.toDouble();
            break;
        case Token::Type::Word:
            // NULL is allowed only after =, <> or !=; its literal stays a null QVariant, which
            // compare reads as a null test.
            if (value.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0
                || (node->op != Node::Op::Eq && node->op != Node::Op::Ne))
                return nullptr;
            break;
        default:
            return nullptr;
        }
        // LIKE takes only a quoted text, so "A LIKE 5" and "A LIKE NULL" are refused.
        if (node->op == Node::Op::Like) {
            if (value.type != Token::Type::Text)
                return nullptr;
            node->pattern = likePattern(value.text);
        }
        return node;
    }

    QList<Token> m_tokens;
    qsizetype m_pos = 0;
    int m_depth = 0;
    QList<QString> m_fields;
    QString m_error;
};

// A number literal compares numerically when the row's text, trimmed, reads as a number: "10"
// against 9 gives 1, where text order would put "10" before "9". Otherwise, and for every text
// literal, both sides compare as case-insensitive text.
int compareValues(const QVariant &field, const QVariant &literal)
{
    if (literal.typeId() == QMetaType::Double) {
        bool ok = false;
        const double number = field.toString().trimmed().toDouble(&ok);
        if (ok) {
            const double other = literal.toDouble();
            return number < other ? -1 : (number > other ? 1 : 0);
        }
    }
    return field.toString().compare(literal.toString(), Qt::CaseInsensitive);
}

// Milliseconds appear only when nonzero, so a whole-second time equals a literal written without
// them.
QVariant timestampText(const QVariant &value)
{
    const QDateTime dt = value.toDateTime();
    return QVariant(dt.toString(dt.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// One comparison against the row's value; nullptr when the row has no such field.
bool compare(const Node &node, const QVariant *value, const DataSetFilterOptions &options)
{
    if (value == nullptr)
        return false;
    // A NULL literal tests only whether the row's value is null.
    if (node.literal.isNull() && node.op != Node::Op::Like) {
        const bool isNull = value->isNull();
        return node.op == Node::Op::Eq ? isNull : !isNull;
    }
    // Past that, a null value fails every comparison, so "A <> 'x'" does not match a row whose A
    // is null.
    if (value->isNull())
        return false;
    QVariant adapted;
    if (options.timestampsAsText && value->metaType().id() == QMetaType::QDateTime) {
        adapted = timestampText(*value);
        value = &adapted;
    }
    if (node.op == Node::Op::Like)
        return node.pattern.match(value->toString()).hasMatch();
    const int order = compareValues(*value, node.literal);
    switch (node.op) {
    case Node::Op::Eq: return order == 0;
    case Node::Op::Ne: return order != 0;
    case Node::Op::Lt: return order < 0;
    case Node::Op::Gt: return order > 0;
    case Node::Op::Le: return order <= 0;
    case Node::Op::Ge: return order >= 0;
    case Node::Op::Like: break;
    }
    return false;
}

// AND and OR over the comparisons; `test` answers one comparison.
template <typename Test>
bool evaluate(const Node &node, const Test &test)
{
    // AND stops at its first false term and OR at its first true one; recursion goes only as deep
    // as the parentheses, which the parser limits.
    switch (node.kind) {
    case Node::Kind::And:
        for (const NodePtr &term : node.terms) {
            if (!evaluate(*term, test))
                return false;
        }
        return true;
    case Node::Kind::Or:
        for (const NodePtr &term : node.terms) {
            if (evaluate(*term, test))
                return true;
        }
        return false;
    case Node::Kind::Compare:
        break;
    }
    return test(node);
}

} // namespace

std::optional<DataSetFilter> DataSetFilter::parse(const QString &text, Options options, QString *error)
{
    DataSetFilter filter;
    filter.m_options = options;
    if (error)
        error->clear();
    // A blank text gives a filter with no tree, which matches every row.
    if (text.trimmed().isEmpty())
        return filter;
    std::optional<QList<Token>> tokens = tokenize(text);
    // A tokenizing failure leaves *error empty; only the parser's depth limit fills it.
    if (!tokens)
        return std::nullopt;
    Parser parser(std::move(*tokens));
    filter.m_root = parser.parseAll();
    if (!filter.m_root) {
        if (error)
            *error = parser.error();
        return std::nullopt;
    }
    filter.m_fields = parser.takeFields();
    return filter;
}

bool DataSetFilter::matches(const FieldLookup &lookup) const
{
    if (!m_root)
        return true;
    return evaluate(*m_root, [&](const Node &node) {
        const std::optional<QVariant> value = lookup(node.field);
        return compare(node, value ? &*value : nullptr, m_options);
    });
}

DataSetFilter::Bound DataSetFilter::bind(const ColumnLookup &columnOf) const
{
    Bound bound;
    bound.m_root = m_root;
    bound.m_options = m_options;
    // Columns are looked up once here, in slot order, so a row test indexes m_columns by slot
    // without calling columnOf again.
    bound.m_columns.reserve(static_cast<size_t>(m_fields.size()));
    for (const QString &field : m_fields)
        bound.m_columns.push_back(columnOf(field));
    return bound;
}

bool DataSetFilter::Bound::matches(const QList<QVariant> &row) const
{
    if (!m_root)
        return true;
    return evaluate(*m_root, [&](const Node &node) {
        const int column = m_columns[static_cast<size_t>(node.slot)];
        // A column of -1 or past the row's end gives no value, so that comparison is false.
        const QVariant *value = column >= 0 && column < row.size() ? &row.at(column) : nullptr;
        return compare(node, value, m_options);
    });
}
