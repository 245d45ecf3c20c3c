#include "genew/framework/TfGENEINIC.h"

TfGENEINIC* fGENEINIC = nullptr;

TfGENEINIC::TfGENEINIC(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEINIC"));
    setVisible(false);
}

TfGENEINIC::~TfGENEINIC()
{
    if (fGENEINIC == this)
        fGENEINIC = nullptr;
}
