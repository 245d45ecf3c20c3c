// The structure files: the definition of every table, read at run time, the
// column definitions and creation scripts built from it, and the foreign-key
// lists.
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"

#include <QDir>
#include <QFileInfo>

namespace {


QStringList tokens(const QString& linea) { return linea.split(QLatin1Char('/')); }


QString identificador(const QString& nombre)
{
    QString r;
    NormalizarIdentificador(nombre, r);
    return r;
}

bool esTipoTexto(const QString& tipo)
{
    return tipo == QLatin1String("ftString") || tipo == QLatin1String("ftAnsiString")
           || tipo == QLatin1String("ftWideString");
}

// The comma list of sections asked for; empty asks for all.
bool pideSeccion(const QString& opciones, const QString& seccion)
{
    if (opciones.trimmed().isEmpty())
        return true;
    // Entries are compared whole, so asking for CamposUsuario does not also bring in Campos.
    for (const QString& o : opciones.split(QLatin1Char(',')))
        if (o.trimmed() == seccion)
            return true;
    return false;
}

// The structure files are looked for beside the DATABASE.TXT in use, wherever that is.
QString carpetaEstructuras() { return QFileInfo(RutaDatabaseTXT()).path() + QLatin1Char('/'); }

QString rutaEstructura(const QString& nombre)
{
    // A name that already carries a folder is used as it comes.
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')))
        return nombre;
    return carpetaEstructuras() + nombre;
}

// The file's name with another extension ("DATABASE.TXT" -> "DATABASE.ESP").
QString conExtension(const QString& nombre, const QString& extension)
{
    const int punto = nombre.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder, not to an extension: "datos.v1/BASE"
    // becomes "datos.v1/BASE.ESP", without cutting the folder's name.
    const int barra = std::max(nombre.lastIndexOf(QLatin1Char('/')), nombre.lastIndexOf(QLatin1Char('\\')));
    return (punto > barra ? nombre.left(punto) : nombre) + extension;
}

// The lines of the first block of a table: the first run of lines whose
// token 0 is its name.
QStringList primerBloque(const QStringList& lineas, const QString& tabla, Qt::CaseSensitivity cs)
{
    QStringList out;
    bool dentro = false;
    for (const QString& l : lineas) {
        // Any line of another table, or a blank one, ends the block, and later blocks of the same
        // table are ignored. That is what lets a definition placed further up in the text replace
        // the one below it.
        const bool es = l.section(QLatin1Char('/'), 0, 0).compare(tabla, cs) == 0;
        if (es) {
            dentro = true;
            out << l;
        } else if (dentro) {
            break;
        }
    }
    return out;
}

QString clase(const QString& linea) { return linea.section(QLatin1Char('/'), 1, 1); }


}  // namespace

// ------------------------------------------------------------ definitions

QString TfGENEINIC::ReglaNombreSQL(const QString& Nombre)
{
    QString n = Nombre;
    // One rule or the other applies, not both: "Año" gives "A_o" and "Cod-Post" gives "CodPost",
    // while a name with ñ keeps its hyphens.
    if (n.contains(QStringLiteral("ñ")))
        return n.replace(QStringLiteral("ñ"), QStringLiteral("_"));
    return n.remove(QLatin1Char('-'));
}

// An empty result means the line defines no valid column; ErroresEstructuraTabla relies on this to
// find unknown field types, so a new type has to be added here to be accepted there.
QString TfGENEINIC::GetSQLColumnDefinition(const QString& ScriptDATABASETXT) const
{
    const QStringList t = tokens(ScriptDATABASETXT);
    if (t.size() < 6 || t[1] != QLatin1String("C"))
        return QString();
    const QString n = ReglaNombreSQL(t[3]);
    const QString& tipo = t[4];
    const QString& l = t[5];
    if (tipo == QLatin1String("ftString") || tipo == QLatin1String("ftAnsiString"))
        return n + QStringLiteral(" VARCHAR(") + l + QStringLiteral(") DEFAULT ''");
    if (tipo == QLatin1String("ftWideString"))
        return n + QStringLiteral(" NVARCHAR(") + l + QStringLiteral(") DEFAULT ''");
    if (tipo == QLatin1String("ftSmallint") || tipo == QLatin1String("ftSmallInt"))
        return n + QStringLiteral(" SMALLINT DEFAULT 0");
    if (tipo == QLatin1String("ftInteger"))
        return n + QStringLiteral(" INTEGER DEFAULT 0");
    // Exchange rates and factors keep 12 decimals, everything else 8. Cambio must be the whole
    // name, while Factor may stand anywhere in it; both are looked for after ReglaNombreSQL has
    // been applied.
    if (tipo == QLatin1String("ftFloat") || tipo == QLatin1String("ftBCD"))
        return n + QLatin1Char(' ')
               + (n == QLatin1String("Cambio") || n.contains(QLatin1String("Factor")) ? QStringLiteral("DECIMAL(28,12)")
                                                                                       : QStringLiteral("DECIMAL(28,8)"))
               + QStringLiteral(" DEFAULT 0");
    // The default is the zero date of the settings, so a row inserted without the column gets that
    // date and not a NULL.
    if (tipo == QLatin1String("ftDateTime"))
        return n + QStringLiteral(" DATETIME DEFAULT '") + StartupSettings().FechaCeroSQL + QLatin1Char('\'');
    // No DEFAULT here: the server numbers an identity column itself, starting at 1 in steps of 1.
    if (tipo == QLatin1String("ftAutoInc"))
        return n + QStringLiteral(" INTEGER IDENTITY(1,1)");
    // Length 0 stands for a blob without a declared limit; any other length is written into the
    // VARBINARY as it is.
    if (tipo == QLatin1String("ftBlob"))
        return l == QLatin1String("0") ? n + QStringLiteral(" IMAGE ") : n + QStringLiteral(" VARBINARY(") + l + QStringLiteral(") ");
    if (tipo == QLatin1String("ftMemo"))
        return n + QStringLiteral(" TEXT DEFAULT ''");
    if (tipo == QLatin1String("ftGraphic"))
        return n + QStringLiteral(" IMAGE");
    return QString();
}

QString TfGENEINIC::GetScriptTabla(const QStringList& EstructuraTabla, const QString& Opciones) const
{
    const QString opciones = Opciones.isEmpty() ? QStringLiteral("Tabla,Indices") : Opciones;
    // The table's name comes from the first line alone; the caller must pass the lines of a single
    // table.
    const QString tabla = EstructuraTabla.isEmpty() ? QString() : EstructuraTabla.first().section(QLatin1Char('/'), 0, 0);
    if (tabla.isEmpty())
        return QString();
    QString script;
    // Options are searched as substrings, so "Tablas" also satisfies this test; it asks for the
    // table and, further down, for separators before the indexes.
    if (opciones.contains(QLatin1String("Tabla"))) {
        QStringList columnas;
        for (const QString& l : EstructuraTabla)
            if (clase(l) == QLatin1String("C"))
                columnas << l;
        script += SentenciaCreateTable(tabla, columnas, true);
    }
    if (opciones.contains(QLatin1String("Indices")))
        for (const QString& l : EstructuraTabla) {
            const QStringList t = tokens(l);
            // The primary index is left out because SentenciaCreateTable already makes it as the
            // table's constraint. The size test comes first, as tokens 3 and 4 are read.
            if (t.size() < 5 || t[1] != QLatin1String("I") || t[3] == QLatin1String("<Primary>"))
                continue;
            if (opciones.contains(QLatin1String("Tablas")))
                script += QStringLiteral("; ");
            // The table's name goes in front so that indexes of different tables can be told
            // apart. The columns come separated by semicolons in the file: "Codigo;Fecha" ends as
            // "(Codigo,Fecha)".
            script += QStringLiteral("CREATE INDEX ") + tabla + QLatin1Char('_') + identificador(t[3])
                      + QStringLiteral("  ON ") + tabla + QStringLiteral(" (") + QString(t[4]).replace(QLatin1Char(';'), QLatin1Char(','))
                      + QStringLiteral(") ");
        }
    return script;
}

// Key columns are gathered while the columns are written, since the constraint naming them comes
// at the end. NormalizarClaves affects only the names in that constraint, not the columns
// themselves.
QString TfGENEINIC::SentenciaCreateTable(const QString& Tabla, const QStringList& Columnas, bool NormalizarClaves) const
{
    QString columnas;
    QStringList claves;
    for (const QString& l : Columnas) {
        columnas += GetSQLColumnDefinition(l);
        // A key column is written without NULL, because a primary key cannot hold it; all others
        // accept it.
        if (l.section(QLatin1Char('/'), 6, 6) == QLatin1String("*")) {
            columnas += QStringLiteral(", ");
            const QString clave = ReglaNombreSQL(l.section(QLatin1Char('/'), 3, 3));
            claves << (NormalizarClaves ? identificador(clave) : clave);
        } else {
            columnas += QStringLiteral(" NULL, ");
        }
    }
    QString sentencia = QStringLiteral("CREATE TABLE dbo.") + Tabla + QStringLiteral(" (") + columnas;
    if (!claves.isEmpty())
        sentencia += QStringLiteral("CONSTRAINT ") + Tabla + QStringLiteral("_Clave1 PRIMARY KEY (")
                     + claves.join(QLatin1Char(',')) + QStringLiteral("))");
    else
        sentencia += QLatin1Char(')');
    // Each column leaves ", " behind it. The constraint needs that comma, but without keys the
    // text ends in "NULL, )", which becomes "NULL)" here.
    return sentencia.replace(QStringLiteral(", )"), QStringLiteral(")"));
}

QString TfGENEINIC::GetScriptTablaTemporal(const QString& EstructuraTabla, const QString& Opciones) const
{
    QStringList lineas;
    // The prefix lands in token 0, the table's name, so CLIENTES/C/... becomes TEMP_CLIENTES/C/...
    // and the rest of the line is untouched.
    for (const QString& l : SplitLines(EstructuraTabla))
        lineas << QStringLiteral("TEMP_") + l;
    return GetScriptTabla(lineas, Opciones);
}

// ---------------------------------------------------------- the files

namespace {

// Changes go in front of the text rather than into it, because readers take only the first block
// of a table. New definitions replace the old one whole; complementary ones are put together with
// what the table already had.
QString mezclarComplementario(TfGENEINIC& f, const QString& texto, const QString& archivo)
{
    QStringList nuevas;
    QStringList complementarias;
    // Lines before any heading count as new definitions.
    bool enComplementarias = false;
    for (const QString& l : SplitLines(archivo)) {
        const QString recortada = l.trimmed();
        if (recortada.isEmpty())
            continue;
        if (recortada == QLatin1String("[Definiciones Nuevas o Sustitutivas]")) {
            enComplementarias = false;
            continue;
        }
        if (recortada == QLatin1String("[Definiciones Complementarias]")) {
            enComplementarias = true;
            continue;
        }
        (enComplementarias ? complementarias : nuevas) << l;
    }
    QString resultado = texto;
    // The blank line between them closes the last new block; without it, a block of the same table
    // right below would be read as its continuation.
    if (!nuevas.isEmpty())
        resultado = nuevas.join(CRLF) + CRLF + CRLF + resultado;
    if (!complementarias.isEmpty()) {
        const QString textoComplementario = complementarias.join(CRLF);
        QStringList partes;
        // The tables are found by GetTablasArchivoCfg, which needs a date after a bar on some line
        // of the table; complementary lines of a table with no such date are not merged.
        for (const QString& tabla : SplitLines(f.GetTablasArchivoCfg(textoComplementario, QString()))) {
            static const std::pair<const char*, const char*> secciones[] = {
                {"Campos", "C"}, {"Indices", "I"}, {"SQL", "SQL"}};
            for (const auto& [seccion, tipo] : secciones) {
                // Read from the text that already has the new definitions in front, so additions
                // extend the replaced version. Each section is followed by its own added lines,
                // which keeps fields, indexes and SQL together. User fields are not asked for, so
                // they are not written into the text.
                partes << f.GetScriptCfgTabla(tabla, resultado, QString::fromLatin1(seccion));
                for (const QString& l : complementarias)
                    if (l.section(QLatin1Char('/'), 0, 0) == tabla && clase(l) == QLatin1String(tipo))
                        partes << l;
            }
        }
        // Joining the sections leaves blank lines, and one inside a table would end its block
        // there and hide what follows.
        const QString delante = ReemplazarTextoRecursivo(CRLF + CRLF, CRLF, partes.join(CRLF));
        resultado = delante + CRLF + resultado;
    }
    return resultado;
}

}  // namespace

// The order gives the precedence: the special file goes above the main one, so its tables win, and
// the complementary files are then merged over both. Only a missing main file is reported to the
// user; the others are optional.
QString TfGENEINIC::GetArchivoCfg(const QString& NombreArchivoCfg, const QString& NombreArchivoCfgEspecial,
                                  const QString& NombresArchivosCfgComplementarios)
{
    QString texto;
    if (!NombreArchivoCfgEspecial.isEmpty()) {
        const QString ruta = rutaEstructura(NombreArchivoCfgEspecial);
        if (QFileInfo::exists(ruta)) {
            try {
                texto = ReadTextFile(ruta);
            } catch (const std::exception&) {
            }
        }
    }
    const QString principal = rutaEstructura(NombreArchivoCfg);
    try {
        const QString t = ReadTextFile(principal);
        if (!t.isEmpty())
            texto += CRLF + t;
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("No está disponible el archivo ") + principal);
    }
    // Each file is merged over the result of the ones before it, so the order of the list matters.
    for (const QString& nombre : NombresArchivosCfgComplementarios.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString ruta = rutaEstructura(nombre.trimmed());
        if (!QFileInfo::exists(ruta))
            continue;
        try {
            // The text is replaced only when reading and merging have succeeded; a failure leaves
            // it as it was and the next file follows.
            texto = mezclarComplementario(*this, texto, ReadTextFile(ruta));
        } catch (const std::exception&) {
        }
    }
    return texto;
}

// The files are read and merged again on every call, so callers in a loop should keep the result.
QString TfGENEINIC::GetArchivoCfgPorDefecto()
{
    const QString principal = QStringLiteral("DATABASE.TXT");
    return GetArchivoCfg(principal, conExtension(principal, QStringLiteral(".ESP")),
                         conExtension(principal, QStringLiteral(".VRT")));
}

QString TfGENEINIC::GetScriptCfgTabla(const QString& NombreTabla, const QString& strArchivoCfg, const QString& Opciones)
{
    // The table's name must match in case here, unlike in ErroresEstructuraTabla.
    const QStringList bloque = primerBloque(SplitLines(strArchivoCfg), NombreTabla, Qt::CaseSensitive);
    QStringList out;
    auto agregar = [&](const QString& tipo) {
        for (const QString& l : bloque)
            if (clase(l) == tipo)
                out << l;
    };
    // The sections come out in this fixed order, whatever the order in Opciones; GetScriptCampo
    // depends on fields coming before indexes.
    if (pideSeccion(Opciones, QStringLiteral("Campos")))
        agregar(QStringLiteral("C"));
    // These lines do not come from strArchivoCfg but from LineasCamposUsuario, and empty options
    // include them too.
    if (pideSeccion(Opciones, QStringLiteral("CamposUsuario")))
        out << LineasCamposUsuario(NombreTabla, false);
    if (pideSeccion(Opciones, QStringLiteral("Indices")))
        agregar(QStringLiteral("I"));
    if (pideSeccion(Opciones, QStringLiteral("SQL")))
        agregar(QStringLiteral("SQL"));
    TStringList lista(out);
    return lista.Text();
}

QString TfGENEINIC::GetTablasArchivoCfg(const QString& strArchivoCfg, const QString& Opciones) const
{
    QStringList nombres;
    QHash<QString, QString> fechas;
    for (const QString& l : SplitLines(strArchivoCfg)) {
        // What follows the first bar is the date; lines without one are skipped, so a table is
        // listed only if at least one of its lines is dated.
        const QString fecha = l.section(QLatin1Char('|'), 1, 1);
        if (fecha.isEmpty())
            continue;
        const QString tabla = l.section(QLatin1Char('/'), 0, 0);
        if (!nombres.contains(tabla))
            nombres << tabla;
        fechas[tabla] += QLatin1Char('|') + fecha;
    }
    TStringList lista(nombres);
    lista.Sort();
    // Dates are added after sorting, so they do not affect the order, and each entry is still the
    // bare name when it is looked up. A table with two dated lines gives "CLIENTES|d1|d2".
    if (Opciones.contains(QLatin1String("IncluirFecha")))
        for (QString& entrada : lista.lines())
            entrada += fechas.value(entrada);
    return lista.Text();
}

QString TfGENEINIC::GetTablasFromArchivoCfg(const QString& Opciones)
{
    QStringList out;
    for (const QString& entrada : SplitLines(GetTablasArchivoCfg(GetArchivoCfgPorDefecto(), QString()))) {
        const QString tabla = entrada.section(QLatin1Char('|'), 0, 0);
        // Here the option is compared whole, not searched for; any other value lists every table.
        if (Opciones == QLatin1String("ExcluirTablasBDGeneral") && EsTablaBDGeneral(tabla))
            continue;
        if (Opciones == QLatin1String("IncluirSoloTablasBDGeneral") && !EsTablaBDGeneral(tabla))
            continue;
        out << tabla;
    }
    return TStringList(out).Text();
}

QString TfGENEINIC::GetCamposTablaFromScript(const QString& NombreTabla, const QString& Script,
                                             const QString& Opciones) const
{
    QStringList out;
    for (const QString& l : SplitLines(Script)) {
        const QStringList t = tokens(l);
        if (t.size() < 5 || t[0] != NombreTabla || t[1] != QLatin1String("C"))
            continue;
        // With IncluirTipo an entry reads "Codigo/ftString", otherwise just "Codigo".
        out << (Opciones.contains(QLatin1String("IncluirTipo")) ? t[3] + QLatin1Char('/') + t[4] : t[3]);
    }
    return TStringList(out).Text();
}

QString TfGENEINIC::GetCamposTablaFromArchivoCfg(const QString& NombreTabla, const QString& Opciones)
{
    // The empty options ask for all sections, so the user's fields are listed with the table's
    // own; the caller's Opciones only decide the form of each entry.
    return GetCamposTablaFromScript(NombreTabla, GetScriptCfgTabla(NombreTabla, GetArchivoCfgPorDefecto(), QString()),
                                    Opciones);
}

QString TfGENEINIC::GetScriptCampo(const QString& NombreTabla, const QString& NombreCampo, const QString& Opciones)
{
    // The slashes on both sides make it match a whole token: Codigo does not find CodigoPostal.
    const QString buscado = QLatin1Char('/') + NombreCampo + QLatin1Char('/');
    for (const QString& l : SplitLines(GetScriptCfgTabla(NombreTabla, GetArchivoCfgPorDefecto(), QString())))
        if (l.contains(buscado))
            return Opciones.contains(QLatin1String("TipoCampo")) ? l.section(QLatin1Char('/'), 4, 4) : l;
    return QString();
}

// Gives one message for each fault, with the file and the line counted from 1. An empty list means
// no fault was found, which is also the result when the table does not appear at all.
QStringList TfGENEINIC::ErroresEstructuraTabla(const QString& Texto, const QString& Archivo,
                                               const QString& NombreTabla, bool ComprobarDuplicados) const
{
    QStringList errores;
    const QStringList lineas = SplitLines(Texto);
    int primeraLinea = 0;  // where the table's first block begins
    bool enBloque = false;
    for (int i = 0; i < lineas.size(); ++i) {
        const QString& l = lineas[i];
        const QStringList t = tokens(l);
        const bool deLaTabla = t[0].compare(NombreTabla, Qt::CaseInsensitive) == 0;
        if (!deLaTabla) {
            // Whatever is not of the table closes the block, so its next line starts another, just
            // as primerBloque sees it.
            enBloque = false;
            continue;
        }
        auto error = [&](const QString& motivo) {
            errores << Archivo + QStringLiteral(", línea ") + QString::number(i + 1) + QStringLiteral(": ") + motivo
                           + QStringLiteral(": ") + l;
        };
        if (!enBloque && primeraLinea > 0 && ComprobarDuplicados) {
            error(QStringLiteral("la tabla ") + NombreTabla + QStringLiteral(" ya está definida en la línea ")
                  + QString::number(primeraLinea));
            // One report for the repeated definition is enough.
            while (i + 1 < lineas.size() && lineas[i + 1].section(QLatin1Char('/'), 0, 0).compare(NombreTabla, Qt::CaseInsensitive) == 0)
                ++i;
            continue;
        }
        // Without ComprobarDuplicados each later block moves this mark and has its lines checked
        // like the first.
        if (!enBloque)
            primeraLinea = i + 1;
        enBloque = true;
        // value() gives an empty class when the line has no second token, and it ends in the last
        // message below instead of reading past the list.
        const QString tipoLinea = t.value(1);
        if (tipoLinea == QLatin1String("C")) {
            // The tests go from the general to the particular. Once the class, the size and the
            // name are known to be right, an empty column definition can only mean an unknown
            // type.
            if (t.size() < 6) {
                error(QStringLiteral("faltan datos en la definición del campo"));
            } else if (t[3].trimmed().isEmpty()) {
                error(QStringLiteral("el campo no tiene nombre"));
            } else if (GetSQLColumnDefinition(l).isEmpty()) {
                error(QStringLiteral("el tipo de campo ") + t[4] + QStringLiteral(" no es válido"));
            } else if (esTipoTexto(t[4]) || (t[4] == QLatin1String("ftBlob") && t[5] != QLatin1String("0"))) {
                bool ok = false;
                const int longitud = t[5].toInt(&ok);
                // Both ends are accepted: 1 and 8000 pass, 0 and 8001 are reported. A blob of
                // length 0 does not get here, as it has no declared limit.
                if (!ok || longitud < 1 || longitud > 8000)
                    error(QStringLiteral("la longitud ") + t[5] + QStringLiteral(" no es válida"));
            }
        } else if (tipoLinea == QLatin1String("I")) {
            if (t.size() < 5 || t[3].trimmed().isEmpty() || t[4].trimmed().isEmpty())
                error(QStringLiteral("faltan datos en la definición del índice"));
        } else if (tipoLinea != QLatin1String("SQL")) {
            error(QStringLiteral("la línea no es de campo (C), índice (I) ni SQL"));
        }
    }
    return errores;
}

// ------------------------------------------------------------ foreign keys

namespace {

// The file of that name in the folder, the name's case aside; empty when none.
QString ArchivoEnCarpeta(const QString& Carpeta, const QString& Nombre)
{
    if (Carpeta.isEmpty())
        return QString();
    const QDir d(Carpeta);
    // The exact name is preferred; the folder is listed only when that fails, which matters on
    // file systems that tell upper from lower case.
    if (QFileInfo::exists(d.filePath(Nombre)))
        return d.filePath(Nombre);
    for (const QString& f : d.entryList(QDir::Files))
        if (f.compare(Nombre, Qt::CaseInsensitive) == 0)
            return d.filePath(f);
    return QString();
}

}  // namespace

// Each line reads key|reference|programs. PEDIDOS.Cliente|CLIENTES.Codigo|P1 gives
// PEDIDOS.Cliente=CLIENTES.Codigo in the list of keys and PEDIDOS.Cliente=P1 in the list of
// programs.
void TfGENEINIC::CargarClavesForaneas()
{
    // Both lists are emptied first, so loading again replaces the earlier entries.
    ListaClavesForaneas.Clear();
    ListaProgramasClavesForaneas.Clear();
    QStringList lineas;
    // Each file from the working folder, else the one the installation keeps
    // with its structure files; the name's case aside.
    const QString estructuras = QFileInfo(RutaDatabaseTXT()).absolutePath();
    for (const char* nombre : {"FORGKEYS.TXT", "FORGKEYS.ESP"}) {
        QString ruta = ArchivoEnCarpeta(StartupSettings().DirectorioTrabajo, QString::fromLatin1(nombre));
        // The structure folder is tried only when the installation has a path for the general
        // database. The choice is made for each file on its own, so the two may come from
        // different folders.
        if (ruta.isEmpty() && !RutasInstalacion().PathBaseDatosGeneral.isEmpty())
            ruta = ArchivoEnCarpeta(estructuras, QString::fromLatin1(nombre));
        if (ruta.isEmpty())
            continue;
        try {
            // The lines of both files are added together, the .ESP after the .TXT; it does not
            // replace it.
            lineas << SplitLines(ReadTextFile(ruta));
        } catch (const std::exception&) {
        }
    }
    for (const QString& linea : lineas) {
        const int barra = linea.indexOf(QLatin1Char('|'));
        if (barra < 0)
            continue;
        const QString clave = linea.left(barra);
        const QString resto = linea.mid(barra + 1);
        const QString referencia = resto.section(QLatin1Char('|'), 0, 0);
        const QString programas = resto.section(QLatin1Char('|'), 1, 1);
        // With a single reference the program is filed under the key; with several it is filed
        // under each reference, since the key alone would not tell which one is meant.
        if (!referencia.contains(QLatin1Char(','))) {
            ListaClavesForaneas.Add(clave + QLatin1Char('=') + referencia);
            if (!programas.isEmpty())
                ListaProgramasClavesForaneas.Add(clave + QLatin1Char('=') + programas);
            continue;
        }
        const QStringList listaProgramas = programas.split(QLatin1Char(','));
        // For a key of any table the first program is also filed under the key itself.
        // *.Cuenta|A.Cta,B.Cta|P1,P2 gives *.Cuenta=P1 here, and A.Cta=P1 and B.Cta=P2 in the loop
        // below.
        if (clave.startsWith(QLatin1String("*.")) && !listaProgramas.value(0).isEmpty())
            ListaProgramasClavesForaneas.Add(clave + QLatin1Char('=') + listaProgramas.value(0));
        const QStringList referencias = referencia.split(QLatin1Char(','));
        for (int p = 0; p < referencias.size(); ++p) {
            const QString& item = referencias[p];
            // An empty reference is passed over but still counts in p, so the later ones keep
            // their own programs.
            if (item.isEmpty())
                continue;
            ListaClavesForaneas.Add(clave + QLatin1Char('=') + item);
            // Programs pair with references by position; a reference without one takes the whole
            // programs text. With only P1 given for two references, both get P1.
            const QString programa = listaProgramas.value(p).isEmpty() ? programas : listaProgramas.value(p);
            if (!programa.isEmpty())
                ListaProgramasClavesForaneas.Add(item + QLatin1Char('=') + programa);
        }
    }
}
