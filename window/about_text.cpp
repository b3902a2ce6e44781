#include "about_text.h"

#include "app_settings.h"

namespace sorvelin {

std::string aboutText() {
  // Each line break is LF then CR, in that order, not the usual CR LF.
  std::string text(settings::kCreditLine);
  text += "\n\r\n\r";
  text += "Please read readme.txt for more information";
  text += "\n\r";
  text += "or visit homepage at ";
  text += settings::kHomepage;
  return text;
}

}  // namespace sorvelin
