// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Property persistence.
void ucAniGIF::UserControl_ReadProperties(rt::PropertyBag&) { NOT_BUILT("UserControl_ReadProperties"); }
void ucAniGIF::UserControl_WriteProperties(rt::PropertyBag&) { NOT_BUILT("UserControl_WriteProperties"); }

}  // namespace anigif
