#pragma once
// The key text under which a record's attachments are filed: its documents
// and stored files (DOCUTRON, BLOBTAB, the photograph among them), analysis
// groups (GRANTAB), document responsibility (RESPDOC), contacts, relations
// and extra data. Whatever files, finds, copies or deletes them names the
// record by this text, so that each finds what another filed.
//
// The key is the values joined by "|", without a final one, each as the
// class library writes it (`AsString`), as the keys stored have them: a date
// on its own, a date with a time of day, an hour field on the zero date
// ("30/12/1899 08:00:00"). A date or time that holds fractions of a second is
// written whole (`TextoCampoCompleto`, "16/03/2024 10:30:00.250"): cut at the
// second, two records a fraction apart would share their attachments and the
// deletion of one would take the other's.
//
// A value holding "|" makes the text ambiguous: ("A|B", "C") and ("A", "B|C")
// both read "A|B|C". The stored keys are written so, and stay so; what such a
// key names is told apart where it matters (`ClavesAdjuntos`).
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TADOConnection;
class TDataSet;
class TQZLTable;

// The key of the fields named, in that order, of the dataset's current
// record; a name the dataset has no field of raises the dataset's error (a
// key without it would name another record).
QString ClaveAdjuntos(const TDataSet& DataSet, const QStringList& Campos);

// The fields a table's records are keyed by: those of its primary index
// (`NombreCamposIndice`), whatever index a window browses it by.
QStringList CamposClaveAdjuntos(const QString& NombreTabla);

// The key of the table's current record, by its primary index; empty when
// the table has none.
QString ClaveAdjuntos(const TQZLTable& Tabla);

// A record's attachments in the groups the program shows together; each
// group of a record is found under one key text.
enum class GrupoAdjuntos {
    Responsabilidad,  // RESPDOC
    Documentos,       // DOCUTRON and BLOBTAB: links, stored files, photograph, Word document
    GruposAnalisis,   // GRANTAB
    Contactos,        // CONTACTO
    Relaciones,       // RELACION, on either side
    DatosExtra,       // EXTRADATA
};

// Where the attachments of the record a dataset stands on are filed.
//
// Earlier versions filed some of them under other texts of the record: its
// key values each cut at the second, with every ";" of a value turned into
// "|" (the maintenance windows' documents and photographs), and its
// responsibility under its leading fields, as many as the index the window
// browsed by has (a bono's under its number, operator and date).
// Where nothing of a group is filed under the record's key, what is filed
// under such an earlier text is the record's when that text names no other
// record of the table, as its key or as an earlier text of it (which of two
// records it was filed for cannot be told then). Stored keys are never
// rewritten: whatever shows, adds, copies or deletes a group of the record
// goes by the one key `Archivada` gives.
//
// Texts compare as the database compares them (no case, no accents, no
// trailing blanks), as the windows' statements find what is filed. The
// record itself is told by the values of its table's primary index where
// the dataset has those fields (a work part's documents go by its operator,
// date and time, and two parts of one instant share that text), else by
// the key's fields.
//
// The answers are read once and kept: an instance serves one record while
// it stays the same. A statement that fails raises.
class ClavesAdjuntos {
public:
    // The table's current record, keyed by the table's primary index (its
    // fields `Campos`, when the caller knows them).
    explicit ClavesAdjuntos(const TQZLTable& Tabla);
    ClavesAdjuntos(const TQZLTable& Tabla, const QStringList& Campos);
    // The dataset's current record, of the table named (the stores hold it
    // without owner), keyed by the fields given; `CamposIndice`, the fields
    // whose values an earlier version filed its responsibility under.
    ClavesAdjuntos(const TDataSet& Registro, const QString& Tabla, const QStringList& Campos,
                   const QStringList& CamposIndice = QStringList());

    // The record's key (`ClaveAdjuntos`); empty without key fields.
    const QString& Actual() const { return m_actual; }
    // The key the group's attachments are filed under: the record's own
    // unless nothing of the group is filed there and an earlier text of the
    // record, naming no other record, has something.
    QString Archivada(GrupoAdjuntos Grupo);
    // Another record of the table has the same key text (values holding
    // "|", or key fields that are not the whole primary index); what is
    // filed under it cannot be told to be this record's.
    bool Compartida();

    // The way back, from stored texts to records: those of `Claves`, key
    // texts stored for attachments of records of `Tabla` (as statements
    // name it), that name a record of the table by its primary index, as
    // its key or as its key cut at the second with the ";" of its values
    // turned into "|", written and compared as a record's own look-up does.
    // That takes in every text under which a record's windows show its
    // documents, and also one two records share or an earlier version filed
    // for a record that has documents under its key too, which no window
    // shows but whose record is there. For any number of texts it runs two
    // statements at most: one for the fields, one that reads the rows.
    static QSet<QString> Nombran(const QString& Tabla, const QStringList& Claves);

private:
    // A way of writing a record's text: over some fields, each value written
    // whole, cut at the second, or cut with its ";" turned into "|".
    enum class Escritura { Completa, Cortada, CortadaSinPuntoYComa };
    struct Forma {
        Escritura escritura;
        QStringList campos;
    };
    struct Anterior {
        QString texto;
        bool soloResponsabilidad;
    };
    static QString Texto(const TDataSet& Registro, const Forma& F);
    // The ways of writing the texts of a record of the dataset keyed by
    // `Campos`, its key first; `CamposIndice`, those the responsibility was
    // filed under.
    static QList<Forma> Formas(const TDataSet& Registro, const QStringList& Campos, const QStringList& CamposIndice);
    // Reads the rows of `Tabla` that may read one of `Buscados` by one of
    // `Formas` (`Modelo` has the fields of its rows) and calls `Leida` with
    // each row and each text it reads, until it answers false. `Campos`,
    // further fields the rows are read with.
    static void Leer(const TDataSet& Modelo, const QString& Tabla, TADOConnection* Conexion, const QStringList& Campos,
                     const QStringList& Buscados, const QList<Forma>& Formas,
                     const std::function<bool(const TDataSet& Fila, const QString& Buscado)>& Leida);
    void Preparar(const QStringList& Campos, const QStringList& CamposIndice);
    const QStringList& Identidad();
    bool Archivado(GrupoAdjuntos Grupo, int Candidata);
    // Another record than this one reads `Buscado` by one of the forms given.
    bool OtroRegistro(const QString& Buscado, const QList<Forma>& Formas);
    bool NombraOtroRegistro(const QString& Texto);

    const TDataSet& m_registro;
    QString m_tabla;   // as statements name it
    QString m_nombre;  // as the stores hold it
    TADOConnection* m_conexion = nullptr;
    QList<Forma> m_formas;  // the key first, then the earlier ways
    std::optional<QStringList> m_identidad;  // the fields that tell the record itself
    QString m_actual;
    QList<Anterior> m_anteriores;
    // (group, candidate) pairs that have something filed; candidate 0 is
    // the key, i the earlier text i - 1.
    std::optional<QSet<QPair<int, int>>> m_archivados;
    QHash<QString, bool> m_nombraOtro;
    std::optional<bool> m_compartida;
};
