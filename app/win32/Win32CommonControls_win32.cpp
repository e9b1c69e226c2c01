// The Win32 backend's common controls that hold lists: the tab strip's
// tabs, the list view's columns, rows and cells (wide messages), the combo
// boxes' entries, and the form's tooltips.
#include "app/win32/Win32BackendImpl_win32.h"

namespace zaza {

void CWin32Backend::Impl::SyncTabs(CControl& c) {
    HWND h = Hwnd(c);
    SendMessageA(h, TCM_DELETEALLITEMS, 0, 0);
    int i = 0;
    for (const std::string& caption : c.Tabs()) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(caption.c_str());
        SendMessageA(h, TCM_INSERTITEMA, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(h, TCM_SETCURSEL, static_cast<WPARAM>(c.SelectedTab()), 0);
}

void CWin32Backend::Impl::SyncCell(CControl& c, size_t row, size_t column) {
    const auto& cells = c.Rows()[row];
    std::wstring text = Wide(column < cells.size() ? cells[column] : std::string());
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = static_cast<int>(row);
    it.iSubItem = static_cast<int>(column);
    it.pszText = &text[0];
    SendMessageW(Hwnd(c), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
}

void CWin32Backend::Impl::SyncList(CControl& c) {
    HWND h = Hwnd(c);
    if (c.Kind() == ControlKind::ListView) {
        // Wide messages, so that every character of a text shows.
        size_t& cols = columnsShown[&c];
        for (; cols < c.Columns().size(); ++cols) {
            const ListColumn& col = c.Columns()[cols];
            std::wstring caption = Wide(col.caption);
            LVCOLUMNW lc{};
            lc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            lc.fmt = col.align == 1 ? LVCFMT_RIGHT : col.align == 2 ? LVCFMT_CENTER : LVCFMT_LEFT;
            lc.cx = col.width / c.Form().TwipsPerPixelX();
            lc.pszText = &caption[0];
            SendMessageW(h, LVM_INSERTCOLUMNW, cols, reinterpret_cast<LPARAM>(&lc));
        }
        size_t& rows = rowsShown[&c];
        if (c.Rows().size() < rows) {
            SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
            rows = 0;
        }
        for (; rows < c.Rows().size(); ++rows) {
            LVITEMW it{};
            it.mask = LVIF_TEXT;
            it.iItem = static_cast<int>(rows);
            std::wstring first = Wide(c.Rows()[rows].empty() ? std::string() : c.Rows()[rows][0]);
            it.pszText = &first[0];
            SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
            for (size_t k = 1; k < c.Rows()[rows].size() && k < c.Columns().size(); ++k)
                SyncCell(c, rows, k);
        }
        if (c.ScrolledTo() >= 0)
            SendMessageW(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(c.ScrolledTo()), FALSE);
        return;
    }
    // Combo boxes: refill and select.
    SendMessageA(h, CB_RESETCONTENT, 0, 0);
    for (const ListEntry& e : c.Items()) {
        if (c.Kind() == ControlKind::ImageCombo) {
            COMBOBOXEXITEMA item{};
            item.mask = CBEIF_TEXT;
            item.iItem = -1;
            item.pszText = const_cast<char*>(e.text.c_str());
            SendMessageA(h, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        } else {
            SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
        }
    }
    SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(c.ListIndex()), 0);
}

void CWin32Backend::Impl::SyncTip(CControl& c) {
    auto it = tooltips.find(&c.Form());
    if (it == tooltips.end()) return;
    // The tool's mouse messages reach the tip from the message loop
    // (PumpPending), not by subclassing the control: a subclassed window
    // asks the window server for its subclass data at every message.
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = Hwnd(c.Form());
    ti.uId = reinterpret_cast<UINT_PTR>(Hwnd(c));
    ti.lpszText = const_cast<char*>(c.ToolTip().c_str());
    SendMessageA(it->second, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    if (!c.ToolTip().empty())
        SendMessageA(it->second, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

} // namespace zaza
