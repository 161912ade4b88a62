#pragma once

#include <QString>
#include <exception>

namespace rtl {

// The runtime's exception base: every failure carries a message, and the
// kinds below let callers tell conversion, variant, I/O, database, index and
// cast failures apart, as the original runtime's exception classes did.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &Message() const { return m_message; }
    // Wrappers put their own text in front of a message and raise again.
    void SetMessage(const QString &message)
    {
        m_message = message;
        m_utf8 = m_message.toUtf8();
    }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A text that does not read as a number or a date, an impossible date or time.
class EConvertError : public Exception
{
    using Exception::Exception;
};

// A variant that cannot take the kind asked of it (null to number, ...).
class EVariantError : public Exception
{
    using Exception::Exception;
};

// A failed read or write of a text file; carries the system error number.
class EInOutError : public Exception
{
public:
    EInOutError(QString message, int errorCode = 0)
        : Exception(std::move(message)), m_errorCode(errorCode)
    {
    }
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};

// A failure reported by the database layer, with the driver's text.
class EDatabaseError : public Exception
{
    using Exception::Exception;
};

// A list, array or column index outside its bounds.
class EIndexError : public Exception
{
    using Exception::Exception;
};

// An object asked to be a class it is not.
class EInvalidCast : public Exception
{
    using Exception::Exception;
};

} // namespace rtl
