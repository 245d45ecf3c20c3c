#include "bonus/TfPRESHORA.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QColorDialog>
#include <QPainter>
#include <QPushButton>

#include <cmath>

TfPRESHORA* fPRESHORA = nullptr;

TfPRESHORA::TfPRESHORA(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRESHORA"));
    fPRESHORA = this;
    // The analysis groups, read before the schedules so that each row shows
    // its group's description.
    GrupoAnalisis = new TQZLTable(this);
    GrupoAnalisis->setObjectName(QStringLiteral("GrupoAnalisis"));
    GrupoAnalisis->SetTableName(QStringLiteral("dbo.GRANALIS"));
    GrupoAnalisis->Loaded();
    Construir(QStringLiteral("Maestro de Horarios"), QStringLiteral("HORARIO"),
              {{QStringLiteral("Número"), QStringLiteral("Numero"), 55, {}},
               {QStringLiteral("Descripción"), QStringLiteral("Descripcion"), 120, {}},
               {QStringLiteral("Tipo Horario"), QStringLiteral("TipoHorario"), 80,
                {QStringLiteral("Fijo"), QStringLiteral("Variable"), QStringLiteral("Automatico")}},
               {QStringLiteral("TipoTurno"), QStringLiteral("TipoTurno"), 70,
                {QStringLiteral("Nocturno"), QStringLiteral("Diurno")}},
               {QStringLiteral("Inicio 1"), QStringLiteral("HoraInicio1"), 60, {}},
               {QStringLiteral("Final 1"), QStringLiteral("HoraFinal1"), 60, {}},
               {QStringLiteral("Inicio 2"), QStringLiteral("HoraInicio2"), 60, {}},
               {QStringLiteral("Final 2"), QStringLiteral("HoraFinal2"), 60, {}},
               {QStringLiteral("I.Parada"), QStringLiteral("HoraInicioParada"), 60, {}},
               {QStringLiteral("F.Parada"), QStringLiteral("HoraFinalParada"), 60, {}},
               {QStringLiteral("Número Horas"), QStringLiteral("NumeroHoras"), 75, {}},
               {QStringLiteral("T.Suplementario"), QStringLiteral("TiempoSuplementario"), 85, {}},
               {QStringLiteral("Mín. Req. T.S."), QStringLiteral("MinReqTiempoSuplementario"), 85, {}},
               {QStringLiteral("Agrupación"), QStringLiteral("Agrupacion"), 80, {}},
               {QStringLiteral("G. Análisis"), QStringLiteral("LUGrupoAnalisis"), 120, {}},
               {QStringLiteral("Color"), QStringLiteral("Color"), 60, {}}});
    auto* grupo = new TStringField(Table1);
    grupo->setObjectName(QStringLiteral("Table1LUGrupoAnalisis"));
    grupo->SetFieldName(QStringLiteral("LUGrupoAnalisis"));
    grupo->SetSize(40);
    grupo->SetFieldKind(fkLookup);
    grupo->LookupDataSet = GrupoAnalisis;
    grupo->KeyFields = QStringLiteral("GrupoAnalisis");
    grupo->LookupKeyFields = QStringLiteral("Codigo");
    grupo->LookupResultField = QStringLiteral("Descripcion");
    grupo->SetDataSet(Table1);
    CampoClave = QStringLiteral("Numero");
    IndiceBusqueda = 0;
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    if (Table1->Active()) {
        for (const char* campo :
             {"HoraInicio1", "HoraFinal1", "HoraInicio2", "HoraFinal2", "HoraInicioParada", "HoraFinalParada"})
            if (auto* f = qobject_cast<TDateTimeField*>(Table1->FindField(QString::fromLatin1(campo)))) {
                f->DisplayFormat = QStringLiteral("hh:nn:ss");
                f->EditMask = QStringLiteral("!90:00:00;1; ");
            }
        for (const char* campo : {"NumeroHoras", "TiempoSuplementario", "MinReqTiempoSuplementario"})
            if (auto* f = qobject_cast<TNumericField*>(Table1->FindField(QString::fromLatin1(campo))))
                f->DisplayFormat = QStringLiteral("#,###.##");
        // The grid laid its columns out when the table opened, each time
        // column as wide as a date: laid out again as times, the columns
        // fit a maximised window without a scroll bar.
        if (DBGrid1)
            DBGrid1->Columns().Changed();
    }
    if (DBGrid1) {
        const int color = ColumnaDe(QStringLiteral("Color"));
        DBGrid1->OnDrawColumnCell = [color](QObject*, QPainter& Canvas, const QRect& Rect, int DataCol, TColumn*,
                                            const QVariant& Valor) {
            if (DataCol == color)
                PintarCeldaColor(Canvas, Rect, Valor);
        };
    }
    ActivarModoEdicion();
    pbSalir->setFocus();
}

void TfPRESHORA::PintarCeldaColor(QPainter& Canvas, const QRect& Rect, const QVariant& Valor)
{
    const qint32 c = Valor.toInt();
    const QColor fondo(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    Canvas.save();
    Canvas.fillRect(Rect, fondo);
    // The number stays readable on any colour: white on a dark one (black,
    // the colour of a schedule given none), black on a light one.
    const double luz = 0.299 * fondo.red() + 0.587 * fondo.green() + 0.114 * fondo.blue();
    Canvas.setPen(luz < 128 ? Qt::white : Qt::black);
    Canvas.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Valor.isNull() ? QString() : Valor.toString());
    Canvas.restore();
}

void TfPRESHORA::DBGrid1DblClick()
{
    if (!DBGrid1 || !Table1->Active())
        return;
    if (!EnEdicion()) {
        try {
            Table1->Edit();
        } catch (const std::exception&) {
            return;
        }
        if (!EnEdicion())
            return;
    }
    const int columna = DBGrid1->SelectedIndex();
    if (columna == ColumnaDe(QStringLiteral("LUGrupoAnalisis"))) {
        QVariant codigo;
        Seam<ServiciosRegistros>::get().BuscarDatos(QStringLiteral("GRANALIS"), QStringLiteral("0"), QString(), codigo);
        // A search with a key of several values answers the first.
        const QString primero = codigo.typeId() == QMetaType::QVariantList
                                    ? (codigo.toList().isEmpty() ? QString() : codigo.toList().first().toString())
                                    : codigo.toString();
        if (!primero.isEmpty())
            Table1->FieldByName(QStringLiteral("GrupoAnalisis"))->SetAsString(primero);
    } else if (columna == ColumnaDe(QStringLiteral("Color"))) {
        TField* campo = Table1->FieldByName(QStringLiteral("Color"));
        const qint32 c = campo->AsInteger();
        QColorDialog dialogo(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), this);
        dialogo.setObjectName(QStringLiteral("ColorDialog1"));
        if (Interaction().execDialog(dialogo) != QDialog::Accepted)
            return;
        const QColor elegido = dialogo.selectedColor().isValid() ? dialogo.selectedColor() : dialogo.currentColor();
        campo->SetAsInteger(elegido.red() | (elegido.green() << 8) | (elegido.blue() << 16));
    }
}

TfPRESHORA::~TfPRESHORA()
{
    if (fPRESHORA == this)
        fPRESHORA = nullptr;
}

void TfPRESHORA::ValoresPorDefecto(TDataSet* DataSet)
{
    // After the copy of a duplicated row: these two are never copied.
    DataSet->FieldByName(QStringLiteral("TipoHorario"))->SetAsString(QStringLiteral("Fijo"));
    DataSet->FieldByName(QStringLiteral("TipoTurno"))->SetAsString(QStringLiteral("Diurno"));
}

double TfPRESHORA::HorasHorario(bool Nocturno, double Inicio1, double Final1, double Inicio2, double Final2)
{
    if (!Nocturno)
        return ((Final1 - Inicio1) + (Final2 - Inicio2)) * 24;
    // A night block runs past midnight: from its start to the end of the day,
    // then to its end. A block starting at 0:00 is all on one day.
    double dia = Final1 + Final2;
    if (Inicio1 != 0)
        dia += 1 - Inicio1;
    if (Inicio2 != 0)
        dia += 1 - Inicio2;
    return dia * 24;
}

int TfPRESHORA::ColumnaDe(const QString& Campo) const
{
    for (int i = 0; DBGrid1 && i < DBGrid1->Columns().Count(); ++i)
        if (DBGrid1->Columns().Items(i)->FieldName.compare(Campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

double TfPRESHORA::HorasDeLosTiempos(bool Nocturno, bool ComoAntes) const
{
    // An empty time is 00:00, as the save stores it. A night block runs
    // through midnight, so each of its times counts as it stands. A day
    // block counts once its end is typed (a start alone would read as hours
    // before midnight: -6 for a 06:00 start), and not while it ends before
    // it starts: that block crosses midnight, which the save refuses.
    double tiempos[4];
    const char* campos[] = {"HoraInicio1", "HoraFinal1", "HoraInicio2", "HoraFinal2"};
    for (int i = 0; i < 4; ++i)
        tiempos[i] = Table1->FieldByName(QString::fromLatin1(campos[i]))->AsDateTime().value();
    if (!Nocturno)
        for (int i = 0; i < 4; i += 2)
            if (Table1->FieldByName(QString::fromLatin1(campos[i + 1]))->IsNull()
                || (!ComoAntes && Segundos(tiempos[i + 1]) < Segundos(tiempos[i])))
                tiempos[i] = tiempos[i + 1] = 0;
    return HorasHorario(Nocturno, tiempos[0], tiempos[1], tiempos[2], tiempos[3]);
}

qint64 TfPRESHORA::Segundos(double Tiempo)
{
    // Times of day compared as the whole seconds they are typed in.
    return qRound64(Tiempo * 86400);
}

bool TfPRESHORA::ValidarDatosHorario(int Columna)
{
    if (!EnEdicion() || focusWidget() == pbCancelar)
        return true;
    const TField* primera = DBGrid1 ? Table1->FindField(DBGrid1->Columns().Items(0)->FieldName) : nullptr;
    if (!primera || primera->AsString().isEmpty())
        return true;
    const bool nocturno = Table1->FieldByName(QStringLiteral("TipoTurno"))->AsString() == QLatin1String("Nocturno");
    TField* horas = Table1->FieldByName(QStringLiteral("NumeroHoras"));

    bool calcular = false;
    for (const char* c : {"HoraInicio1", "HoraFinal1", "HoraInicio2", "HoraFinal2"})
        if (Columna >= 0 && Columna == ColumnaDe(QString::fromLatin1(c)))
            calcular = true;
    // Hours worked out for the other shift type follow a change of type,
    // when its column is left and at the save (a type picked and saved
    // straight away); hours typed by hand stay. Hours a day schedule across
    // midnight was stored with before such a schedule was refused are
    // worked out ones too.
    if (!calcular && (Columna < 0 || Columna == ColumnaDe(QStringLiteral("TipoTurno"))) && !horas->IsNull()) {
        const double actuales = horas->AsFloat();
        calcular = std::abs(actuales - HorasDeLosTiempos(!nocturno)) < 1e-9 ||
                   std::abs(actuales - HorasDeLosTiempos(!nocturno, true)) < 1e-9;
    }
    if (calcular) {
        const double nuevas = HorasDeLosTiempos(nocturno);
        if (horas->IsNull() || horas->AsFloat() != nuevas)
            horas->SetAsFloat(nuevas);
    }

    bool ok = true;
    if (Columna < 0 && !nocturno) {
        // The attendance reckoning reads a day schedule's blocks as lying
        // within one day: one that crosses midnight would count negative
        // time there. Such a schedule is a night one.
        struct Bloque {
            const char *inicio, *final, *tituloInicio, *tituloFinal;
        };
        for (const Bloque& b : {Bloque{"HoraInicio1", "HoraFinal1", "Inicio 1", "Final 1"},
                                Bloque{"HoraInicio2", "HoraFinal2", "Inicio 2", "Final 2"}})
            if (Segundos(Table1->FieldByName(QString::fromLatin1(b.final))->AsDateTime().value())
                < Segundos(Table1->FieldByName(QString::fromLatin1(b.inicio))->AsDateTime().value())) {
                MensajeAdvertencia(QStringLiteral("¡ El \"") + QString::fromLatin1(b.tituloFinal)
                                   + QStringLiteral("\" es anterior al \"") + QString::fromLatin1(b.tituloInicio)
                                   + QStringLiteral("\": un horario que pasa la medianoche es \"Nocturno\" !"));
                ok = false;
                break;
            }
    }
    // The calendars and the theoretical hours add these hours up: negative
    // ones would take time off.
    if (ok && Columna < 0 && !horas->IsNull() && horas->AsFloat() < 0) {
        MensajeAdvertencia(QStringLiteral("¡ El \"Número Horas\" no puede ser negativo !"));
        ok = false;
    }
    if (Columna < 0 || Columna == ColumnaDe(QStringLiteral("LUGrupoAnalisis"))) {
        const QString grupo = Table1->FieldByName(QStringLiteral("GrupoAnalisis"))->AsString();
        if (!grupo.isEmpty() &&
            !(ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("GRANALIS"), grupo + ';'))) {
            MensajeAdvertencia(QStringLiteral("El Grupo de Análisis introducido no es válido"));
            ok = false;
        }
    }
    // Only the current column's pick list, before a post as well.
    const int actual = Columna >= 0 ? Columna : (DBGrid1 ? DBGrid1->SelectedIndex() : -1);
    if (!ValorEnPickList(actual))
        ok = false;
    return ok;
}
