#include "core/files/quote_launch.h"

#include <string>

namespace korvash {

void LaunchQuote(Services& services) {
  // One spelling of the name serves the writer and the launcher: Linux file
  // systems tell upper and lower case apart.
  const int code = services.openDocument(programFile(services, kQuoteFileName));
  if (code == kOpenFileNotFound || code == kOpenPathNotFound || code == kOpenNoAssociation) {
    services.showMessage("Please check if Acrobat Reader is installed", Buttons::Ok, Icon::None);
  } else if (code <= 32) {
    services.showMessage("ShellExecute returns value " + std::to_string(code) + "\r\nPlease contact Tervane Gear",
                         Buttons::Ok, Icon::None);
  }
}

}  // namespace korvash
