#include "browser/window/MsgPort.h"

#include "browser/window/Dlg.h"

_MsgPort::_MsgPort() : m_hPort(zelMsgPort_Create()) {}

_MsgPort::~_MsgPort() {
  if (!m_hPort) return;
  // Messages still waiting when the object ends (a picture decoded just
  // before POWER, a page's package) carry what only their handler frees.
  tagMessage msg{};
  while (zelMsgPort_Peek(m_hPort, &msg, 1)) releaseMessageLoad(msg);
  zelMsgPort_Destroy(m_hPort);
}
