// A toolkit list box with its scroll bar (a SELECT of several rows, or one
// that allows several choices).
#pragma once

#include "layout/views/XWidget.h"

class _xListBox : public _xWidget {};
