// Under Wine the simulated RAS and IP Helper live in the system DLL doubles, each with its own
// copy of the platform configuration: a test that changes the configuration (state folder,
// time scale, rights) hands it on with this. Nothing to do where the simulation is in-process.
#pragma once

namespace testsupport {

void ShareConfigWithDoubles();

}  // namespace testsupport
