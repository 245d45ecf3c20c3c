// Records created or edited by table name in the field viewer, and the
// Instrucciones memos edited as a whole.
#include "components/QZLTable.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/helpers/Textos.h"
#include "platform/data/Fields.h"

#include <memory>

namespace {


// The field a requested item names ("TABLE>field" names field).
QString CampoSolicitado(const QString& Item)
{
    const int p = Item.indexOf(QLatin1Char('>'));
    return p >= 0 ? Item.mid(p + 1) : Item;
}

}  // namespace

// The rows of the window are built from the open table, and the answer is written back through
// that same table object. In edit mode Locate must come first, because the later Edit() acts on
// the record it made current. The result is true only after Post; a cancelled window and a failure
// both give false.
bool TModuloDatos::MantenerRegistroSinTabla(const QString& NombreTabla, const QString& Clave,
                                            const QString& CamposASolicitar, const QString& ValoresPorDefecto,
                                            const QString& Modo, const QString& NombreBaseDatos)
{
    const bool editar = Modo == QLatin1String("Editar");
    const QString nombreReal = NombreTablaReal(NombreTabla);
    std::unique_ptr<TQZLTable> t;
    QStringList solicitados = CamposASolicitar.split(QLatin1Char(';'));
    // A closing ";" leaves an empty last item ("A;B;" gives three), which would become a row
    // without a field name. Empty items in the middle stay, so that positions still match the
    // default values.
    while (!solicitados.isEmpty() && solicitados.last().trimmed().isEmpty())
        solicitados.removeLast();
    QStringList claves = Clave.split(QLatin1Char(';'));
    // The key ends at its first empty item: "1;;3" keeps only "1", and an empty Clave gives no key
    // rows.
    if (const int vacio = claves.indexOf(QString()); vacio >= 0)
        claves = claves.mid(0, vacio);
    QString defecto = ValoresPorDefecto;
    TVisorCampos v;
    try {
        t.reset(CrearTablaTrabajo(NombreBaseDatos, nombreReal));
        // Key values are paired with the table's first fields by position, so there cannot be more
        // values than fields.
        if (!AbrirEIniciarTablaOK(t.get()) || claves.size() > t->FieldCount())
            return false;
        if (editar) {
            // The search takes the first k fields of the table as the index fields, in that order,
            // and handles one to five of them.
            const int k = t->IndexFieldCount();
            if (k < 1 || k > 5 || k > t->FieldCount())
                return false;
            QStringList campos;
            QVariantList valores;
            for (int i = 0; i < k; ++i) {
                const TField* f = t->Fields(i);
                campos << f->FieldName();
                const QString item = claves.value(i);
                valores << (registros::EsCampoHora(f) ? registros::TextoHora(item) : item);
            }
            // A single key field is searched with a plain value, several with a list in the order
            // of the joined names.
            if (!t->Locate(campos.join(QLatin1Char(';')), k == 1 ? valores.first() : QVariant(valores)))
                return false;
            // Defaults given by the caller win over the stored values; the record is read only
            // when there are none.
            if (defecto.isEmpty()) {
                // A field the table lacks keeps its place with an empty value,
                // so that the values after it stay with their own fields.
                QStringList valoresActuales;
                for (const QString& item : solicitados) {
                    const TField* f = t->FindField(CampoSolicitado(item).trimmed());
                    valoresActuales << (f ? registros::TextoCampo(f) : QString());
                }
                defecto = valoresActuales.join(QLatin1Char(';')) + QLatin1Char(';');
            }
        }
        const QStringList valoresDefecto = defecto.split(QLatin1Char(';'));

        v.Modo = QStringLiteral("VisorAgregarDatos");
        v.Filas << QStringList{QStringLiteral("Campo"), QStringLiteral("Valor")};
        for (int i = 0; i < claves.size(); ++i) {
            const TField* f = t->Fields(i);
            v.Filas << QStringList{f->FieldName(), registros::EsCampoHora(f) ? registros::TextoHora(claves[i]) : claves[i]};
            v.ListaTablasConexion << QString();
        }
        // Counts the heading plus the key rows: two key values give 3.
        v.FilasFijas = 1 + int(claves.size());
        for (int i = 0; i < solicitados.size(); ++i) {
            const QString item = solicitados[i].trimmed();
            // An item "CLIENTES>CODIGO" shows CODIGO as its name and passes the whole item on as
            // its connection; a plain name passes an empty one.
            v.Filas << QStringList{CampoSolicitado(item), valoresDefecto.value(i)};
            v.ListaTablasConexion << (item.contains(QLatin1Char('>')) ? item : QString());
        }
    } catch (const std::exception&) {
        return false;
    }
    // With the heading alone there is nothing to ask, so no window is shown.
    if (v.Filas.size() < 2)
        return false;
    v.Caption = (editar ? QStringLiteral("Editar Registro en la Tabla ") : QStringLiteral("Crear Registro en la Tabla ")) +
                nombreReal;
    if (Seam<VentanasRegistro>::get().VisorCampos(v) != mrOkDialogo)
        return false;

    try {
        if (editar)
            t->Edit();
        else
            t->Append();
        // Row 0 is the heading. The key rows are written too, which is how a new record gets its
        // key.
        for (int i = 1; i < v.Filas.size(); ++i) {
            const QString nombre = v.Filas[i].value(0);
            const QString valor = v.Filas[i].value(1);
            try {
                // The "(*)" mark is no part of the field name. An exception here costs only this
                // row: the user is warned, the other rows are still assigned and the record is
                // still posted.
                registros::AsignarTextoCampo(t->FieldByName(QString(nombre).remove(QStringLiteral("(*)")).trimmed()), valor);
            } catch (const std::exception&) {
                MensajeAdvertencia(QStringLiteral("¡El valor ") + nombre + QStringLiteral(" = ") + valor +
                                   QStringLiteral(" es incorrecto!"));
            }
        }
        t->Post();
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el registro!"));
        try {
            t->Cancel();
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

QString TModuloDatos::MantenerRegistroInstrucciones(const QString& LineasInstrucciones, const QString& ValoresPorDefecto)
{
    return Seam<VentanasRegistro>::get().EditarRegistroINI(
        ValoresPorDefecto.isEmpty() ? LineasInstrucciones : ValoresPorDefecto, LineasInstrucciones,
        QStringLiteral("Mantenimiento de Instrucciones"), QStringLiteral("Instrucción;Valor"), QString(), QString());
}
