/*
 * Draws nothing and keeps no state, so the calls may come in any order. The queries give fixed
 * answers: viewport, key and load give 0, the link is null, and a confirmation is not ok, with -1
 * as its result.
 */
#include "signage/vod/XmlUI.h"

void zelXMLUI_Enable() {}
void zelXMLUI_Set_Visible(bool, bool) {}
void zelXMLUI_uninitial() {}
void zelXMLUI_Draw_Bitmap(int, int, int, int) {}
void zelXMLUI_Draw_Clear(int, int, int, int) {}
void zelXMLUI_Draw() {}
void channel_xml_draw(void*) {}
zelHVIEWPORT zelXMLUI_GetViewport() { return 0; }
int zelXMLUI_key(int) { return 0; }
void zelXMLUI_confirm_key(int) {}
bool zelXMLUI_confirm_ok() { return false; }
int zelXMLUI_doConfirm() { return -1; }
_URL* zelXMLUI_GetLink() { return nullptr; }
void zelXMLVODUI_SET_HOME(bool) {}
void channel_xml_vodui_initial(_RSSChannelXML*, _RSSChannelVODUI*) {}
int zelXMLUI_Load(_URL*, bool) { return 0; }
void zelXMLUI_BackLoad() {}
void channel_xml_destory() {}
void channel_xml_destory_ui() {}
