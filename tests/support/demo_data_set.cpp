#include <string>

#include "support/devserver_fixture.h"

namespace testsupport {

devserver::DataSet DemoDataSet() {
    // The source tree is set by the build: a compiler cache may make __FILE__ relative.
    return devserver::DataSet::Load(std::string(BRIMLA_SOURCE_DIR) + "/devserver/data/demo.json");
}

}  // namespace testsupport
