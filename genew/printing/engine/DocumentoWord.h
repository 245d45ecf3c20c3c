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
#include <ctime>
#include <vector>

// The entries of a zip package, in their order, with their contents, read
// and written by libzip. What it reads is held in memory: an entry over
// LimiteEntrada, or entries over LimiteTotal together, are refused.
class TPaqueteZip {
public:
    static constexpr qint64 LimiteEntrada = qint64(256) << 20;
    static constexpr qint64 LimiteTotal = qint64(512) << 20;
    struct Entrada {
        QString Nombre;
        QByteArray Datos;
        bool Comprimida = true;  // deflated; false: stored as it is
        time_t Modificada = 0;   // 0: when written
    };
    // False with the reason in `error`, in Spanish, for a file that is no
    // zip package libzip reads whole (damaged, encrypted, another method of
    // compression, over the limits); the entries are then empty.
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
