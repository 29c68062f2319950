// The update host's posts on the control site (listed in devserver/control_site.h): what a test
// in another process does with an UpdateHost object, as JSON posts.
//
//   devserver::ServedUpdateHost updates;
//   devserver::AddUpdateHostPosts(controlSite, updates.host(), updates.identity());
//   controlSite.Start();
#pragma once

#include "devserver/control_site.h"
#include "devserver/tls_identity.h"
#include "devserver/update_host.h"

namespace devserver {

// Adds the posts to `site` (before it starts); `host` and `identity` outlive it.
void AddUpdateHostPosts(ControlSite& site, UpdateHost& host, const TlsIdentity& identity);

}  // namespace devserver
