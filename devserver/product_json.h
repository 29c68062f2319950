// A product as the data file and the product list reply both write it.
#pragma once

#include <json/json.h>

#include "devserver/data_set.h"

namespace devserver {

Json::Value ProductJson(const Product& p);

}  // namespace devserver
