#pragma once
// The FILTRO rows of the custom reports on the company database: reading,
// storing (all or nothing), deleting, the transfer file in and out.
#include "genew/informes/DefinicionInforme.h"

#include <optional>

struct TFilaInforme {
    QString Filtro;
    QString Instrucciones;
};

std::optional<TFilaInforme> LeerFilaInforme(const QString& Nombre);
bool ExisteInforme(const QString& Nombre);
// The stored description (FILTRO rows of NombreTabla) a translated caption
// stands for, by the translations of the general database (TXIDIOMA); a
// caption without a translation row stands for itself.
QString DescripcionOriginalFiltro(const QString& NombreTabla, const QString& Caption);
// The first report by name; with Antes, the last one before it.
QString PrimerInforme();
QString InformeAnterior(const QString& Nombre);
// Replaces the row of that name. Deleting the old row and inserting the new
// one is one transaction: a failure keeps the old row, warns "¡No ha sido
// posible grabar el registro!. Motivo: " and the reason, and answers false.
bool GrabarFilaInforme(const QString& Nombre, const QString& Filtro, const QString& Instrucciones);
bool BorrarFilaInforme(const QString& Nombre);
// Inserts a transferred report under a name; a failure (a report of that
// name exists) is warned as above and answers false.
bool ImportarInforme(const TInformeTransferido& Informe, const QString& Nombre);
// Writes the stored row as a transfer file; false when there is no such row
// or the file cannot be written (warned).
bool ExportarInforme(const QString& Nombre, const QString& Archivo);
