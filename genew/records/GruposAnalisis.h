#pragma once
// Analysis groups: free classifications (GRANALIS) attached to records of
// master tables (GRANTAB), the profiles that say which categories apply to
// which kind of record (PARAGENE.PerfilesCategoriasGA), the choice of groups
// and of from/to ranges, the SQL that joins the groups into a listing, the
// test of a record against chosen ranges and the stored lists of ranges.
#include <QString>

class TDBGrid;
class TQZLTable;

namespace gruposanalisis {

// The categories of one or more profiles (comma list), sorted, one a line.
QString ListaCategoriasGAPerfil(const QString& Perfil);
// "(CategoriaGrupo = 'A') OR (CategoriaGrupo = 'B')"
QString FiltroGrupoAnalisis(const QString& Perfil);
QString CategoriaGrupoPorDefecto(const QString& Perfil);
// The profiles, and their tables, that include a category, each followed by ",".
QString PerfilDeCategoria(const QString& CategoriaGrupo);
QString TablaDeCategoria(const QString& CategoriaGrupo);
QString CampoClaveDeCategoria(const QString& CategoriaGrupo);

// The groups of a record ("Todas" or one category; "Verbose": rows of
// category|group|description).
QString GrupoAnalisisDelDato(const QString& NombreTabla, const QString& CategoriaGrupo, const QString& ClaveTabla,
                             const QString& Opciones = QString());

// The from/to ranges of the profile's categories, chosen in the list dialog
// (lines "category|from|to"); the module's last selection keeps it.
QString SeleccionGruposAnalisis(const QString& PerfilCategoriasGA, const QString& ValoresIniciales,
                                const QString& Opciones = QString());
QString& UltimaSeleccionGruposAnalisis();

// The groups of a record chosen among the "Proceso" categories and attached
// in place of those it had (all or nothing); the codes, comma-separated.
QString SeleccionarYAsignarGruposAnalisis(const QString& NombreTabla, const QString& ClaveTabla,
                                          const QString& Opciones = QString());

// The JOIN and WHERE parts that restrict a listing to the chosen ranges.
void AsignaCondicionesSQLGA(const QString& GruposAnalisisSeleccionados, const QString& ConexionTablaCampo,
                            QString& SentenciaJOIN, QString& SentenciaWHERE);
// Whether a record lies in the chosen ranges (Origen "Filtro": the module's
// attachment tables' rule).
bool CumpleCondicionesRangoGA(const QString& NombreTabla, const QString& ValorCampoDeReferencia,
                              const QString& RangoGruposAnalisis, const QString& Origen = QString());

// Copies the groups selected in a grid of groups (fields GrupoAnalisis and
// CategoriaGA) to every active record of a table but the current one, or
// removes them from every active record; each record's change is all or
// nothing.
void CopiarGAEnTabla(TQZLTable* Tabla, TDBGrid* ElGrid);
void EliminarGADeTabla(TQZLTable* Tabla, TDBGrid* ElGrid);

// The stored range lists ("ETIQRECE.TXT" for "Etiqueta Recepcion", else
// "RANGOSTD.TXT", in the general database's folder).
QString MantenimientoSeleccionRangos(const QString& Identificacion, const QString& Parametros,
                                     const QString& ValoresIniciales);
QString GestionSeleccionRangos(const QString& Identificacion, const QString& Accion, const QString& Datos);

// An account code shorter than the accounting parameters' digits.
bool EsGrupo(const QString& CodigoCuenta);

}  // namespace gruposanalisis
