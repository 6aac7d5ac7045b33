// The two instances of the toolkit's list that this library makes: the
// loader's job queues and the pieces of _Buffers.
#include "toolkit/core/DList.h"
#include "webbase/text/Buffer.h"

class _Job;

template class DList<_Job*>;
template class DList<_Buffer*>;
