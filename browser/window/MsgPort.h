// A message port owned by a browser object: made with the object, destroyed
// with it.
#pragma once

#include "toolkit/core/Message.h"

class _MsgPort {
 public:
  _MsgPort();
  _MsgPort(const _MsgPort&) = delete;
  _MsgPort& operator=(const _MsgPort&) = delete;
  virtual ~_MsgPort();

  zelHPORT m_hPort = 0;
};
