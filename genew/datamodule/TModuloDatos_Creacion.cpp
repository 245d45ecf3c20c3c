// Creation and destruction of the general data module, the general
// parameters (PARAGENE) with their computed fields and caches, the base
// currency and the company data of an invoice.
#include "components/QZLDataSource.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "platform/db/Connection.h"
#include "platform/db/NamedLock.h"

#include <memory>
#include <optional>

namespace {

// The code of the administrator of a new installation.
const QString CodigoAdministrador = QStringLiteral("ADMIN");

// The base currency while none is read, or when PARAGENE names one MONEDA
// lacks: money keeps its cents, never rounded to whole units for want of a
// row.
TMonedaBase monedaSinFila()
{
    // Only Decimales is set here. The other members keep what TMonedaBase itself gives them.
    TMonedaBase m;
    m.Decimales = 2;
    return m;
}

// One shared currency for the whole program: ActualizarMonedaBase writes it and MonedaBase() reads
// it. Being built on first use, it already has its two decimals before a table has been opened.
TMonedaBase& monedaBase()
{
    static TMonedaBase m = monedaSinFila();
    return m;
}

bool& moduloCreado()
{
    static bool creado = false;
    return creado;
}

// The computed fields of PARAGENE.
const char* const CamposCalculados[] = {"OrganismoTributario", "TieneTicketBAI", "TieneTicketBAITransitorio",
                                        "TieneBATUZ", "TieneBATUZTransitorio", "TieneBATUZEnFacturacion",
                                        "TieneSDH", "TieneLOGSDH", "TieneDeCA", "TieneLOGDeCA"};

// A setting of the one parameter row: empty (or 0) while the table is closed
// or still without its row.
TField* campoParametro(TQZLTable* t, const QString& nombre)
{
    // A null table, a closed one and one without its row all give a null field, so the two readers
    // below test the pointer before using it.
    if (!t || !t->Active() || t->IsEmpty())
        return nullptr;
    return t->FindField(nombre);
}

QString textoParametro(TQZLTable* t, const QString& nombre)
{
    const TField* f = campoParametro(t, nombre);
    return f ? f->AsString() : QString();
}

// A missing row, a null column and a stored zero all come back as 0.0; the caller cannot tell them
// apart.
double numeroParametro(TQZLTable* t, const QString& nombre)
{
    const TField* f = campoParametro(t, nombre);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

}  // namespace

// The reference points at the live shared value, so a caller that keeps it sees the new figures
// after the next ActualizarMonedaBase.
const TMonedaBase& MonedaBase() { return monedaBase(); }
bool ModuloDatosCreado() { return moduloCreado(); }

// Builds the module's tables, sources and queries without opening them. Tables whose real name
// depends on the chosen company are left unnamed here and get it in ModuloDatosCreate through
// NombreTablaReal.
void TModuloDatos::CrearComponentes()
{
    // The module is the owner of each table made here. An empty tableName means that the name is
    // not set at this point.
    auto tabla = [this](const char* nombre, const QString& tableName) {
        auto* t = new TQZLTable(this);
        t->setObjectName(QString::fromLatin1(nombre));
        if (!tableName.isEmpty())
            t->SetTableName(tableName);
        return t;
    };
    ParamGenerales = tabla("ParamGenerales", QString());
    // These fields have no column in PARAGENE. They are marked fkCalculated, and their text is
    // filled in by ParamGeneralesCalcFields, which finds them by these same names.
    for (const char* nombre : CamposCalculados) {
        auto* f = new TStringField(ParamGenerales);
        f->SetFieldName(QString::fromLatin1(nombre));
        f->SetSize(100);
        f->SetFieldKind(fkCalculated);
        f->SetDataSet(ParamGenerales);
    }
    // Both handlers are connected before the table is opened, so the first row read already gets
    // its computed fields.
    ParamGenerales->AfterPost = [this](TDataSet* d) { ParamGeneralesAfterPost(d); };
    ParamGenerales->OnCalcFields = [this](TDataSet* d) { ParamGeneralesCalcFields(d); };
    Usuario = tabla("Usuario", QStringLiteral("USUARIO"));
    Empresa = tabla("Empresa", QStringLiteral("EMPRESA"));
    IncAplicacion = tabla("IncAplicacion", QStringLiteral("INCAPLIC"));
    Responsabilidad = tabla("Responsabilidad", QString());
    GATablas = tabla("GATablas", QString());
    GAnalisis = tabla("GAnalisis", QString());
    RegistroAccesos = tabla("RegistroAccesos", QString());
    Moneda = tabla("Moneda", QString());
    QR_Export_Table = tabla("QR_Export_Table", QString());
    QR_Export_LTable = tabla("QR_Export_LTable", QString());
    // Loaded comes after the computed fields and the handlers of ParamGenerales are in place, and
    // before anything is opened.
    for (TQZLTable* t : {ParamGenerales, Usuario, Empresa, IncAplicacion, Responsabilidad, GATablas, GAnalisis,
                         RegistroAccesos, Moneda, QR_Export_Table, QR_Export_LTable})
        t->Loaded();
    DSEmpresa = new TQZLDataSource(this);
    DSEmpresa->setObjectName(QStringLiteral("DSEmpresa"));
    DSEmpresa->SetDataSet(Empresa);
    // DSMoneda gets no data set yet: ModuloDatosCreate connects it once Moneda has its name and
    // has been opened.
    DSMoneda = new TQZLDataSource(this);
    DSMoneda->setObjectName(QStringLiteral("DSMoneda"));
    LockTable = new TADOQuery(this);
    LockTable->setObjectName(QStringLiteral("LockTable"));
    Query1 = new TQZLQuery(this);
    Query1->setObjectName(QStringLiteral("Query1"));
}

// Prepares the module for the current user and company. Without fGENEINIC or either of its two
// databases, only the caches, the switches and the list are reset, and the module still counts as
// created. The order of the steps matters: Empresa is positioned before the parameters are opened,
// and the parameters are read before the templates, the tax rates and the currency.
void TModuloDatos::ModuloDatosCreate()
{
    // 1. Caches and switches.
    BufferDatabaseTXT.Clear();
    BufferGeneral.Clear();
    // A starting value for template 0, in force until LeerPlantillasNumericas finds a
    // PlantillaNumericaStd in PARAGENE.
    SetPlantillaNumerica(0, QStringLiteral("#,###.##"));
    BufferActivado = false;
    EsEliminacionMultiple = false;

    TfGENEINIC* f = fGENEINIC;
    if (f && f->Database && f->DatabaseGeneral) {
        const QString general = f->DatabaseGeneral->DatabaseName();
        // 3. Every table of the module, USUARIO included, exists from here on.
        {
            // This table lives only for the length of the block: it belongs to the module while
            // AbrirTablasForm(this) runs, and the unique_ptr deletes it on the way out, also when
            // an exception is thrown.
            std::unique_ptr<TQZLTable> usuarios(new TQZLTable(this));
            usuarios->setObjectName(QStringLiteral("TablaUsuarios"));
            usuarios->SetDatabaseName(general);
            usuarios->SetTableName(QStringLiteral("USUARIO"));
            // The database has to be set before the call to AbrirTablasForm, which is given the
            // whole module.
            IncAplicacion->SetDatabaseName(general);
            f->AbrirTablasForm(this);
            usuarios->Close();
        }

        // 4. The first user of an installation is its administrator. Two
        // copies starting a new installation at once define it once: the
        // second waits and finds it.
        Usuario->SetDatabaseName(general);
        // The lock is optional because it needs a live connection: Handle() is only dereferenced
        // when DatabaseGeneral is connected. It must cover both the test for an empty table and
        // the Post, or two copies could each find the table empty.
        std::optional<db::NamedLock> bloqueo;
        if (f->DatabaseGeneral->Connected())
            bloqueo.emplace(*f->DatabaseGeneral->Handle(), QStringLiteral("USUARIO ADMINISTRADOR"));
        Usuario->Close();  // read after the lock: the rows of the other copy count
        // A table that could not be opened is not taken for an empty one, so no administrator is
        // added in that case.
        if (f->AperturaTablaOK(Usuario) && Usuario->IsEmpty()) {
            try {
                Usuario->Append();
                Usuario->FieldByName(QStringLiteral("Codigo"))->SetAsString(CodigoAdministrador);
                Usuario->FieldByName(QStringLiteral("Nombre"))->SetAsString(QStringLiteral("Administrador"));
                Usuario->FieldByName(QStringLiteral("Categoria"))->SetAsString(QStringLiteral("Administrador"));
                // A new installation's first company (made with the company
                // table), so that its administrator can start the programs.
                Usuario->FieldByName(QStringLiteral("Empresas"))->SetAsString(QStringLiteral("1"));
                Usuario->Post();
                // The current user changes only after Post has succeeded; a failed insert leaves
                // CodigoUsuarioActual as it was.
                f->CodigoUsuarioActual = CodigoAdministrador;
            } catch (const std::exception&) {
                // Cancel drops the half-filled row. It may fail as well, and that failure is
                // swallowed so that the warning below is still shown and the start goes on.
                try {
                    Usuario->Cancel();
                } catch (const std::exception&) {
                }
                MensajeAdvertencia(QStringLiteral("¡Imposible definir el usuario administrador!"));
            }
        }
        // Released as soon as the administrator is settled, so that another copy does not wait for
        // the rest of this start. If an exception leaves earlier, the destructor of the optional
        // frees it.
        bloqueo.reset();

        // 5. The incident table is opened when an incident is written.
        IncAplicacion->Close();

        // 6. The suite's main and configuration programs keep no company data here.
        const bool programaSuite = EsEjecutableActual(QStringLiteral("TELQAR.EXE")) ||
                                   EsEjecutableActual(QStringLiteral("NESKARD.EXE")) ||
                                   EsEjecutableActual(QStringLiteral("KessarERP.EXE"));
        // Steps 7 and 8 both hang from this test. Step 8 does not depend on a chosen company, only
        // on the database in use.
        if (!programaSuite) {
            // 7. The company's parameters, once a company is chosen.
            if (f->CodigoEmpresaActual != 0) {
                bool hallada = false;
                try {
                    // FindKey leaves Empresa on the row of the current company. That position is
                    // needed below: ParamGeneralesCalcFields reads Configuracion from whatever row
                    // Empresa stands on, so this must come before ParamGenerales is opened.
                    hallada = f->AperturaTablaOK(Empresa) && Empresa->FindKey({f->CodigoEmpresaActual});
                } catch (const std::exception&) {
                    hallada = false;
                }
                // A failed open, a missing row and an exception end in the same warning. The
                // parameters are still opened, with the tax authority taken as empty if Empresa
                // has no row to read.
                if (!hallada)
                    MensajeAdvertencia(QStringLiteral("¡No ha sido posible posicionar el objeto de la tabla EMPRESA!"));

                ParamGenerales->SetTableName(NombreTablaReal(QStringLiteral("PARAGENE")));
                AbrirEIniciarTablaOK(ParamGenerales);
                // Needs ParamGenerales open: with the table closed the settings read as empty and
                // template 0 would keep its starting value.
                LeerPlantillasNumericas();
                // Index 0 is the zero rate. Indexes 1 to 5 follow the columns Iva1 to Iva5 and
                // Recargo1 to Recargo5, so index 3 holds Iva3 and Recargo3; an empty column gives
                // 0.
                PorcentajeIVA[0] = 0;
                PorcentajeRgo[0] = 0;
                for (int i = 1; i <= 5; ++i) {
                    PorcentajeIVA[i] = numeroParametro(ParamGenerales, QStringLiteral("Iva") + QString::number(i));
                    PorcentajeRgo[i] = numeroParametro(ParamGenerales, QStringLiteral("Recargo") + QString::number(i));
                }
                const std::pair<TQZLTable*, const char*> tablas[] = {{Responsabilidad, "RESPDOC"},
                                                                     {GATablas, "GRANTAB"},
                                                                     {GAnalisis, "GRANALIS"},
                                                                     {RegistroAccesos, "REGACCES"},
                                                                     {Moneda, "MONEDA"}};
                // The name is resolved here and not in CrearComponentes, because by now the
                // company is known.
                for (const auto& [t, nombre] : tablas) {
                    t->SetTableName(NombreTablaReal(QString::fromLatin1(nombre)));
                    AbrirEIniciarTablaOK(t);
                }
                DSMoneda->SetDataSet(Moneda);
                // Comes last because it needs both tables: the currency code from ParamGenerales
                // and its row from Moneda. With Moneda closed it would settle for the two-decimal
                // default.
                ActualizarMonedaBase();
            }
            // 8. The operator linked to the user, outside the model database.
            if (f->Database->DatabaseName() != StartupSettings().AliasBaseDatosModelo) {
                const QString r = EjecutarSentenciaSQL(
                    QStringLiteral("SELECT Codigo FROM OPERARIO WHERE CodigoUsuario = ") +
                        ValorASQL(f->CodigoUsuarioActual),
                    QStringLiteral("Database"));
                CodigoOperario = TextoAEntero(r);
            }
        }
    }

    // 9.
    HayQueEsperarALaListaRejillasCambiadas = true;
    // The flag is up while the list is being emptied and goes down straight after, so it must stay
    // on both sides of the Clear.
    ListaRejillasCambiadas.Clear();
    HayQueEsperarALaListaRejillasCambiadas = false;
    // Set as the very last step: if an exception leaves this method earlier, ModuloDatosCreado()
    // keeps answering false.
    moduloCreado() = true;
}

void TModuloDatos::ModuloDatosDestroy()
{
    // A failure to release the lock table must not stop the resets below, or the module would
    // still be reported as created.
    try {
        LockTableOFF();
    } catch (const std::exception&) {
    }
    ListaRejillasCambiadas.Clear();
    BufferDatabaseTXT.Clear();
    BufferGeneral.Clear();
    moduloCreado() = false;
    // Undoes the mark set by ActualizarMonedaBase, so that the currency no longer counts as read
    // once the module is gone.
    m_serviciosFramework.MonedaBaseLeida = false;
}

// Fills template 0 from the standard setting and templates 1 to 5 from the extended one. It runs
// at the start and again after each save of the parameters. Template 0 has to be settled first,
// since the others fall back on it.
void TModuloDatos::LeerPlantillasNumericas()
{
    const QString estandar = textoParametro(ParamGenerales, QStringLiteral("PlantillaNumericaStd"));
    // An empty setting leaves template 0 untouched, while the word "Ninguna" sets it to an empty
    // template. The two cases are not the same.
    if (!estandar.isEmpty())
        SetPlantillaNumerica(0, estandar == QLatin1String("Ninguna") ? QString() : estandar);
    const QString extendida = textoParametro(ParamGenerales, QStringLiteral("PlantillaNumericaExt"));
    for (int i = 1; i <= 5; ++i) {
        const QString nombre = QStringLiteral("PlantillaNumerica") + QString::number(i);
        // A template that the extended setting does not name takes the text of template 0.
        if (!extendida.contains(nombre)) {
            SetPlantillaNumerica(i, PlantillaNumerica(0));
            continue;
        }
        // The value has two parts split by a space: the template, then the fields it applies to,
        // joined by commas. For example "#,###.## Precio,Coste" gives the template "#,###.##" and
        // the fields Precio and Coste. A template therefore cannot hold a space itself.
        const QString valor = GetValorTexto(nombre, extendida);
        SetPlantillaNumerica(i, ExtraerToken(0, valor, QStringLiteral(" ")));
        // SkipEmptyParts makes a missing second part an empty list of fields instead of a list
        // with one empty name.
        SetCamposPlantillaNumerica(
            i, ExtraerToken(1, valor, QStringLiteral(" ")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
}

// Works on a local copy and stores it in one assignment at the end, so that MonedaBase() never
// shows figures of two currencies mixed.
void TModuloDatos::ActualizarMonedaBase()
{
    TMonedaBase m = monedaSinFila();
    // Without a parameter row the code is 0. If MONEDA has no row with that key, the default of
    // two decimals stays.
    const int codigo = int(numeroParametro(ParamGenerales, QStringLiteral("CodigoMonedaBase")));
    try {
        if (Moneda->Active() && Moneda->FindKey({codigo})) {
            m.Decimales = Moneda->FieldByName(QStringLiteral("Decimales"))->AsInteger();
            m.Cambio = Moneda->FieldByName(QStringLiteral("Cambio"))->AsFloat();
            m.Abreviatura = Moneda->FieldByName(QStringLiteral("Abreviatura"))->AsString();
            m.Descripcion = Moneda->FieldByName(QStringLiteral("Descripcion"))->AsString();
        }
    } catch (const std::exception&) {
        // The exception may have come after some members were filled, for example Decimales but
        // not Cambio, so the copy starts again from the default.
        m = monedaSinFila();
    }
    monedaBase() = m;
    // The mark is set also when no row was found: it says that the reading was done, not that it
    // found a currency.
    m_serviciosFramework.MonedaBaseLeida = true;
}

void TModuloDatos::ParamGeneralesAfterPost(TDataSet*)
{
    // The row just saved may name another base currency, so the shared copy is read again.
    ActualizarMonedaBase();
    // Figures shown or printed from now on take the templates just saved,
    // without waiting for the next start.
    LeerPlantillasNumericas();
}

// Fills the computed fields of PARAGENE. Nearly all of them follow from the name of the tax
// authority, which comes from the current row of Empresa and not from the record being calculated.
void TModuloDatos::ParamGeneralesCalcFields(TDataSet* DataSet)
{
    if (!DataSet)
        return;
    // 1. The tax authority: the company's configuration memo holds scrambled
    // names and values.
    QString organismo;
    // A closed or empty Empresa, or a failure while reading it, leaves the authority empty. The
    // flags drawn from it then come out negative, and the reading of the parameters is not
    // interrupted.
    try {
        if (Empresa && Empresa->Active() && !Empresa->IsEmpty()) {
            const QString memo = Empresa->FieldByName(QStringLiteral("Configuracion"))->AsString();
            // The lookup compares scrambled names with one another, so the name sought is
            // scrambled first and only the value found has to be turned back into plain text.
            const QString valor = GetValorTexto(EncriptarTextoQZL(QStringLiteral("OrganismoTributario")), memo);
            organismo = DesencriptarTextoQZL(valor);
        }
    } catch (const std::exception&) {
        organismo.clear();
    }
    // A field missing from the data set is skipped, so the handler also works on one that carries
    // only some of the computed fields.
    auto poner = [DataSet](const char* campo, const QString& valor) {
        if (TField* c = DataSet->FindField(QString::fromLatin1(campo)))
            c->SetAsString(valor);
    };
    // The mark "(T)" is part of the authority's text. With "Bizkaia (T)", TieneTicketBAI,
    // TieneBATUZ and both of their Transitorio fields are affirmative; with plain "Gipuzkoa" only
    // TieneTicketBAI is. The comparison is case-sensitive.
    const bool transitorio = organismo.contains(QLatin1String("(T)"));
    // 2.
    const bool ticketBAI = organismo.contains(QLatin1String("Araba")) || organismo.contains(QLatin1String("Gipuzkoa")) ||
                           organismo.contains(QLatin1String("Bizkaia"));
    poner("OrganismoTributario", organismo);
    poner("TieneTicketBAI", SiNo(ticketBAI));
    poner("TieneTicketBAITransitorio", SiNo(ticketBAI && transitorio));
    // Fixed text: unlike its neighbours, this field does not depend on the authority.
    poner("TieneBATUZEnFacturacion", QStringLiteral("SI"));
    // 3.
    const bool batuz = organismo.contains(QLatin1String("Bizkaia"));
    poner("TieneBATUZ", SiNo(batuz));
    poner("TieneBATUZTransitorio", SiNo(batuz && transitorio));
    // 4, 5. The settings of the invoicing parameters, memos read with their
    // line breaks so that their sections can be found.
    const QString opciones = QStringLiteral("DelimitadorCRLFMemo=") + CRLF;
    // Stays "NO" unless the authority is SDH. The statement on PARAFACT is run only in that case,
    // which spares a query on other recalculations.
    QString logSDH = QStringLiteral("NO");
    const bool sdh = organismo.contains(QLatin1String("SDH"));
    if (sdh)
        logSDH = GetValorTexto(
            QStringLiteral("LOGSDH"),
            ExtraerSeccion(QStringLiteral("SDH"),
                           EjecutarSentenciaSQL(QStringLiteral("SELECT CfgOrganismoTributario FROM PARAFACT ORDER BY "
                                                               "IdRegistro DESC"),
                                                QStringLiteral("Database"), opciones)));
    poner("TieneSDH", SiNo(sdh));
    poner("TieneLOGSDH", logSDH);
    poner("TieneDeCA", QStringLiteral("SI"));
    // Unlike the SDH setting, this one is asked for on each recalculation, whatever the authority.
    // The descending order puts the row with the highest IdRegistro first.
    poner("TieneLOGDeCA",
          GetValorTexto(QStringLiteral("LOGDeCA"),
                        ExtraerSeccion(QStringLiteral("DeCA"),
                                       EjecutarSentenciaSQL(QStringLiteral("SELECT CfgTransporte FROM PARAFACT ORDER BY "
                                                                           "IdRegistro DESC"),
                                                            QStringLiteral("Database"), opciones))));
}

void TModuloDatos::CrearListaEmpresasAConsolidar()
{
    if (!fGENEINIC)
        return;
    // Emptied before the selection, so that a selection that comes back without a value leaves an
    // empty list and not the previous one.
    fGENEINIC->ListaEmpresasAConsolidar.Clear();
    const QVariant empresas = Seam<ServiciosRegistros>::get().SeleccionarEmpresasAConsolidar();
    if (VarIsClear(empresas))
        return;
    // The selection may come as an array of companies or as one single value; both end as text
    // entries in the list.
    if (VarIsArray(empresas)) {
        for (const QVariant& e : empresas.toList())
            fGENEINIC->ListaEmpresasAConsolidar.Add(VarToStr(e));
    } else {
        fGENEINIC->ListaEmpresasAConsolidar.Add(VarToStr(empresas));
    }
}

// Returns two lines, CIF= and RazonSocial=, for the company that keeps the accounts of the
// invoice. They come from that company's own PARAGENE when it is another company, and from the
// open ParamGenerales when it is the current one or the invoice names none (code 0).
QString TModuloDatos::GetDatosEmpresaContable(int NumeroFactura)
{
    const int codigo = TextoAEntero(EjecutarSentenciaSQL(
        QStringLiteral("SELECT EmpresaContable FROM FACTURA WHERE NumeroFactura = ") + QString::number(NumeroFactura),
        QStringLiteral("Database")));
    if (codigo != 0 && fGENEINIC && codigo != fGENEINIC->CodigoEmpresaActual) {
        // The two values are read as values: a name may hold "|" or a line
        // break. A failure (the company has no database) is told as the
        // statement service tells it, and the data come back empty.
        const QString sentencia = QStringLiteral("SELECT CIF, RazonSocial FROM ") +
                                  fGENEINIC->DatabaseNameEmpresa(codigo) + QStringLiteral(".dbo.PARAGENE");
        QString cif, razonSocial;
        try {
            const db::Result r = bd::Filas(sentencia, {}, QStringLiteral("Database"));
            // With no row in the other company's table both values stay empty, but the two lines
            // are returned all the same.
            if (!r.rows.isEmpty()) {
                cif = bd::TextoDe(r.rows.first().value(0));
                razonSocial = bd::TextoDe(r.rows.first().value(1));
            }
        } catch (const std::exception& e) {
            // The exception is not passed on, so the caller sees only empty data. The failure is
            // noted here and shown in the two messages.
            fGENEINIC->MarcarTransaccionFallida();
            MensajeAdvertencia(QStringLiteral("Error. No es posible ejecutar la sentencia SQL. Motivo: ") +
                               ExceptionMessage(e));
            fGENEINIC->ShowMessage(QStringLiteral("Hay un error en la siguiente Sentencia SQL: ") + CRLF + sentencia);
        }
        return QStringLiteral("CIF=") + cif + CRLF + QStringLiteral("RazonSocial=") + razonSocial;
    }
    // With ParamGenerales closed or without its row, both names come back with nothing after the
    // "=".
    return QStringLiteral("CIF=") + textoParametro(ParamGenerales, QStringLiteral("CIF")) + CRLF +
           QStringLiteral("RazonSocial=") + textoParametro(ParamGenerales, QStringLiteral("RazonSocial"));
}
