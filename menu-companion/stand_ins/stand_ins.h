// Small local versions of window-toolkit pieces the companions use until the shared ones are in:
// literal menu titles, the web-address check, the date-and-time text and the desktop services.
// Each keeps the shared piece's name and meaning, so that it can be swapped.
#pragma once

#include <QString>

#include <chrono>
#include <string>
#include <string_view>

namespace orvanta::standins {

/// The text as a menu shows it literally: every "&" doubled.
QString menuTitle(std::string_view text);

/// True for an absolute http or https address with a host.
bool isWebAddress(std::string_view text);

/// "Today, 3:04:05 PM", "Yesterday, …", else the medium date and the medium time, in local time.
std::string dateTimeString(std::chrono::system_clock::time_point date);

/// Desktop services: show the file in its folder, launch the application of a desktop entry,
/// open a web address with the default browser. Failures are not reported.
void revealInFileManager(const std::string& path);
void launchApplication(std::string_view desktopIdentifier);
void openWebAddress(const std::string& address);

} // namespace orvanta::standins
