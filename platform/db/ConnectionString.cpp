#include "platform/db/ConnectionString.h"

namespace db {

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && text[i] == u' ')
            ++i;
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar q = text[i++];
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            const qsizetype semi = text.indexOf(u';', i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', i);
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        if (key == u"provider")
            cs.provider = value;
        else if (key == u"initial catalog" || key == u"database")
            cs.database = value;
        else if (key == u"data source" || key == u"server")
            cs.dataSource = value;
        else if (key == u"user id" || key == u"uid" || key == u"user")
            cs.user = value;
        else if (key == u"password" || key == u"pwd")
            cs.password = value;
        else if (key == u"application name")
            cs.applicationName = value;
        else if (key == u"port")
            cs.port = value.toInt();
    }
    return cs;
}

}  // namespace db
