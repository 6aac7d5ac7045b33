// Test application for the drawing system tests, started by the test
// applications' start (QJNBOX_TEST_APPS):
//   paint     its view moves to (100, 100, 299, 199), shows itself and fills
//             its client area with the colour 0x00336699 on every paint
//             message, printing "testapp <i> paint painted" each time
#pragma once
#include <string>

#include "toolkit/core/Message.h"

// Runs the application of `kind` until zelMSG_EXIT; false for another kind.
bool runDrawTestApp(const std::string& kind, int index, zelHPORT port, zelHVIEW view);
