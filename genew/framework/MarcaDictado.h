#pragma once
// The field that receives dictated text and its mark: while the recording
// runs the field is painted light red, its own palette kept to give back.
#include <QPointer>
#include <QString>
#include <QWidget>

// The dictation target; null when none (or when its window went away).
QPointer<QWidget>& DictadoControlObjetivo();
// "ON" with a control paints it; any other mode gives the target its
// palette back and clears the target.
void MarcarControlDictado(QWidget* Control, const QString& Modo);
