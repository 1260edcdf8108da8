// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Colour-table access.
Bool16 ucAniGIF::GetPalette(int32_t, rt::Array<int32_t>&) { NOT_BUILT("GetPalette"); }
Bool16 ucAniGIF::SetPalette(int32_t, rt::Array<int32_t>&) { NOT_BUILT("SetPalette"); }
Bool16 ucAniGIF::CacheColorTables() { NOT_BUILT("CacheColorTables"); }
Bool16 ucAniGIF::RestoreColorTables(Bool16&) { NOT_BUILT("RestoreColorTables"); }

}  // namespace anigif
