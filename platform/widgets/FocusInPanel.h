#pragma once
// The focus sent into a panel of controls where the user sees it.
//
// A panel (a plain widget holding buttons) can hold the focus itself but
// draws nothing for it, and its buttons take no key while it does: the user
// cannot tell where the keys went. The focus goes instead to the panel's
// first control that Tab would reach, in the window's tab order, marked as
// a change by the keyboard so the style draws it; to the panel itself only
// when none of its controls can take it.

class QWidget;

void FocusFirstControlIn(QWidget& Panel);
