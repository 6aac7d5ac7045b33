// A toolkit combo box: one row showing the chosen item, with its drop-down
// list (a single-choice SELECT of one row).
#pragma once

#include "layout/views/XWidget.h"

class _xComboBox : public _xWidget {};
