// A locale whose decimal point is a comma, for the locale check: an installed one, or, on a
// machine with none, one this process makes for itself with localedef.
#pragma once

#include <locale.h>

#include <functional>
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

// The locale localedef makes below a directory named by LOCPATH.
inline constexpr const char* kMadeCommaLocale = "de_DE.UTF-8";

// The named locale, opened, when its decimal point is a comma; else none.
locale_t OpenCommaLocale(const char* name);

// Makes kMadeCommaLocale as `target` (a path below a LOCPATH directory) with localedef found
// on PATH, on fixed arguments, with no shell and its output thrown away; `alive` is called
// about once a second while it runs. Nothing when it ended well, else what went wrong.
std::string RunLocaledef(std::string target, const std::function<void()>& alive);

}  // namespace modhost::validate
