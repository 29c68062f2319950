/*
 * Turns the outcome of one try at the private namespace into a decision and repeats tries while
 * that decision is kTryAgain. With kNamespaceTries at 3, the tries made with 3 and 2 left may ask
 * to retry, and the third always settles, giving kGlobal if the namespace still cannot be opened.
 */
#include "platform/src/instance_namespace.h"

#include "platform/errors.h"
#include "platform/src/instance_owner.h"

namespace plat {

NamespaceChoice ChooseNamespace(const NamespaceTry& attempt, int triesLeft) {
    if (!attempt.boundary)
        return NamespaceChoice::kGlobal;
    if (attempt.created == 0)
        return NamespaceChoice::kMade;
    if (attempt.created != kErrorAlreadyExists)
        return NamespaceChoice::kGlobal;
    if (attempt.opened == 0)
        return IsOurOwner(attempt.owner) ? NamespaceChoice::kOpened : NamespaceChoice::kGlobal;
    return triesLeft > 1 ? NamespaceChoice::kTryAgain : NamespaceChoice::kGlobal;
}

NamespaceChoice SettleNamespace(const std::function<NamespaceTry()>& attempt) {
    for (int left = kNamespaceTries;; --left) {
        const NamespaceTry tried = attempt();
        const NamespaceChoice choice = ChooseNamespace(tried, left);
        if (choice == NamespaceChoice::kTryAgain)
            continue;
        // kGlobal with these fields arises only from an opened namespace whose owner IsOurOwner
        // rejects, so only that case is noted.
        if (choice == NamespaceChoice::kGlobal && tried.boundary &&
            tried.created == kErrorAlreadyExists && tried.opened == 0)
            NoteForeignName(kInstanceNamespace, tried.owner);
        return choice;
    }
}

}  // namespace plat
