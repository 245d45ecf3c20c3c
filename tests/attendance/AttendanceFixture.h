#pragma once
// A started program with company 1 active and its general data module, on
// both backends, for the attendance windows; the running program's name is
// scripted (the suite's sibling programs switch controls on by it).
#include "genew/helpers/Ficheros.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QCoreApplication>

namespace attendancetest {

using namespace datamoduletest;

class ProgramaGuionado : public ProgramaEnEjecucion {
public:
    QString NombreArchivo() override { return nombre; }
    QString nombre = QStringLiteral("voskelt");
};

class AttendanceTest : public CreatedModuleTest {
protected:
    // The messages shown since the last call, "kind: text".
    QStringList mensajes()
    {
        QStringList out = warnings().mid(vistos);
        vistos = warnings().size();
        return out;
    }
    static void procesarEventos() { QCoreApplication::processEvents(); }
    // A trigger that makes the database refuse inserts into Tabla whose
    // Campo is Valor.
    void rechazarInsercion(const QString& tabla, const QString& campo, int valor)
    {
        db::Connection* c = form().Database->Handle();
        const QString base = form().Database->DatabaseName();
        const QString v = QString::number(valor);
        if (GetParam().backend == Backend::SQLite) {
            c->execNative("CREATE TRIGGER \"" + base + "\".rechazo BEFORE INSERT ON " + tabla + " WHEN NEW." + campo + " = " + v
                              + " BEGIN SELECT RAISE(ABORT, 'rechazado'); END",
                          {});
        } else {
            const QString esquema = "\"" + base.toLower() + "\"";
            c->execNative("CREATE FUNCTION " + esquema + ".rechazo() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW."
                              + campo.toLower() + " = " + v + " THEN RAISE EXCEPTION 'rechazado'; END IF; RETURN NEW; END $$",
                          {});
            c->execNative("CREATE TRIGGER rechazo BEFORE INSERT ON " + esquema + "." + tabla.toLower()
                              + " FOR EACH ROW EXECUTE FUNCTION " + esquema + ".rechazo()",
                          {});
        }
    }

    ProgramaGuionado programa;
    ScopedSeam<ProgramaEnEjecucion> seamPrograma{programa};
    int vistos = 0;
};

}  // namespace attendancetest
