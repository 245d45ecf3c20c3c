#include "bonus/TfPRIMBONO.h"

#include "bonus/TMDPrimas.h"
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QPushButton>

TfPRIMBONO* fPRIMBONO = nullptr;

namespace {
const QStringList kTiposTrabajo = {QStringLiteral("A Prima"), QStringLiteral("A No Control"),
                                   QStringLiteral("Parada Imputable"), QStringLiteral("Parada No Imputable")};
}

TfPRIMBONO::TfPRIMBONO(QWidget* parent) : TfMantenimientoStd(parent)
{
    setObjectName(QStringLiteral("fPRIMBONO"));
    fPRIMBONO = this;
    Construir(QStringLiteral("Introducción de Bonos"), QStringLiteral("BONO"),
              {{QStringLiteral("N.Bono"), QStringLiteral("NumeroBono"), 70, {}},
               {QStringLiteral("Operario"), QStringLiteral("CodigoOperario"), 60, {}},
               {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 75, {}},
               {QStringLiteral("Hora"), QStringLiteral("Hora"), 60, {}},
               {QStringLiteral("F.Final"), QStringLiteral("FechaFinal"), 75, {}},
               {QStringLiteral("H.Final"), QStringLiteral("HoraFinal"), 60, {}},
               {QStringLiteral("Cantidad"), QStringLiteral("Cantidad"), 60, {}},
               {QStringLiteral("Tiempo"), QStringLiteral("Tiempo"), 55, {}},
               {QStringLiteral("T.Previsto"), QStringLiteral("TiempoPrevisto"), 65, {}},
               {QStringLiteral("Ud.Tiempo"), QStringLiteral("UnidadTiempo"), 65,
                {QStringLiteral("P/Hora"), QStringLiteral("Horas"), QString()}},
               {QStringLiteral("Tipo Trabajo"), QStringLiteral("TipoTrabajo"), 110, kTiposTrabajo},
               {QStringLiteral("Actividad"), QStringLiteral("Actividad"), 60, {}},
               {QStringLiteral("Puntos"), QStringLiteral("Puntos"), 55, {}},
               {QStringLiteral("Importe"), QStringLiteral("Importe"), 65, {}},
               {QStringLiteral("Tpo.Acum"), QStringLiteral("TiempoAcumulado"), 65, {}},
               {QStringLiteral("Act.Móvil"), QStringLiteral("ActividadMovil"), 60, {}},
               {QStringLiteral("Ptos.Acum"), QStringLiteral("PuntosAcumulados"), 65, {}},
               {QStringLiteral("Imp.Acum"), QStringLiteral("ImporteAcumulado"), 65, {}}});
    CampoClave = QStringLiteral("NumeroBono");
    IndiceBusqueda = 0;
    if (fGENEINIC)
        fGENEINIC->AbrirTablasForm(this);
    if (Table1->Active()) {
        Table1->SetIndexName(TModuloDatos::IndexNameReal(Table1, QStringLiteral("Clave2")));
        for (const char* campo : {"Hora", "HoraFinal"})
            if (auto* f = qobject_cast<TDateTimeField*>(Table1->FindField(QString::fromLatin1(campo))))
                f->DisplayFormat = QStringLiteral("hh:nn:ss");
        for (const char* campo : {"Importe", "ImporteAcumulado"})
            if (auto* f = qobject_cast<TNumericField*>(Table1->FindField(QString::fromLatin1(campo))))
                f->DisplayFormat = QStringLiteral("#,###.##");
    }
    ActivarModoEdicion();
    pbSalir->setFocus();
}

TfPRIMBONO::~TfPRIMBONO()
{
    if (fPRIMBONO == this)
        fPRIMBONO = nullptr;
}

void TfPRIMBONO::ValoresPorDefecto(TDataSet* DataSet)
{
    const TDateTime hoy = Date();
    const TDateTime ahora = TimeOf(Now());
    DataSet->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(hoy);
    DataSet->FieldByName(QStringLiteral("FechaFinal"))->SetAsDateTime(hoy);
    DataSet->FieldByName(QStringLiteral("Hora"))->SetAsDateTime(ahora);
    DataSet->FieldByName(QStringLiteral("HoraFinal"))->SetAsDateTime(ahora);
    DataSet->FieldByName(QStringLiteral("UnidadTiempo"))->SetAsString(QStringLiteral("P/Hora"));
    DataSet->FieldByName(QStringLiteral("TipoTrabajo"))->SetAsString(QStringLiteral("A Prima"));
    if (ModuloDatos)
        DataSet->FieldByName(QStringLiteral("NumeroBono"))->SetAsInteger(ModuloDatos->ContadorLinea(Table1));
}

int TfPRIMBONO::ColumnaDe(const QString& Campo) const
{
    for (int i = 0; DBGrid1 && i < DBGrid1->Columns().Count(); ++i)
        if (DBGrid1->Columns().Items(i)->FieldName.compare(Campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TfPRIMBONO::Aplica(int Columna, const QString& Campo) const
{
    return Columna < 0 || (Columna >= 0 && Columna == ColumnaDe(Campo));
}

bool TfPRIMBONO::ValidacionDatosOK(int Columna) { return ValidarBono(Columna); }

bool TfPRIMBONO::ValidarBono(int Columna)
{
    if (!EnEdicion() || focusWidget() == pbCancelar)
        return true;
    bool ok = true;
    auto campo = [this](const char* nombre) { return Table1->FieldByName(QString::fromLatin1(nombre)); };

    if (Aplica(Columna, QStringLiteral("CodigoOperario"))) {
        const bool existe = ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(
                                               QStringLiteral("OPERARIO"), campo("CodigoOperario")->AsString() + ';');
        if (!existe) {
            MensajeAdvertencia(QStringLiteral("¡ No existe el Operario !"));
            ok = false;
        }
    }

    const bool columnaTiempo = Columna >= 0 && (Columna == ColumnaDe(QStringLiteral("Fecha")) ||
                                                Columna == ColumnaDe(QStringLiteral("Hora")) ||
                                                Columna == ColumnaDe(QStringLiteral("FechaFinal")) ||
                                                Columna == ColumnaDe(QStringLiteral("HoraFinal")));
    if (columnaTiempo || (Columna < 0 && campo("Tiempo")->AsFloat() == 0)) {
        const double inicio = campo("Fecha")->AsDateTime().value() + campo("Hora")->AsDateTime().value();
        const double fin = campo("FechaFinal")->AsDateTime().value() + campo("HoraFinal")->AsDateTime().value();
        double tiempo = RedondearDecimales((long double)(fin - inicio) * 24, 2);
        if (tiempo < 0)
            tiempo = 0;
        campo("Tiempo")->SetAsFloat(tiempo);
    }

    const QString tipo = campo("TipoTrabajo")->AsString();
    if (Columna < 0 || Columna == ColumnaDe(QStringLiteral("TipoTrabajo"))) {
        const bool enColumna = Columna >= 0;
        if ((campo("Actividad")->AsFloat() == 0 || enColumna) && MDPrimas) {
            if (tipo == QLatin1String("A No Control"))
                campo("Actividad")->SetAsFloat(MDPrimas->ParametrosActANoControl());
            else if (tipo == QLatin1String("Parada Imputable"))
                campo("Actividad")->SetAsFloat(MDPrimas->ParametrosActParadaImputable());
            else if (tipo == QLatin1String("Parada No Imputable"))
                campo("Actividad")->SetAsFloat(MDPrimas->ParametrosActParadaNoImputable());
        }
    }

    if (Columna < 0 && (tipo == QLatin1String("Parada Imputable") || tipo == QLatin1String("Parada No Imputable")))
        campo("UnidadTiempo")->SetAsString(QString());

    // The first pick list that refuses its value ends the checks.
    for (const QString& f : {QStringLiteral("TipoTrabajo"), QStringLiteral("UnidadTiempo")}) {
        const int c = ColumnaDe(f);
        if (c >= 0 && (Columna < 0 || Columna == c) && !ValorEnPickList(c)) {
            ok = false;
            break;
        }
    }
    return ok;
}
