// The VOD menu's flat interface: the menu view, page loading with the back
// list, keys, the purchase dialog.
#pragma once

#include "toolkit/draw/ViewPort.h"

class _URL;
class _RSSChannelXML;
class _RSSChannelVODUI;
class Bitmap;

void zelXMLUI_Enable();
void zelXMLUI_Set_Visible(bool visible, bool keepView);
void zelXMLUI_uninitial();
void zelXMLUI_Draw_Bitmap(int x, int y, int w, int h);
void zelXMLUI_Draw_Clear(int l, int t, int r, int b);
// The part (sx, sy, w, h) of a picture drawn at (x, y) straight onto the
// shown menu view, the canvas left as it is.
void zelXMLUI_Draw_Picture(int x, int y, Bitmap* picture, int sx, int sy, int w, int h);
// Whether the menu view exists and is shown.
bool zelXMLUI_Is_Shown();
void zelXMLUI_Draw();
void channel_xml_draw(void* viewPort);
zelHVIEWPORT zelXMLUI_GetViewport();
int zelXMLUI_key(int key);
void zelXMLUI_confirm_key(int key);
bool zelXMLUI_confirm_ok();
int zelXMLUI_doConfirm();
_URL* zelXMLUI_GetLink();
void zelXMLVODUI_SET_HOME(bool draw);
void channel_xml_vodui_initial(_RSSChannelXML* list, _RSSChannelVODUI* menu);
int zelXMLUI_Load(_URL* url, bool push);
void zelXMLUI_BackLoad();
void channel_xml_destory();
void channel_xml_destory_ui();
