// The one symbol an external exports: Pd calls it when it loads the file for the class.
#include "pd/external.h"

// Pd finds the setup function by the class name, "~" spelled "_tilde".
extern "C" __attribute__((visibility("default"))) void PD_SETUP_FUNCTION(void) {
    modhost::pd::SetUpClass(PD_CLASS_NAME, PD_MODULE_FILE);
}
