/*
 * Fills a factory manager with the kit's built-in window classes and skin classes, one
 * TplSObjectFactory per class, so that objects of these classes can later be created by name
 * through the manager. RegisterWindows and RegisterSkins each add a fixed set. The manager stores
 * its own Clone of every factory it is given, so the temporaries built here do not need to outlive
 * the call.
 */
#include "kit/sbuttons.h"
#include "kit/scombo_view.h"
#include "kit/sedit.h"
#include "kit/slist_view.h"
#include "kit/sobj_factory.h"
#include "kit/splaceholders.h"
#include "kit/sskin.h"
#include "kit/sstatics.h"
#include "kit/stab_ctrl.h"

namespace SOUI {

// The kit's basic classes. The program registers the others itself (its own
// controls, and kit classes such as "link", "itemex" or "gifplayer").
void SObjectDefaultRegister::RegisterWindows(SObjectFactoryMgr& mgr) const {
    // The result of each RegisterFactory call is ignored, so a key that is already taken does not
    // stop the rest of the list from being registered.
    mgr.RegisterFactory(TplSObjectFactory<SWindow>());
    mgr.RegisterFactory(TplSObjectFactory<SCaption>());
    mgr.RegisterFactory(TplSObjectFactory<SStatic>());
    mgr.RegisterFactory(TplSObjectFactory<SImageWnd>());
    mgr.RegisterFactory(TplSObjectFactory<SButton>());
    mgr.RegisterFactory(TplSObjectFactory<SImageButton>());
    mgr.RegisterFactory(TplSObjectFactory<SCheckBox>());
    mgr.RegisterFactory(TplSObjectFactory<SRadioBox>());
    mgr.RegisterFactory(TplSObjectFactory<SEdit>());
    mgr.RegisterFactory(TplSObjectFactory<SRichEdit>());
    mgr.RegisterFactory(TplSObjectFactory<SProgress>());
    mgr.RegisterFactory(TplSObjectFactory<STabCtrl>());
    mgr.RegisterFactory(TplSObjectFactory<SListView>());
    mgr.RegisterFactory(TplSObjectFactory<SComboView>());
    mgr.RegisterFactory(TplSObjectFactory<SToggle>());
    mgr.RegisterFactory(TplSObjectFactory<SActiveX>());
}

// Factory keys pair the name with a kind, so two entries clash only when both the name and the
// kind match.
void SObjectDefaultRegister::RegisterSkins(SObjectFactoryMgr& mgr) const {
    mgr.RegisterFactory(TplSObjectFactory<SSkinImgList>());
    mgr.RegisterFactory(TplSObjectFactory<SSkinImgFrame>());
    mgr.RegisterFactory(TplSObjectFactory<SSkinColorRect>());
    mgr.RegisterFactory(TplSObjectFactory<SSkinScrollbar>());
}

}  // namespace SOUI
