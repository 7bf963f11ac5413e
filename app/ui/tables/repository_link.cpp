// The repository page of a package.
#include "app/ui/tables/repository_link.h"

#include "index/support/web_address.h"

#include <string_view>

namespace orvanta::ui {

std::optional<std::string> repositoryAddress(const std::string& repositoryURL) {
    static constexpr std::string_view scp = "git@github.com:";
    static constexpr std::string_view https = "https://github.com/";
    std::string address = repositoryURL;
    for (std::size_t at = address.find(scp); at != std::string::npos; at = address.find(scp, at + https.size()))
        address.replace(at, scp.size(), https);
    // The check runs on the rewritten text. A GitHub scp address therefore passes once it has
    // become https, while an address on any other host must already be http or https.
    if (!isWebAddress(address))
        return std::nullopt;
    return address;
}

} // namespace orvanta::ui
