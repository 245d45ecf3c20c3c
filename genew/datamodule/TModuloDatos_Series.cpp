// Document series, the server's date and time, and the table locks of the
// company database.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

#include <memory>

namespace {

// The company database's series function: the series of that document
// function whose numbers begin with its code and have its number of digits;
// among overlapping series (7 and 70 of four digits) the longest code.
void RegistrarFuncionSerie()
{
    // The static value makes the registration happen once, at the first call, however many times
    // the function is called. Start-up code and GetSerie can therefore both call it without
    // minding which comes first.
    static const bool registrada = [] {
        // For number 7012 with series 7 and 70, both of four digits, the length matches both and
        // so do the beginnings "7" and "70"; the descending order by length gives 70. A number
        // that fits no series gives 0.
        db::RegisterInlineFunction(
            QStringLiteral("fnKessar_GetSerie"), {QStringLiteral("@Numero"), QStringLiteral("@Funcion")},
            QStringLiteral("ISNULL((SELECT TOP 1 S.Codigo FROM dbo.SERIE S WHERE S.Funcion = @Funcion "
                           "AND S.NumeroDigitos = LEN(CAST(@Numero AS VARCHAR(20))) "
                           "AND LEFT(CAST(@Numero AS VARCHAR(20)), LEN(CAST(S.Codigo AS VARCHAR(20)))) = "
                           "CAST(S.Codigo AS VARCHAR(20)) ORDER BY LEN(CAST(S.Codigo AS VARCHAR(20))) DESC), 0)"));
        return true;
    }();
    Q_UNUSED(registrada);
}

// The company database offers the function from the program's start, to
// every statement (stored queries and the SQL console among them), not only
// to GetSerie.
const bool funcionSerieOfrecida = (RegistrarFuncionSerie(), true);

// The first n characters of the code followed by the digit repeated, as a number.
int limiteSerie(const QString& codigo, int n, QChar digito)
{
    // Nine digits are added and the text is cut to n: code 7 with n = 4 gives 7000 with the digit
    // 0 and 7999 with the digit 9. A code longer than n is cut as well.
    return TextoAEntero((codigo + QString(9, digito)).left(n));
}

// Sets these locks apart from others taken on the same connection. LockTableON and LockTableOFF
// must build the name in the same way, or the lock would not be released.
const QString PrefijoBloqueo = QStringLiteral("LOCKTAB|");

}  // namespace

int TModuloDatos::GetSerie(int NumeroDocumento, const QString& FuncionSerie)
{
    RegistrarFuncionSerie();
    return TextoAEntero(EjecutarSentenciaSQL(QStringLiteral("SELECT dbo.fnKessar_GetSerie(") +
                                                 QString::number(NumeroDocumento) + QStringLiteral(", ") +
                                                 ValorASQL(FuncionSerie) + QLatin1Char(')'),
                                             QStringLiteral("Database")));
}

QString TModuloDatos::GetFuncionSerie(int CodigoSerie)
{
    return EjecutarSentenciaSQL(QStringLiteral("SELECT Funcion FROM SERIE WHERE Codigo = ") +
                                    QString::number(CodigoSerie),
                                QStringLiteral("Database"));
}

void TModuloDatos::GetRangoSerie(int CodigoSerie, int& MinValue, int& MaxValue)
{
    // Both limits are set at once, so the caller never gets back its own previous values.
    MinValue = 0;
    MaxValue = 0;
    // Code 0 is what GetSerie gives for a number without a series; it has no row to look up and
    // admits the whole range up to nine digits.
    if (CodigoSerie == 0) {
        MaxValue = 999999999;
        return;
    }
    const int digitos = TextoAEntero(EjecutarSentenciaSQL(
        QStringLiteral("SELECT NumeroDigitos FROM SERIE WHERE Codigo = ") + QString::number(CodigoSerie),
        QStringLiteral("Database")));
    const QString codigo = QString::number(CodigoSerie);
    // The digits left after the code are filled with 0 and with 9: series 7 of four digits runs
    // from 7000 to 7999. If the code already takes up all the digits, nothing is added and both
    // limits are the code itself.
    const int resto = qMax(0, digitos - int(codigo.size()));
    MinValue = TextoAEntero(codigo + QString(resto, QLatin1Char('0')));
    MaxValue = TextoAEntero(codigo + QString(resto, QLatin1Char('9')));
}

QString TModuloDatos::GetSerieSolapada(const QString& CodigoSerie)
{
    // Takes the number of digits stored for the series; the other overload receives it from the
    // caller, so a count that differs from the stored one can be checked.
    const int digitos = TextoAEntero(EjecutarSentenciaSQL(
        QStringLiteral("SELECT NumeroDigitos FROM SERIE WHERE Codigo = ") + ValorASQL(CodigoSerie),
        QStringLiteral("Database")));
    return GetSerieSolapada(CodigoSerie, digitos);
}

QString TModuloDatos::GetSerieSolapada(const QString& CodigoSerie, int NumeroDigitos)
{
    // Without a positive number of digits there is no range to compare, so no series is reported.
    if (NumeroDigitos <= 0 || !fGENEINIC)
        return QString();
    const int bajo = limiteSerie(CodigoSerie, NumeroDigitos, QLatin1Char('0'));
    const int alto = limiteSerie(CodigoSerie, NumeroDigitos, QLatin1Char('9'));
    std::unique_ptr<TQZLQuery> q(new TQZLQuery(this));
    q->SetDatabaseName(fGENEINIC->Database->DatabaseName());
    // The series itself is left out, as it would always overlap with its own range.
    q->SQL.SetText(QStringLiteral("SELECT Codigo, NumeroDigitos FROM SERIE WHERE Codigo <> ") + ValorASQL(CodigoSerie));
    QStringList solapadas;
    if (EjecutarQuery(q.get(), QString())) {
        for (q->First(); !q->Eof(); q->Next()) {
            const QString codigo = q->Fields(0)->AsString();
            const int n = q->Fields(1)->AsInteger();
            const int suBajo = limiteSerie(codigo, n, QLatin1Char('0'));
            const int suAlto = limiteSerie(codigo, n, QLatin1Char('9'));
            // As each low limit is not above its high one, this is the usual test of two ranges
            // that touch. Series 7 of four digits (7000 to 7999) overlaps with 70 (7000 to 7099)
            // but not with 8, whose 8000 is above 7999.
            if ((suBajo >= bajo || suAlto >= bajo) && (alto >= suBajo || alto >= suAlto))
                solapadas << codigo;
        }
    }
    return solapadas.join(QLatin1Char(','));
}

QString TModuloDatos::GetServerDateTime(const QString& Opciones)
{
    const QString fecha = QStringLiteral("CONVERT(VARCHAR(10), GETDATE(), 103)");
    const QString hora = QStringLiteral("CONVERT(VARCHAR(8), GETDATE(), 14)");
    QString sql;
    // "DateTime" contains both "Date" and "Time", so it has to be tested first. Without any of the
    // three words the answer is also date and time; with "Date" and "Time" given separately, it is
    // the date alone.
    if (Opciones.contains(QLatin1String("DateTime")) ||
        (!Opciones.contains(QLatin1String("Date")) && !Opciones.contains(QLatin1String("Time"))))
        sql = QStringLiteral("SELECT ") + fecha + QStringLiteral(" + ' ' + ") + hora;
    else if (Opciones.contains(QLatin1String("Date")))
        sql = QStringLiteral("SELECT ") + fecha;
    else
        sql = QStringLiteral("SELECT ") + hora;
    // GETDATE() is evaluated by the database server, so the answer does not depend on the clock of
    // this computer.
    return EjecutarSentenciaSQL(sql, QStringLiteral("Database"));
}

void TModuloDatos::LockTableON(const QString& Funcion)
{
    // An active LockTable means that a lock is already in use, and a second call changes nothing,
    // even with another name: LockTableOFF must come in between.
    if (LockTable->Active() || !fGENEINIC || !fGENEINIC->ADOConnection)
        return;
    LockTable->SetConnection(fGENEINIC->ADOConnection);
    LockTable->SQL.SetText(QStringLiteral("SELECT * FROM LOCKTAB"));
    // The lock type has to be chosen while the dataset is still closed, as it takes effect on
    // opening.
    LockTable->SetLockType(ltPessimistic);
    try {
        LockTable->Open();
    } catch (const std::exception& e) {
        // Only the absence of the table is dealt with here, by creating it and opening again; any
        // other error goes on to the caller.
        if (!EsErrorTablaInexistente(ExceptionMessage(e)))
            throw;
        TfGENEINIC::TTablaCreacion t{QStringLiteral("LOCKTAB"), fGENEINIC->Database->DatabaseName(), this};
        fGENEINIC->CreacionTablaOK(t);
        LockTable->Open();
    }
    const QString campo = QStringLiteral("IdRegistro");
    if (!LockTable->Locate(campo, Funcion)) {
        try {
            LockTable->Append();
            LockTable->FieldByName(campo)->SetAsString(Funcion);
            LockTable->Post();
        } catch (const db::DbError& e) {
            // Another program added the same name meanwhile: its row serves.
            if (e.kind() != db::DbError::DuplicateKey)
                throw;
            // The pending row is dropped first, then the rows are read again so that the one added
            // by the other program can be found.
            LockTable->Cancel();
            LockTable->Requery();
            LockTable->Locate(campo, Funcion);
        }
    }
    // The row in edit holds the lock, as a pessimistic server cursor does.
    db::Connection* conexion = fGENEINIC->ADOConnection->Handle();
    // The lock is taken by name, so programs compete only when they ask for the same Funcion. It
    // does not wait: if the name is held, the caller gets a LockConflict at once.
    if (!conexion || !conexion->tryLock(PrefijoBloqueo + Funcion))
        throw db::DbError(db::DbError::LockConflict, QStringLiteral("Record locked by another user."),
                          QStringLiteral("the lock ") + Funcion + QStringLiteral(" of LOCKTAB is held"),
                          QStringLiteral("LOCKTAB"));
    // Remembered only once the lock is held, because LockTableOFF takes no name and releases the
    // one kept here.
    FuncionBloqueada = Funcion;
    LockTable->Edit();
}

void TModuloDatos::LockTableOFF()
{
    if (!LockTable || !LockTable->Active())
        return;
    // An error when leaving the edit is swallowed so that the closing and the release of the lock
    // below still take place.
    try {
        LockTable->Cancel();
    } catch (const std::exception&) {
    }
    LockTable->Close();
    // The connection may already be gone when the program closes, so each step to it is checked
    // before the release.
    if (!FuncionBloqueada.isEmpty() && fGENEINIC && fGENEINIC->ADOConnection && fGENEINIC->ADOConnection->Handle())
        fGENEINIC->ADOConnection->Handle()->unlock(PrefijoBloqueo + FuncionBloqueada);
    FuncionBloqueada.clear();
}
