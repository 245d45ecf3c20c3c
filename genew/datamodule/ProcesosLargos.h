#pragma once
// The long runs of the program (the bonus calculation, the special actions on
// bonos, the interchange of operator codes) leave a mark in the company
// database while they run (table EJECPROC). A run cut short (the program
// killed, the machine down) leaves its mark behind, and the next start of the
// program on that machine tells the user which run did not end, so that it
// is run again.
#include <QString>

class TProcesoLargo {
public:
    // Marks the start of a run: its name as the user knows it and what it
    // works on. A mark that cannot be written is no reason to stop the run.
    TProcesoLargo(const QString& Proceso, const QString& Detalle);
    // The mark goes whatever the way the run ended.
    ~TProcesoLargo();
    TProcesoLargo(const TProcesoLargo&) = delete;
    TProcesoLargo& operator=(const TProcesoLargo&) = delete;
    // The run ended: the user is told what it did ("<Proceso> terminado: " and
    // Resumen).
    void Terminar(const QString& Resumen);

private:
    void Quitar();
    qint64 m_id = 0;
    QString m_proceso;
};

// The marks of runs of this machine whose program no longer runs, told to the
// user in one warning and removed; the text told (empty when none).
QString AvisarProcesosInterrumpidos();
