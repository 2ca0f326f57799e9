#include "common/DatabaseError.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList &secrets()
{
    static QStringList list;
    return list;
}

QString scrubOne(QString text, const QString &secret)
{
    // A one-character secret would blank out ordinary letters; such a password is not worth
    // hiding from its own error text.
    if (secret.size() >= 2)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

} // namespace

DatabaseError::DatabaseError(const QString &text)
    : std::runtime_error(ScrubSecrets(text).toStdString()), m_text(ScrubSecrets(text))
{
}

void RegisterSecret(const QString &secret)
{
    if (!secret.isEmpty() && !secrets().contains(secret))
        secrets().append(secret);
}

QString ScrubSecrets(const QString &text, const QString &extraSecret)
{
    // A connection string quoted whole loses its password value whatever the password is.
    static const QRegularExpression pair(QStringLiteral("\\b(Password|PWD)\\s*=[^;]*"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(pair, QStringLiteral("\\1=***"));
    result = scrubOne(result, extraSecret);
    for (const QString &s : secrets())
        result = scrubOne(result, s);
    return result;
}

QString ErrorText(const QSqlError &error)
{
    return ScrubSecrets(error.text());
}
