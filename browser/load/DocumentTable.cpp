#include "browser/load/DocumentTable.h"

void _DocumentTable::resetCounter() { m_lPending = 0; }
