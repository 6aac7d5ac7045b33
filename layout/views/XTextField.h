// A toolkit one-line text field.
#pragma once

#include "layout/views/XWidget.h"

class _xTextField : public _xWidget {};
