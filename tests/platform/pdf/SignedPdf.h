#pragma once
// Reading a signed PDF back with the outside tools: what pdfsig (poppler)
// says of its signatures, and the signature widgets qpdf finds in it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace signedpdf {

// pdfsig's report of every signature of the file (it tells an untrusted
// issuer, which a throw-away certificate is, apart from a bad signature).
inline QString pdfsig(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfsig"), {path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Empty when `qpdf --check` finds the file sound without repairing
// anything (exit status 0: no warnings), else what it said.
inline QString qpdfCheck(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAll());
    return p.exitCode() == 0 && out.contains(QStringLiteral("No syntax or stream encoding errors found")) ? QString()
                                                                                                          : out;
}

// The dictionaries of the signature widgets as qpdf reads the file's last
// version of every object (names as "/Name", strings as "u:text").
inline QList<QJsonObject> signatureWidgets(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), path});
    p.waitForFinished(60000);
    const QJsonObject objects =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("qpdf").toArray().at(1).toObject();
    QList<QJsonObject> r;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject v = it.value().toObject().value("value").toObject();
        if (v.value("/Subtype").toString() == "/Widget" && v.value("/FT").toString() == "/Sig")
            r << v;
    }
    return r;
}

inline QList<int> rect(const QJsonObject& widget)
{
    QList<int> r;
    for (const QJsonValue& v : widget.value("/Rect").toArray())
        r << v.toInt();
    return r;
}

}  // namespace signedpdf
