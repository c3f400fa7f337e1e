/* Compiles the interface header as C, so a C host can include it. */
#include "se_sdk2/se_interface.h"

int se_interface_c_check(void) { return (int)sizeof(ModuleHostRecord); }
