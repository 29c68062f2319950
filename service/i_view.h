// The view interface through which the controller reports to the windows.
//
// Each operation takes a code and a value; either may carry the address of a record, so both
// are pointer-sized. A record passed by address is valid for the call only. The defaults do
// nothing (OnUpdateCheckState returns 0). Windows whose implementations run on the UI thread
// send themselves a message synchronously; the others act on the calling thread.
#pragma once

#include <cstdint>

class IView {
public:
    virtual ~IView() = default;

    virtual void OnUpdateInstallResult(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnAccountsLoaded(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual int OnUpdateCheckState(intptr_t /*code*/, intptr_t /*value*/) { return 0; }
    virtual void OnUpdateProgress(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnLoginResult(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnConnectionEvent(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnNodeListState(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnNotice(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnNodeListFilter(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnMainValue(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnNodeSelected(intptr_t /*code*/, intptr_t /*value*/) {}
    virtual void OnSelectedNode(intptr_t /*code*/, intptr_t /*value*/) {}
};
