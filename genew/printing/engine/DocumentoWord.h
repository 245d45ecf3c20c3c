#pragma once
// A word-processor document filled with a document's values: every
// "$Campo$" placeholder of its text replaced, whatever runs of formatting a
// placeholder was typed across. Office Open XML (.docx and its macro and
// template forms) and OpenDocument text (.odt, .ott) are read and written
// here, as the zip packages they are; other formats (.doc, .rtf) are turned
// into .docx by LibreOffice first (the engine does that).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <vector>

// The entries of a zip package, in their order, with their contents.
class TPaqueteZip {
public:
    struct Entrada {
        QString Nombre;
        QByteArray Datos;
        bool Comprimida = true;  // deflated; false: stored as it is
        quint16 Hora = 0, Fecha = 0;  // MS-DOS time and date
        quint16 Indicadores = 0;
    };
    // False with the reason in `error` for a file that is no zip package
    // this reader knows (damaged, encrypted, zip64, other methods).
    bool Leer(const QByteArray& bytes, QString& error);
    QByteArray Escribir() const;
    Entrada* Buscar(const QString& nombre);
    std::vector<Entrada> Entradas;
};

class TDocumentoWord {
public:
    enum class Formato { Ninguno, OfficeOpenXml, OpenDocument };
    // The format a file name's ending names.
    static Formato FormatoDeArchivo(const QString& archivo);

    // False with the reason in `error`.
    bool Abrir(const QString& archivo, QString& error);
    // Every "$" + name + "$" by its value, pair by pair in order; a carriage
    // return in a value breaks the line there. Answers the replacements made.
    int Reemplazar(const QList<QPair<QString, QString>>& valores);
    bool Guardar(QString& error);

    // The document's visible text (paragraphs on lines), for checks.
    QString Texto() const;

    // The text of one XML part with its placeholders replaced, for a part of
    // that format: line breaks become the format's line-break element.
    static QString ReemplazarEnXml(const QString& xml, const QString& marca, const QString& valor, Formato formato,
                                   int& reemplazos);

private:
    QStringList PartesDeTexto() const;
    QString m_archivo;
    Formato m_formato = Formato::Ninguno;
    TPaqueteZip m_paquete;
};
