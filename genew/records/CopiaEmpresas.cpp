/*
 * Builds and runs the SQL that carries the rows a table shows into the same table of other
 * companies' databases. CopiarRegistrosEmpresas drives it: for each company it opens the
 * destination, has Contar measure the overlap, lets CopiarRegistros run the statements of
 * SentenciasCopia through EjecutarTodo, and feeds both results to Sumar for the closing message.
 * When headers must travel with their lines, CopiaConsistente takes over and writes one header at
 * a time. Errors use two channels: statement failures come back as text and are counted, while
 * exceptions mark the company as failed and stop the run. Counting has to precede copying, because
 * the copy changes what is counted.
 */
#include "genew/records/CopiaEmpresas.h"

#include "components/RegistroConexiones.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QRegularExpression>
#include <memory>

namespace copiaempresas {

namespace {

// The database a table's connection name stands for, with its table: the
// qualifier that names it from another database's statement.
QString Cualificador(const TQZLTable* t)
{
    // Both tables usually bear the same name, so the database prefix is what tells them apart once
    // one statement touches both.
    return RegistroConexiones().NombreBaseDatos(t->DatabaseName()) + QLatin1Char('.') + t->TableName();
}

// Takes the first IndexFieldCount() fields as the key, so the key columns must be the leading
// columns of the table, in field order. With a two-field index on a table of columns A, B, C the
// result is A, B.
QStringList CamposClave(TQZLTable* t)
{
    QStringList r;
    const int n = t->IndexFieldCount();
    for (int i = 0; i < n && i < t->FieldCount(); ++i)
        r << t->Fields(i)->FieldName();
    return r;
}

// "A.k1 = B.k1 AND A.k2 = B.k2"
QString Coinciden(const QStringList& claves, const QString& a, const QString& b)
{
    // An empty key list gives an empty text, which would leave the callers' WHERE clauses without
    // a condition; they need a table with a key.
    QStringList partes;
    for (const QString& k : claves)
        partes << a + QLatin1Char('.') + k + QStringLiteral(" = ") + b + QLatin1Char('.') + k;
    return partes.join(QStringLiteral(" AND "));
}

// The statement service answers with a text for rows and errors alike, so only this prefix,
// compared with its case, tells a failure.
bool FalloCopia(const QString& resultado) { return resultado.startsWith(QLatin1String("Error")); }

// A keyed table of company C's database on a table name, opened; null when
// it cannot be opened.
std::unique_ptr<TQZLTable> TablaEmpresa(int C, const QString& NombreTabla)
{
    // The connection and the table name are both set before Loaded() and the opening, since they
    // decide which company's table is opened. The caller owns the result, so it is closed and
    // freed when the caller's pointer goes out of scope.
    auto t = std::make_unique<TQZLTable>(ModuloDatos);
    fGENEINIC->AsignarDatabaseNameAlternativo(t.get(), C);
    t->SetTableName(NombreTabla);
    t->Loaded();
    if (!fGENEINIC->AperturaTablaOK(t.get()))
        return nullptr;
    return t;
}

// Tells the user that company C failed and why. It only shows the message; callers set their own
// failure flag and decide whether to go on.
void AvisoEmpresa(int C, const QString& Motivo)
{
    MensajeAdvertencia(TModuloDatos::GetMsgIdioma(QStringLiteral("No se han podido copiar los registros a la empresa $Empresa"),
                                                  QStringLiteral("Empresa=") + QString::number(C))
                       + QStringLiteral(". ") + QStringLiteral("Motivo: ") + Motivo);
}


// What a copy did to one table of one company, for the user.
struct Recuento {
    // One instance gathers a whole table for one company, so a line table copied once per header
    // record adds up all those copies before it is told to the user.
    qint64 Anadidos = 0, Sustituidos = 0, Quedan = 0;  // Quedan: left as they were, or not copied
    qint64 Fallidos = 0;                              // offered, but their copy failed and wrote nothing
};

// The records Origen shows, and how many of them Destino holds already (by key).
std::pair<qint64, qint64> Contar(TQZLTable* Origen, TQZLTable* Destino)
{
    // The range is read at each call, so for a line table the figures are those of the range it
    // has at that moment. Both counts run on "Database" with the source under its bare name, as
    // the copy's insert does.
    const QString rango = Origen->CalculaRangoFiltro();
    const QString origen = Origen->TableName();
    const QString ofrecidos = QStringLiteral("SELECT COUNT(*) FROM ") + origen
                              + (rango.isEmpty() ? QString() : QStringLiteral(" WHERE (") + rango + QLatin1Char(')'));
    // The destination goes by the alias X and the source by its own name, which keeps the key
    // comparison unambiguous although the two tables are called the same.
    const QString existentes = QStringLiteral("SELECT COUNT(*) FROM ") + origen + QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ")
                               + Cualificador(Destino) + QStringLiteral(" X WHERE ")
                               + Coinciden(CamposClave(Origen), QStringLiteral("X"), origen) + QLatin1Char(')')
                               + (rango.isEmpty() ? QString() : QStringLiteral(" AND (") + rango + QLatin1Char(')'));
    // Returned as offered, then already held. The second counts a subset of the first, so the
    // subtraction in Sumar does not go below zero. Call it before the copy: after an adding copy
    // every offered row would be found in the destination.
    return {qint64(bd::Numero(ofrecidos, {}, QStringLiteral("Database"))),
            qint64(bd::Numero(existentes, {}, QStringLiteral("Database")))};
}

// What a table's copy wrote: all it was offered, or (its copy failed, and
// a copy is all or nothing) none of it.
void Sumar(Recuento& r, ModoCopia Modo, qint64 Ofrecidos, qint64 Existentes, bool Fallida)
{
    // The whole offer counts as failed, even rows the mode would have left alone. With 10 offered
    // and 4 existing in Agregar, a failure adds 10 to Fallidos and nothing to Quedan.
    if (Fallida) {
        r.Fallidos += Ofrecidos;
        return;
    }
    // With 10 offered and 4 existing: AgregarYSustituir gives 6 added and 4 replaced, Agregar
    // gives 6 added and 4 left, Sustituir gives 4 replaced and 6 left. In each mode the two
    // figures add up to the offer.
    switch (Modo) {
    case ModoCopia::AgregarYSustituir:
        r.Anadidos += Ofrecidos - Existentes;
        r.Sustituidos += Existentes;
        break;
    case ModoCopia::Agregar:
        r.Anadidos += Ofrecidos - Existentes;
        r.Quedan += Existentes;
        break;
    case ModoCopia::Sustituir:
        r.Sustituidos += Existentes;
        r.Quedan += Ofrecidos - Existentes;
        break;
    }
}

// Quedan is worded by mode, because it means rows already present in Agregar but rows absent from
// the destination in Sustituir.
QString TextoRecuento(const QString& Tabla, ModoCopia Modo, const Recuento& r)
{
    QString t = TModuloDatos::NombreTablaOriginal(Tabla) + QStringLiteral(": ");
    switch (Modo) {
    case ModoCopia::AgregarYSustituir:
        t += QString::number(r.Anadidos) + QStringLiteral(" añadidos, ") + QString::number(r.Sustituidos)
             + QStringLiteral(" sustituidos");
        break;
    case ModoCopia::Agregar:
        t += QString::number(r.Anadidos) + QStringLiteral(" añadidos, ") + QString::number(r.Quedan)
             + QStringLiteral(" ya existían y no se han cambiado");
        break;
    case ModoCopia::Sustituir:
        t += QString::number(r.Sustituidos) + QStringLiteral(" sustituidos, ") + QString::number(r.Quedan)
             + QStringLiteral(" no existían y no se han copiado");
        break;
    }
    // Mentioned only when something failed, so a line table whose copies partly failed shows both
    // what was written and what was not, such as "6 añadidos, 4 sustituidos, 3 sin copiar por un
    // error".
    if (r.Fallidos)
        t += QStringLiteral(", ") + QString::number(r.Fallidos) + QStringLiteral(" sin copiar por un error");
    return t;
}

// Runs statements as one unit of work; the error of the first that fails.
QString EjecutarTodo(const QList<Sentencia>& sentencias, const QString& Opciones = QString())
{
    // The error text and the flag are set inside the lambda and read after it, since the lambda
    // can only hand back true or false to the transaction.
    QString error;
    bool fallida = false;
    const bool hecho = EnTransaccion(QStringLiteral("Database"), [&]() -> bool {
        for (const Sentencia& s : sentencias) {
            const QString r = TModuloDatos::EjecutarSentenciaSQL(s.SQL, s.Conexion, Opciones);
            if (FalloCopia(r)) {
                error = r;
                fallida = true;
                // Stops at the first failing statement and reports the unit as not done, so a
                // delete is not kept when the insert after it fails.
                return false;
            }
        }
        return true;
    });
    // A failing statement keeps its own error text. A false result without one means that every
    // statement ran but the transaction was not completed, which needs a message of its own. An
    // empty return is the only sign of success.
    if (fallida)
        return error;
    if (!hecho)
        return QStringLiteral("Error. La transacción no ha podido confirmarse");
    return QString();
}

// Writes each header on its own and then its lines, so that lines do not arrive without their
// header. The caller keeps Sustituir out of here, which leaves AgregarYSustituir and Agregar as
// the modes to handle.
void CopiaConsistente(TQZLTable* Cabecera, const QList<TQZLTable*>& Lineas, int C, ModoCopia Modo, bool& fallo,
                      Recuento& hecho)
{
    CursorEspera cursor;
    std::unique_ptr<TQZLTable> destino = TablaEmpresa(C, Cabecera->TableName());
    if (!destino)
        return;
    const QStringList claves = CamposClave(Cabecera);
    const QString conexionDestino = destino->DatabaseName();
    const QString cualificador = Cualificador(destino.get());
    // Walking the header moves its current record, and the line tables are copied while it stands
    // on the record just written.
    for (Cabecera->First(); !Cabecera->Eof(); Cabecera->Next()) {
        QStringList partes;
        // The key values are written into the text as SQL literals, so the condition picks exactly
        // this one header and serves the delete, the insert and the existence check alike.
        for (const QString& k : claves)
            partes << k + QStringLiteral(" = ") + ValorASQL(Cabecera->FieldByName(k)->Value());
        const QString condicion = partes.join(QStringLiteral(" AND "));
        const QString insercion = QStringLiteral("INSERT INTO ") + cualificador + QStringLiteral(" SELECT * FROM ")
                                  + Cabecera->TableName() + QStringLiteral(" WHERE ") + condicion;
        // Must be asked before writing: afterwards the header is there in either case, and an
        // added one would be counted as replaced.
        const bool existia = bd::Existe(QStringLiteral("SELECT 1 FROM ") + cualificador + QStringLiteral(" WHERE ")
                                            + condicion,
                                        {}, QStringLiteral("Database"));
        QString r;
        // The delete runs on the destination's connection with the bare table name, the insert on
        // "Database" with the destination qualified. Going through one EjecutarTodo call ties them
        // together, so a header is not lost when its insert fails.
        if (Modo == ModoCopia::AgregarYSustituir)
            r = EjecutarTodo({{conexionDestino, QStringLiteral("DELETE FROM ") + destino->TableName()
                                                    + QStringLiteral(" WHERE ") + condicion},
                              {QStringLiteral("Database"), insercion}});
        else
            r = EjecutarTodo({{QStringLiteral("Database"), insercion}}, QStringLiteral("Silenciosa"));
        if (!r.isEmpty()) {
            // A header that could not be written takes none of its lines.
            ++hecho.Quedan;
            continue;
        }
        // In Agregar this adds to Anadidos, since an existing header has already failed its insert
        // and left the loop pass.
        ++(existia ? hecho.Sustituidos : hecho.Anadidos);
        for (TQZLTable* linea : Lineas) {
            std::unique_ptr<TQZLTable> d = TablaEmpresa(C, linea->TableName());
            try {
                // Abort() raises, which brings a table that could not be opened into the same
                // handler as a copy that raised.
                if (!d)
                    Abort();
                CopiarRegistros(linea, d.get(),
                                Modo == ModoCopia::AgregarYSustituir ? ModoCopia::AgregarYSustituir : ModoCopia::Agregar);
            } catch (const std::exception& e) {
                AvisoEmpresa(C, QString::fromUtf8(e.what()));
                fallo = true;
                break;
            }
        }
    }
}

}  // namespace

QString TextoModo(ModoCopia Modo)
{
    // AgregarYSustituir leaves the switch and takes the final return, which also gives the
    // function a result for a value outside the enumeration.
    switch (Modo) {
    case ModoCopia::Agregar: return QStringLiteral("Agregar");
    case ModoCopia::Sustituir: return QStringLiteral("Sustituir");
    case ModoCopia::AgregarYSustituir: break;
    }
    return QStringLiteral("Agregar/Sustituir");
}

// The reverse of TextoModo, compared exactly and with case. Unknown or empty text falls back to
// AgregarYSustituir, the mode that replaces existing rows, so "agregar" in lower case would also
// replace.
ModoCopia ModoDeTexto(const QString& Texto)
{
    if (Texto == QLatin1String("Agregar"))
        return ModoCopia::Agregar;
    if (Texto == QLatin1String("Sustituir"))
        return ModoCopia::Sustituir;
    return ModoCopia::AgregarYSustituir;
}

// Builds the SQL without running it. The column order must be the same in both tables, because the
// inserts use SELECT * with no column list.
QList<Sentencia> SentenciasCopia(TQZLTable* Origen, TQZLTable* Destino, ModoCopia Modo)
{
    const QStringList claves = CamposClave(Origen);
    const QString rango = Origen->CalculaRangoFiltro();
    const QString origen = Origen->TableName();
    const QString destino = Destino->TableName();
    const QString cualOrigen = Cualificador(Origen);
    const QString cualDestino = Cualificador(Destino);
    const QString conexionDestino = Destino->DatabaseName();
    // The same range in two forms: R opens a WHERE and R2 extends one. The parentheses keep an OR
    // inside the range from escaping the AND next to it. Without a range both are empty and the
    // whole table is copied.
    const QString R = rango.isEmpty() ? QString() : QStringLiteral(" WHERE (") + rango + QLatin1Char(')');
    const QString R2 = rango.isEmpty() ? QString() : QStringLiteral(" AND (") + rango + QLatin1Char(')');
    switch (Modo) {
    case ModoCopia::AgregarYSustituir:
        // The delete must come first, or the insert would meet the old keys. The range stands
        // inside the subquery, so it selects source rows: a destination row goes only when a
        // source row within the range has its key. Destination rows with other keys are untouched.
        return {{conexionDestino, QStringLiteral("DELETE FROM ") + destino + QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ")
                                      + cualOrigen + QStringLiteral(" O WHERE ") + Coinciden(claves, QStringLiteral("O"), destino)
                                      + R2 + QLatin1Char(')')},
                {QStringLiteral("Database"),
                 QStringLiteral("INSERT INTO ") + cualDestino + QStringLiteral(" SELECT * FROM ") + origen + R}};
    // A single UPDATE joined to the ranged source rows under the name I. Rows without a
    // counterpart are neither added nor removed. For columns A and B the assignments are "A = I.A,
    // B = I.B"; key columns are set too, to the values they already match.
    case ModoCopia::Sustituir: {
        const QStringList campos = TModuloDatos::NombreCamposTabla(TModuloDatos::NombreTablaOriginal(origen))
                                       .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList asignaciones;
        for (const QString& c : campos)
            asignaciones << c + QStringLiteral(" = I.") + c;
        return {{conexionDestino, QStringLiteral("UPDATE ") + destino + QStringLiteral(" SET ")
                                      + asignaciones.join(QStringLiteral(", ")) + QStringLiteral(" FROM (")
                                      + QStringLiteral("       SELECT ") + campos.join(QStringLiteral(", "))
                                      + QStringLiteral("       FROM ") + cualOrigen + R + QStringLiteral(" ) I ")
                                      + QStringLiteral(" WHERE ") + Coinciden(claves, QStringLiteral("I"), destino)}};
    }
    case ModoCopia::Agregar:
        break;
    }
    // The NOT EXISTS test skips keys the destination already holds, so existing rows do not make
    // the insert fail. Here the range is outside the subquery and applies to the source of the
    // insert.
    return {{QStringLiteral("Database"), QStringLiteral("INSERT INTO ") + cualDestino + QStringLiteral(" SELECT * FROM ")
                                             + origen + QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + cualDestino
                                             + QStringLiteral(" X WHERE ") + Coinciden(claves, QStringLiteral("X"), origen)
                                             + QLatin1Char(')') + R2}};
}

// The progress window is closed on both ways out, with an exception passed on to the caller. A
// statement error does not raise: it comes back as text, so callers must look at the result.
QString CopiarRegistros(TQZLTable* Origen, TQZLTable* Destino, ModoCopia Modo)
{
    CursorEspera cursor;
    if (ModuloDatos)
        ModuloDatos->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Copiando Registros"), QString());
    QString r;
    try {
        r = EjecutarTodo(SentenciasCopia(Origen, Destino, Modo));
    } catch (...) {
        // Without this an exception would leave the progress window open over the warning that
        // follows.
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
        throw;
    }
    if (ModuloDatos)
        ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    return r;
}

QList<Empresa> EmpresasDelUsuario(bool IncluirActual)
{
    QList<Empresa> r;
    if (!ModuloDatos || !fGENEINIC)
        return r;
    const QString perfil = ModuloDatos->GetCodigoUsuarioPerfil(fGENEINIC->CodigoUsuarioActual);
    // The setting holds one company code per line, with either line ending accepted. Codes are
    // compared as whole text, so "03" in the list does not admit company 3.
    const QStringList permitidas =
        ModuloDatos->LeerConfiguracionUsuario(perfil, QStringLiteral("Empresas")).split(QRegularExpression(QStringLiteral("\r\n|\n")));
    const QString filas = TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("SELECT Codigo, Nombre FROM EMPRESA ORDER BY Codigo"),
                                                             QStringLiteral("DatabaseGeneral"), QString());
    // A failed query gives an empty list, the same answer as a user without companies.
    if (FalloCopia(filas))
        return r;
    for (const QString& fila : filas.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString codigo = fila.section(QLatin1Char('|'), 0, 0).trimmed();
        if (!permitidas.contains(codigo))
            continue;
        if (!IncluirActual && codigo.toInt() == fGENEINIC->CodigoEmpresaActual)
            continue;
        // Everything after the first bar is the name, so "3|Norte|Sur" keeps "Norte|Sur" whole.
        r.append({codigo.toInt(), fila.section(QLatin1Char('|'), 1)});
    }
    return r;
}

// Two flags keep the outcomes apart: fallo ends the run after the company where an exception
// arose, while incompleta lets it go on and only changes the closing message and the result.
bool CopiarRegistrosEmpresas(TQZLTable* Cabecera, const QList<TQZLTable*>& Lineas, const QList<int>& Empresas,
                             ModoCopia Modo, bool Consistencia)
{
    CursorEspera cursor;
    bool fallo = false;
    bool incompleta = false;  // a table's statements failed (told by the statement service) and the copy went on
    QStringList hechos;
    // The name only serves the message, so a failed lookup is ignored and the bare code is shown:
    // "5 - Norte" with a name, "5" without.
    auto nombreEmpresa = [](int C) {
        QString nombre;
        try {
            nombre = bd::Texto(QStringLiteral("SELECT Nombre FROM EMPRESA WHERE Codigo = ?"), {C},
                               QStringLiteral("DatabaseGeneral"));
        } catch (const std::exception&) {
        }
        return nombre.isEmpty() ? QString::number(C) : QString::number(C) + QStringLiteral(" - ") + nombre;
    };
    for (int C : Empresas) {
        if (C == fGENEINIC->CodigoEmpresaActual)
            continue;
        // Sustituir adds no rows and so cannot leave lines without a header; it takes the table by
        // table path even with Consistencia.
        if (Consistencia && Modo != ModoCopia::Sustituir) {
            Recuento cabeceras;
            CopiaConsistente(Cabecera, Lineas, C, Modo, fallo, cabeceras);
            if (fallo)
                break;
            QString t = QStringLiteral("Empresa ") + nombreEmpresa(C) + QStringLiteral(". ")
                        + TModuloDatos::NombreTablaOriginal(Cabecera->TableName()) + QStringLiteral(": ")
                        + QString::number(cabeceras.Anadidos) + QStringLiteral(" añadidos, ")
                        + QString::number(cabeceras.Sustituidos) + QStringLiteral(" sustituidos");
            if (cabeceras.Quedan)
                t += QStringLiteral(", ") + QString::number(cabeceras.Quedan) + QStringLiteral(" sin copiar");
            if (!Lineas.isEmpty())
                t += QStringLiteral(", con sus líneas");
            hechos << t;
            continue;
        }
        QStringList tablas;
        try {
            std::unique_ptr<TQZLTable> destino = TablaEmpresa(C, Cabecera->TableName());
            if (!destino)
                Abort();
            // The header table is copied whole before any line table, so the headers are in place
            // when lines referring to them arrive.
            Recuento r;
            const auto [ofrecidos, existentes] = Contar(Cabecera, destino.get());
            const bool fallida = !CopiarRegistros(Cabecera, destino.get(), Modo).isEmpty();
            Sumar(r, Modo, ofrecidos, existentes, fallida);
            incompleta = incompleta || r.Fallidos;
            tablas << TextoRecuento(Cabecera->TableName(), Modo, r);
        } catch (const std::exception& e) {
            AvisoEmpresa(C, QString::fromUtf8(e.what()));
            fallo = true;
            break;
        }
        for (TQZLTable* linea : Lineas) {
            if (!linea)
                continue;
            try {
                Recuento r;
                // Each header record sets the lines to copy, and the range is read anew for it.
                // With three headers of 2, 0 and 5 lines, r ends up with 7 rows offered.
                for (Cabecera->First(); !Cabecera->Eof(); Cabecera->Next()) {
                    std::unique_ptr<TQZLTable> d = TablaEmpresa(C, linea->TableName());
                    if (!d)
                        Abort();
                    const auto [ofrecidos, existentes] = Contar(linea, d.get());
                    const bool fallida = !CopiarRegistros(linea, d.get(), Modo).isEmpty();
                    Sumar(r, Modo, ofrecidos, existentes, fallida);
                }
                incompleta = incompleta || r.Fallidos;
                tablas << TextoRecuento(linea->TableName(), Modo, r);
            } catch (const std::exception& e) {
                AvisoEmpresa(C, QString::fromUtf8(e.what()));
                fallo = true;
            }
        }
        // Leaves before the company is added to hechos, so the closing message lists only
        // companies gone through to the end.
        if (fallo)
            break;
        hechos << QStringLiteral("Empresa ") + nombreEmpresa(C) + QStringLiteral(". ") + tablas.join(QStringLiteral("; "));
    }
    if (fallo && ModuloDatos)
        ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    // The user is told what was copied where (what a failed company left is
    // in its own warning).
    if (hechos.isEmpty())
        return !fallo;
    if (fallo)
        MensajeInformacion(QStringLiteral("Copiado antes del error:\r\n") + hechos.join(QStringLiteral("\r\n")));
    else if (incompleta)
        MensajeAdvertencia(QStringLiteral("Copia de registros terminada con errores.\r\n") + hechos.join(QStringLiteral("\r\n")));
    else
        MensajeInformacion(QStringLiteral("Copia de registros terminada.\r\n") + hechos.join(QStringLiteral("\r\n")));
    return !fallo && !incompleta;
}

}  // namespace copiaempresas
