#pragma once
// The class library's edit masks ("!99/99/0000;1;_"): a mask, whether the
// stored value keeps the literal characters (1) or not (0), and the character
// shown for an empty position. Fields format their display text with them and
// the data-aware edit control turns them into a Qt input mask.
#include <QString>

class TField;

struct TEditMask {
    QString mask;             // the first section
    bool saveLiterals = true;  // second section "0" stores the value without literals
    QChar blank = QLatin1Char('_');

    static TEditMask parse(const QString& editMask);
};

// The value laid into the mask: literals inserted (or kept, when the value
// holds them), > and < case changes applied, missing positions blank.
QString FormatMaskText(const QString& editMask, const QString& value);
// The text a masked control starts editing from: the field's value laid
// into its mask. A date-time under a mask of time groups alone ("!90:00:00")
// is its time of day in those groups, whatever date it carries: the value's
// own text leads with the date, which the mask would cut to nonsense.
QString MaskedEditText(const TField& field);
// The Qt input mask that accepts what the edit mask accepts.
QString EditMaskToInputMask(const QString& editMask);
// The value to store from the text a masked control shows (its display text,
// one character per mask position): without the literals when the mask does
// not save them; blanks at the end removed. A text with nothing typed is no
// value; a time without its last parts has them at 0 ("06:00:  " is 06:00:00).
QString MaskedTextToValue(const QString& editMask, const QString& text);
