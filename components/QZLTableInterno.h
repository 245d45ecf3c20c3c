#pragma once
// What the keyed table's units share and nobody else needs.
#include "platform/data/ADODB.h"

namespace qzltable {

// The table's auxiliary query: runs probes and block reads, and opens on rows
// already read, so that a statement runs once and the log shows it as built.
class TConsultaAux : public TADOQuery {
    Q_OBJECT
public:
    explicit TConsultaAux(QObject* owner) : TADOQuery(owner) {}
    // Opens on the rows of `sql` read before.
    void AbrirFilas(TRecordSetPtr rows, const QString& sql);

protected:
    void InternalOpen() override;

private:
    TRecordSetPtr m_rows;
};

// Holds back the display of a dataset's controls for its life when asked to.
class ControlesEnPausa {
public:
    ControlesEnPausa(TDataSet* dataSet, bool activo) : m_dataSet(activo ? dataSet : nullptr)
    {
        if (m_dataSet)
            m_dataSet->DisableControls();
    }
    ~ControlesEnPausa()
    {
        if (m_dataSet)
            m_dataSet->EnableControls();
    }
    ControlesEnPausa(const ControlesEnPausa&) = delete;
    ControlesEnPausa& operator=(const ControlesEnPausa&) = delete;

private:
    TDataSet* m_dataSet;
};

// Runs a clean-up at scope exit.
template <typename F>
class AlSalir {
public:
    explicit AlSalir(F f) : m_f(std::move(f)) {}
    ~AlSalir() { m_f(); }
    AlSalir(const AlSalir&) = delete;
    AlSalir& operator=(const AlSalir&) = delete;

private:
    F m_f;
};

// Item n (from 0) of a text split at a separator; empty beyond the last.
QString Item(const QString& texto, int n, QChar separador);

// The plain message box of the platform.
void MensajeSimple(const QString& texto);

}  // namespace qzltable
