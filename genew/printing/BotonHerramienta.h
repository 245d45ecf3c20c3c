#pragma once
// The tool buttons of the print windows' bars: a short text, its hint, added
// to the bar's layout.
#include <QLayout>
#include <QString>
#include <QToolButton>

inline QToolButton* BotonHerramienta(QWidget* parent, QLayout* layout, const QString& texto, const QString& ayuda)
{
    auto* b = new QToolButton(parent);
    b->setText(texto);
    b->setToolTip(ayuda);
    layout->addWidget(b);
    return b;
}
