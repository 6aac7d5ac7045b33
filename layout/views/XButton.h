// A toolkit button (push button, radio button or check box).
#pragma once

#include "layout/views/XWidget.h"

class _xButton : public _xWidget {};
