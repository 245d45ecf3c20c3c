#pragma once
// A started program with company 1 active and its general data module, on
// both backends, for the bonus data module and the windows of the masters.
#include "bonus/TMDPrimas.h"
#include "components/QZLTable.h"
#include "platform/core/Interaction.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

namespace bonustest {

using namespace datamoduletest;

// The scripted user, who also notes what the window shows (`vista`) each
// time a message is put before him; installed for its own life.
struct UsuarioQueMira : UserInteraction {
    UsuarioQueMira(ScriptedInteraction& u, std::function<QString()> v) : usuario(u), vista(std::move(v)) {}
    ScriptedInteraction& usuario;
    std::function<QString()> vista;
    QStringList vistas;
    ScopedInteraction instalado{*this};
    QString message(const MessageRequest& r) override
    {
        vistas << vista();
        return usuario.message(r);
    }
    QString chooseFile(const FileRequest& r) override { return usuario.chooseFile(r); }
    bool printSetup(QPrinter& p, QWidget* w) override { return usuario.printSetup(p, w); }
    int execDialog(QDialog& d) override { return usuario.execDialog(d); }
};

class BonusTest : public CreatedModuleTest {
protected:
    void TearDown() override
    {
        primas.reset();
        CreatedModuleTest::TearDown();
    }
    TMDPrimas& crearPrimas()
    {
        primas.reset();
        primas = std::make_unique<TMDPrimas>();
        return *primas;
    }
    // The messages shown since the last call, "kind: text".
    QStringList mensajes()
    {
        QStringList out = warnings().mid(vistos);
        vistos = warnings().size();
        return out;
    }
    static void procesarEventos() { QCoreApplication::processEvents(); }
    // The window shown and active, as a user has it in front (at `tamano`
    // when one is given).
    static void mostrar(QWidget& v, QSize tamano = QSize())
    {
        if (tamano.isValid())
            v.resize(tamano);
        v.show();
        QApplication::setActiveWindow(&v);
        procesarEventos();
    }

    std::unique_ptr<TMDPrimas> primas;
    int vistos = 0;
};

}  // namespace bonustest
