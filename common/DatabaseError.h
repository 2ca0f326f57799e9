#pragma once

#include <QSqlError>
#include <QString>

#include <stdexcept>

// A database error that the operation lets rise to its caller. The text is already scrubbed of
// the connection's password, so a window may show it as it is.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The driver's error text with every occurrence of the shared connection's password (and of
// the given secret) replaced by "***". ODBC drivers may echo parts of the connection string.
QString ScrubSecrets(const QString &text, const QString &extraSecret = QString());
QString ErrorText(const QSqlError &error);

// Remembers the secret that ScrubSecrets removes (the password of the shared connection).
void RegisterSecret(const QString &secret);
