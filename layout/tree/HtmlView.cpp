/*
 * Hands out a document view's geometry, window and paint port, with a default rectangle or null
 * pointer for a null view, and redraws a view through its handle.
 */
#include "layout/tree/HtmlView.h"

#include "layout/tree/BrowserServices.h"
#include "toolkit/winsys/ViewApi.h"

zelRect htmlViewRect(const _HtmlView* view) { return view ? view->m_rcView : zelRect(); }
zelRect htmlViewPageRect(const _HtmlView* view) { return view ? view->m_rcPage : zelRect(); }
void* htmlViewWindow(const _HtmlView* view) { return view ? view->m_hWindow : nullptr; }
PaintPort* htmlViewPaintPort(const _HtmlView* view) { return view ? view->m_pPaintPort : nullptr; }

void _HtmlView::redraw() { zelView_Redraw(handle()); }
