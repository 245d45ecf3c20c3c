#pragma once
// The exception classes the program raises and catches. The framework's error
// translation recognises the messages (and class names) of these, so the
// English texts raised by the platform layers matter.
#include <QString>
#include <QByteArray>
#include <exception>
#include <functional>

class QObject;

class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), m_utf8(Message.toUtf8()) {}
    const char* what() const noexcept override { return m_utf8.constData(); }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    QString Message;

private:
    QByteArray m_utf8;
};

#define VOSKELT_EXCEPTION_CLASS(Name, Base)                                   \
    class Name : public Base {                                                \
    public:                                                                   \
        using Base::Base;                                                     \
        QString ClassName() const override { return QStringLiteral(#Name); }  \
    };

// A silent abort: the operation stops after its message has been given.
VOSKELT_EXCEPTION_CLASS(EAbort, Exception)
// A text that is not a number, date or time.
VOSKELT_EXCEPTION_CLASS(EConvertError, Exception)
// Dataset and field misuse ("Dataset not in edit or insert mode", ...).
VOSKELT_EXCEPTION_CLASS(EDatabaseError, Exception)
// Errors reported by the database engine through a connection.
VOSKELT_EXCEPTION_CLASS(EOleException, Exception)
// File input and output.
VOSKELT_EXCEPTION_CLASS(EInOutError, Exception)
// A list index out of range.
VOSKELT_EXCEPTION_CLASS(EListError, Exception)

// The message of any exception: ours carry it in Message, others in what().
inline QString ExceptionMessage(const std::exception& e)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message;
    return QString::fromUtf8(e.what());
}

// Raises the silent abort.
[[noreturn]] inline void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

// The application's handler of exceptions that reach an event handler of a
// window and can go no further (the class library's Application.OnException):
// data-aware controls and grids hand it what a field refused. The framework
// installs its own; the default shows the message as a warning through the
// interaction seam.
using ApplicationExceptionHandler = std::function<void(const Exception& e, QObject* sender)>;
void SetApplicationExceptionHandler(ApplicationExceptionHandler handler);
void HandleApplicationException(const Exception& e, QObject* sender = nullptr);
