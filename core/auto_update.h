// The update checker as the controller drives it: check the local files against the update
// list, then download, unpack and verify the changed ones. The checking and downloading belong
// to the update library, which derives from this class and installs its maker; the controller
// creates one checker per check through Create and owns it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/sstring.h"

class IView;

class CAutoUpdate {
public:
    // The program folder, the "autoTemp" download folder and the update-list addresses (the
    // primary first, then the fallback).
    CAutoUpdate();
    virtual ~CAutoUpdate();
    CAutoUpdate(const CAutoUpdate&) = delete;
    CAutoUpdate& operator=(const CAutoUpdate&) = delete;

    // Hashes the local files, fetches the update list from the first address that answers,
    // parses it and compares. Non-zero when that worked (then m_bNeedUpdate tells whether a file
    // differs); 0 on failure with m_nStatus 113 (no list address answered), 114 (the local scan
    // failed) or 115 (the list is unreadable) and m_strError set.
    virtual int Check() = 0;
    // Downloads the changed files into the download folder, unpacks and verifies them, writes
    // the move list, reports each step to the view (IView::OnUpdateProgress) and at its end
    // hands over to the mover (CClientFacade::RunUpdater).
    virtual void DoUpdate(IView* view) = 0;

    // A new checker from the installed maker; null when none is installed.
    static std::unique_ptr<CAutoUpdate> Create();
    using Maker = std::function<std::unique_ptr<CAutoUpdate>()>;
    // Installs the maker (the update library at program start; tests install fakes). An empty
    // maker removes it.
    static void SetMaker(Maker maker);

    int m_nStatus = 0;          // status code of the last failure
    SOUI::SStringW m_strError;  // its text
    int m_bNeedUpdate = 0;      // 1 when at least one file differs

protected:
    SOUI::SStringW m_strAppDir;              // program folder, no trailing separator
    SOUI::SStringW m_strTempDir;             // program folder + "\autoTemp"
    std::vector<SOUI::SStringW> m_listUrls;  // update-list addresses, in the order to try
};
