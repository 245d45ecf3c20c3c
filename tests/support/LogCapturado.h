#pragma once
// The program's log while it lives, "category: text" a line; what an earlier
// capture of the same process held is gone when it starts.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapturado {
public:
    LogCapturado()
    {
        lineas().clear();
        anterior = qInstallMessageHandler(&LogCapturado::handler);
    }
    ~LogCapturado() { qInstallMessageHandler(anterior); }
    LogCapturado(const LogCapturado&) = delete;
    LogCapturado& operator=(const LogCapturado&) = delete;
    static QStringList& lineas()
    {
        static QStringList l;
        return l;
    }
    static QString texto() { return lineas().join(QLatin1Char('\n')); }
    // The failed statements the log holds.
    static QStringList fallos()
    {
        QStringList f;
        for (const QString& l : lineas())
            if (l.startsWith(QLatin1String("voskelt.sql: No es posible ejecutar la sentencia SQL")))
                f << l;
        return f;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& c, const QString& m)
    {
        lineas() << QString::fromLatin1(c.category ? c.category : "") + QStringLiteral(": ") + m;
    }
    QtMessageHandler anterior = nullptr;
};
