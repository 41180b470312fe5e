/*
 * Fills the platform's OPENFILENAMEW from the constructor's arguments and keeps its own copies of
 * the filter, the default extension and the file buffer that the structure points into. It then
 * shows the Open or Save As dialog and splits the chosen path into name and extension.
 */
#include "platform/classlib/filedlg.h"

#include <algorithm>

#include "platform/classlib/app.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpen(bOpenFileDialog) {
    if (lpszDefExt) m_defExt = lpszDefExt;
    if (lpszFilter) {
        // Pairs of texts, ended by an empty one.
        const char16_t* p = lpszFilter;
        // Each text is copied with its terminator until the empty one is reached; the final 0 then
        // ends the list.
        while (*p) {
            std::u16string_view part(p);
            m_filter.append(part);
            m_filter.push_back(0);
            p += part.size() + 1;
        }
        m_filter.push_back(0);
    }
    if (lpszFileName) {
        std::u16string_view name(lpszFileName);
        // The name is cut to 259 characters, so the zeroed buffer always keeps a terminator.
        size_t n = std::min(name.size(), std::size(m_file) - 1);
        std::copy_n(name.begin(), n, m_file);
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // An empty copy passes null, so the dialog shows no filter.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = DWORD(std::size(m_file));
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
    m_ofn.Flags = dwFlags;
}

int CFileDialog::DoModal() {
    // The dialog runs inside a CModalScope, so the program knows a modal loop is running.
    CModalScope modal;
    BOOL ok = m_bOpen ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_file); }

CString CFileDialog::GetFileName() const {
    CString path(m_file);
    // With no backslash ReverseFind gives -1, so the whole text is returned; GetFileExt likewise
    // gives an empty text when there is no dot.
    return path.Mid(path.ReverseFind(u'\\') + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(u'.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}
