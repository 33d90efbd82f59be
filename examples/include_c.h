/* include_c.h: the header every C file of the batch command includes. The
   record type lives in pixorant_image.h (include/ here, include/pixorant/
   when installed); put that directory and this one on the include path. */
#ifndef PIXORANT_INCLUDE_C_H
#define PIXORANT_INCLUDE_C_H

#include "pixorant_image.h"

#endif /* PIXORANT_INCLUDE_C_H */
