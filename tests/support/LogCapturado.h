#pragma once
// The program's log while it lives, "category: text" a line.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapturado {
public:
    LogCapturado() { anterior = qInstallMessageHandler(&LogCapturado::handler); }
    ~LogCapturado() { qInstallMessageHandler(anterior); }
    LogCapturado(const LogCapturado&) = delete;
    LogCapturado& operator=(const LogCapturado&) = delete;
    static QStringList& lineas()
    {
        static QStringList l;
        return l;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& c, const QString& m)
    {
        lineas() << QString::fromLatin1(c.category ? c.category : "") + QStringLiteral(": ") + m;
    }
    QtMessageHandler anterior = nullptr;
};
