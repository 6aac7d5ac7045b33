#include "browser/window/MsgPort.h"

_MsgPort::_MsgPort() : m_hPort(zelMsgPort_Create()) {}

_MsgPort::~_MsgPort() {
  if (m_hPort) zelMsgPort_Destroy(m_hPort);
}
