// A locale whose decimal point is a comma, for the locale check: an installed one, or, on a
// machine with none, one this process makes for itself with localedef.
#pragma once

#include <locale.h>

#include <string>

#include "host/validate/isolation.h"

namespace modhost::validate {

struct CommaLocale {
    locale_t locale = nullptr;  // none when none is installed and none could be made
    std::string name;           // the locale's name, with a locale
    std::string missing;        // why there is none, without one
};

// Found, or made, at the first call in a process, and kept to its end; the reporter hears
// that the process is alive while localedef runs. Sets LOCPATH only around opening a
// locale it made, so only for the calling process and only then.
const CommaLocale& ProcessCommaLocale(const Reporter& reporter);

}  // namespace modhost::validate
