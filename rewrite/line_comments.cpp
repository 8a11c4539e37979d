// The line comment pass.
#include "src_context.h"

void convertLineComments() {}
