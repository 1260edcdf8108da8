// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// GIF stream parser.
int32_t ucAniGIF::ParseGIF() { NOT_BUILT("ParseGIF"); }
void ucAniGIF::SkipSubBlocks() { NOT_BUILT("SkipSubBlocks"); }
uint8_t ucAniGIF::ReadByte() { NOT_BUILT("ReadByte"); }
int32_t ucAniGIF::ReadWord() { NOT_BUILT("ReadWord"); }
void ucAniGIF::ReadBytes(int32_t) { NOT_BUILT("ReadBytes"); }
void ucAniGIF::ReadColorTable(int32_t, int32_t) { NOT_BUILT("ReadColorTable"); }

}  // namespace anigif
