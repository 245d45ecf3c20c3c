#include "production/TMDProduccion.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "platform/data/Fields.h"

TMDProduccion* MDProduccion = nullptr;

TMDProduccionExt::TMDProduccionExt(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDProduccionExt"));
}

TMDProduccion::TMDProduccion(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDProduccion"));
    MDProduccion = this;
    auto tabla = [this](const char* nombre, const char* tableName) {
        auto* t = new TQZLTable(this);
        t->setObjectName(QString::fromLatin1(nombre));
        t->SetTableName(QStringLiteral("dbo.") + QString::fromLatin1(tableName));
        return t;
    };
    Parametros = tabla("Parametros", "PARAPROD");
    Bono = tabla("Bono", "BONO");
    ModuloDatosCreate(nullptr);
}

TMDProduccion::~TMDProduccion()
{
    if (MDProduccion == this)
        MDProduccion = nullptr;
}

void TMDProduccion::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    // The result is not checked: a missing row or table reads as empty.
    if (ModuloDatos)
        ModuloDatos->AbrirEIniciarTablaOK(Parametros);
}

bool TMDProduccion::EsMetodoExtendido(const QString& Nombre) const
{
    return MetodosExtendidos.contains(QLatin1Char(':') + Nombre + QLatin1Char(':'), Qt::CaseSensitive);
}

QString TMDProduccion::ParametroTexto(const QString& Campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return QString();
    const TField* f = Parametros->FindField(Campo);
    return f ? f->AsString() : QString();
}

double TMDProduccion::ParametroNumero(const QString& Campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return 0;
    const TField* f = Parametros->FindField(Campo);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}
