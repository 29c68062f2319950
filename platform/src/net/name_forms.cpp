/*
 * Builds the query list by dots: with domain lan, "db" yields db.lan then db, "db.x" yields db.x
 * then db.x.lan, and "db." yields db.
 */
#include "platform/src/net/name_forms.h"

namespace plat::net::detail {

std::vector<std::string> NameForms(const std::string& name,
                                   const std::vector<std::string>& domains) {
    if (!name.empty() && name.back() == '.')
        return {name.substr(0, name.size() - 1)};
    const bool dotted = name.find('.') != std::string::npos;
    std::vector<std::string> forms;
    if (dotted)
        forms.push_back(name);
    for (const std::string& domain : domains)
        forms.push_back(name + "." + domain);
    if (!dotted)
        forms.push_back(name);
    return forms;
}

}  // namespace plat::net::detail
