#pragma once
// The chart window opened as its callers open it (the window services), on a
// service form with the regional number format of the charts' texts
// (decimal comma); the colours by their Spanish names.
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/graficos/TfGENEGRAF.h"
#include "genew/helpers/Colores.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QColor>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace chartstest {

inline QColor color(const char* nombre)
{
    const TColor c = ColorDeNombre(QString::fromUtf8(nombre));
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fGENEINIC = &servicio;
        TFormatSettings fs = FormatSettings();
        fs.DecimalSeparator = u',';
        fs.ThousandSeparator = u'.';
        formato.emplace(fs);
        InstalarVisorGraficos();
    }
    void TearDown() override
    {
        StartupSettings() = ajustes;
        fGENEINIC = nullptr;
    }

    // Opens the chart through the window services; `mirar` looks at the
    // window while it is "shown".
    void abrir(const QString& parametros, const QString& datos, const std::function<void(TfGENEGRAF&)>& mirar)
    {
        ScriptedInteraction script;
        bool abierta = false;
        script.dialog([&](QDialog& d) {
            abierta = true;
            d.show();
            QApplication::processEvents();
            mirar(dynamic_cast<TfGENEGRAF&>(d));
            return 0;
        });
        ScopedInteraction usar(script);
        ServiciosVentanasPrograma().VisualizarGrafico(parametros, datos);
        EXPECT_TRUE(abierta) << s(parametros);
        EXPECT_EQ(fGENEGRAF, nullptr) << "the window is freed";
    }

    TStartupSettings ajustes = StartupSettings();
    TfGENEINIC servicio;
    std::optional<ScopedFormatSettings> formato;
};

}  // namespace chartstest
