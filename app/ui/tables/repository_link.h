// Where a package table's link button goes: the package's repository page, when it is one.
#pragma once

#include <optional>
#include <string>

namespace orvanta::ui {

/// The page a package's repository text opens: every "git@github.com:" in it becomes
/// "https://github.com/" (other hosts' scp-style addresses stay as they are); none unless the
/// result is an http or https address with a host, so a link never opens a file or runs a script.
std::optional<std::string> repositoryAddress(const std::string& repositoryURL);

} // namespace orvanta::ui
