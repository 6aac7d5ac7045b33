// A toolkit multi-line text field with its scroll bar (TEXTAREA).
#pragma once

#include "layout/views/XWidget.h"

class _xMultiTextField : public _xWidget {};
